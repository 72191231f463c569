#pragma once

#include "dsp/EQ_Parameters.h"
#include "registry/Processor_Info.h"

#include <juce_audio_processors/juce_audio_processors.h>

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
    float* auto_gain_db = nullptr;
    const float* glide_coefficient;
    // The band's "gain" parameter, read when the shape changes to one that has a gain.
    const std::atomic<float>* gain_parameter = nullptr;
};

// Receives every parameter of one band, designs its coefficients on the calling thread and
// publishes them, with the band's settings, under the callback lock. While the band glides the
// audio thread redesigns it once per sample: update_coeff(false) does one sample, glide() designs
// a run of samples together (the same numbers, faster) for install_glide_sample().
template <typename T> class EQ_Params_Listener : public juce::AudioProcessorValueTreeState::Listener
{
public:
    EQ_Params_Listener(size_t band_index, const EQ_Band_Context& context);

    void parameterChanged(const juce::String& id, float value) override;

    // From the listener (true): design from the targets into the pending coefficients.
    // From the audio thread (false): step the glide, design from the current positions and install.
    void update_coeff(bool fromListener);

    // Audio thread: steps the glide through up to `samples` (at most glide_run) samples and designs
    // each of them. Returns how many samples glided; the band is settled after the last of them.
    size_t glide(size_t samples);
    // Installs the coefficients of sample `k` of the last glide() run.
    void install_glide_sample(size_t k);
    static constexpr size_t glide_run = 16;

    // Designs for the new processing rate without changing any setting.
    void rate_changed() { parameterChanged(EQ_Rate_Notification, 0.0f); }
    // Puts the glide and fade at rest on the targets (after construction and when preparing).
    void settle();

private:
    struct Design_Input
    {
        float gain, freq, secondary_gain, secondary_freq, q;
    };
    // Writes the four sections of a band at these values; a failed shelf design leaves its entries
    // as they were and reports them invalid.
    std::array<bool, 4> design(const EQ_Parameters_& p, const Design_Input& in, std::array<Band::Values, 4>& out,
                               float& edge) const;
    // Designs every input of a glide run into run_values and run_valid.
    void design_run(const EQ_Parameters_& p, std::span<const Design_Input> inputs);
    // One step of the glide of the current positions; the values to design for after it.
    Design_Input step_glide();
    void update_secondary_positions(EQ_Parameters_& p) const;
    void update_auto_gain(EQ_Parameters_& p) const;
    double rate() const { return context.record->processing_sample_rate; }

    // A value computed from a position, kept until the position changes.
    struct Cached_Value
    {
        float position = -1.0f, value = 0.0f;
        float operator()(float p, float (*convert)(float))
        {
            if (p != position)
            {
                position = p;
                value = convert(p);
            }
            return value;
        }
    };
    struct Glide_Values
    {
        Cached_Value gain, freq, secondary_gain, secondary_freq, q;
    };

    size_t band_index;
    EQ_Band_Context context;
    // Audio thread only.
    Glide_Values glide_values;
    std::array<std::array<Band::Values, 4>, glide_run> run_values;
    std::array<std::array<bool, 4>, glide_run> run_valid{};
};

// Runs one band on a block: stereo, left/right or mid/side, fades and glides per sample,
// otherwise whole-block filtering.
template <typename T> struct EQ_Band_Processor
{
    static void configure_and_process_band(EQ_Parameters_& p, Band& band, EQ_Params_Listener<T>& listener,
                                           juce::dsp::AudioBlock<float>& block, float glide_coefficient);
    static void apply_band_processing(EQ_Parameters_& p, Band& band, EQ_Params_Listener<T>& listener,
                                      juce::dsp::AudioBlock<float>& block, bool channel_a, bool channel_b,
                                      float glide_coefficient);
};
