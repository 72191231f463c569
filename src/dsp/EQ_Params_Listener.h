#pragma once

#include "dsp/Band.h"
#include "dsp/EQ_Parameters.h"
#include "registry/Processor_Info.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <optional>
#include <span>

// The ID a band listener receives when the processing rate changed: no setting changes, the band
// is designed again.
inline const juce::String EQ_Rate_Notification = "rate";

// What a band's listener works on: its record, its filters, the other bands of its equaliser
// (for the automatic gain) and the fields it publishes into.
struct EQ_Band_Context
{
    Processor_Info* record;
    EQ_Parameters_* params;
    Band* band;
    std::span<EQ_Parameters_> all_bands; // empty for the sidechain equalisers: no automatic gain
    std::atomic<float>* auto_gain_db = nullptr;
    // The band's "gain" parameter, read when the shape changes to one that has a gain.
    const std::atomic<float>* gain_parameter = nullptr;
};

// The settings side of a band, on whichever thread changes a parameter: it receives every
// parameter of the band, derives the targets, designs the coefficients for them and the
// automatic-gain factors, all without the lock, then publishes the results under the callback lock.
template <typename T> class EQ_Params_Listener : public juce::AudioProcessorValueTreeState::Listener
{
public:
    EQ_Params_Listener(size_t band_index, const EQ_Band_Context& context);

    void parameterChanged(const juce::String& id, float value) override;

    // Designs from the targets again, for the current processing rate, without changing any setting.
    void update_coeff() { parameterChanged(EQ_Rate_Notification, 0.0f); }

private:
    // What a change asks of the audio side besides new targets.
    struct Change
    {
        bool reset_filters = false, start_fade = false, swap = false;
    };
    // Applies one parameter's change to a copy of the settings; empty when it changes nothing.
    std::optional<Change> apply(EQ_Parameters_& p, juce::juce_wchar setting, const juce::String& id, float value) const;
    // Publishes under the lock unless the band changed since `version` was read.
    bool publish(const EQ_Parameters_& p, const std::array<Band::Values, 4>& pending, const Change& change,
                 unsigned version);
    // Both at the processing rate read with the settings: a rate change publishes every band
    // again, so a design for the old rate never lands after it.
    void update_secondary_positions(EQ_Parameters_& p, double fs) const;
    void update_auto_gain(EQ_Parameters_& p, double fs) const;

    size_t band_index;
    EQ_Band_Context context;
};
