#pragma once

#include "dsp/Band.h"
#include "dsp/EQ_Band_Design.h"
#include "dsp/EQ_Parameters.h"
#include "dsp/Filter_Engine.h"
#include "registry/Processor_Info.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <memory>

// The audio-thread side of a band: runs it on a block in stereo, left/right or mid/side, whole
// blocks while it is steady, sample by sample while it fades or glides. A gliding band is
// designed anew for every sample from that sample's positions; a run of samples is stepped and
// designed together (the same numbers, faster) before it is filtered.
// Bands glide towards new settings with a 20 ms one-pole.
inline constexpr double band_glide_seconds = 0.02;

template <typename T> class EQ_Band_Processor
{
public:
    EQ_Band_Processor(Processor_Info& record, EQ_Parameters_& params, Band& band, const float& glide_coefficient);

    void configure_and_process_band(juce::dsp::AudioBlock<float>& block);
    // Whether the band filters anything in this block.
    bool runs() const { return p.enabled || p.fade_active; }
    // Whether it can join a filter engine for this block: enabled, neither fading nor gliding, and
    // on left and right (mid/side bands convert the channels around themselves).
    bool steady_on_left_right() const;
    // Adds the band's sections to the engine; steady_in_single_precision has installed them.
    void add_to(Filter_Engine& engine);
    // Installs pending coefficients; false when a section runs in double precision, which the
    // engine's single-precision lanes cannot hold.
    bool steady_in_single_precision();
    // Puts the glide and fade at rest on the targets (after construction and when preparing).
    void settle();

    static constexpr size_t glide_run = EQ_Band_Design::max_run;

private:
    struct Channels
    {
        bool a, b;
    };
    // Stereo bands run on both channels; the others on their own channel, and on the other one
    // too unless it would get nothing (a cut with no balance).
    Channels channels() const;
    void apply_band_processing(juce::dsp::AudioBlock<float>& block, bool channel_a, bool channel_b);
    // Steps the glide through up to `samples` samples and designs each; returns how many glided.
    size_t glide(size_t samples);
    // Installs the coefficients of sample `k` of the last glide run.
    void install_glide_sample(size_t k);
    EQ_Band_Design::Input step_glide();

    // A value computed from a position, kept until the position changes: usually only some
    // positions move (a frequency sweep keeps its gain), and this skips their transcendental calls.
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

    Processor_Info& record;
    EQ_Parameters_& p;
    Band& band;
    const float& glide_coefficient;
    Glide_Values glide_values;
    std::array<EQ_Band_Design::Sections, glide_run> run_values;
    std::array<EQ_Band_Design::Valid, glide_run> run_valid{};
};

// Runs bands on a block in their order: all at once in the engine when every band that runs can
// join it, otherwise band by band.
template <typename T, size_t N>
void process_bands(std::array<std::unique_ptr<EQ_Band_Processor<T>>, N>& bands, Filter_Engine& engine,
                   juce::dsp::AudioBlock<float>& block)
{
    if (block.getNumChannels() < 2)
        return;
    const bool together = std::all_of(bands.begin(), bands.end(),
                                      [](const auto& band) { return !band->runs() || band->steady_on_left_right(); });
    if (!together)
    {
        for (auto& band : bands)
            band->configure_and_process_band(block);
        return;
    }
    // A band in double precision runs on its own between the engine's runs of the others.
    auto* left = block.getChannelPointer(0);
    auto* right = block.getChannelPointer(1);
    const size_t n = block.getNumSamples();
    engine.clear();
    for (auto& band : bands)
    {
        if (!band->runs())
            continue;
        if (band->steady_in_single_precision())
        {
            band->add_to(engine);
            continue;
        }
        engine.process(left, right, n);
        engine.clear();
        band->configure_and_process_band(block);
    }
    engine.process(left, right, n);
}
