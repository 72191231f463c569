#pragma once

#include "dsp/distortion/Distortion_Common.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>

// "Tube": an asymmetric shaper, a power shaper and a slew-dependent hysteresis, hard-limited so
// the output peaks at exactly +-1. At high rates (oversampling) each stage is averaged with its
// previous sample to tame the aliasing it would otherwise add.
class Tube2
{
public:
    Tube2();

    virtual void processReplacing(juce::dsp::AudioBlock<float>& block);
    virtual ~Tube2() = default;

    // Clears the previous-sample stores and draws new generator seeds.
    void reset();
    // Fixes the generators, for tests that need reproducible output.
    void set_seeds(std::uint32_t left, std::uint32_t right);

    double sample_rate = 44100.0;
    double overall_scale = 1.0;
    // 0..1: the power shaper's order falls from 10 to 1 as it rises.
    float parameter_b = 0.5f;

private:
    struct Channel_State
    {
        double input = 0.0, shaped = 0.0, hysteresis = 0.0;
    };
    struct Block_Values
    {
        int power;
        double asymmetry, gain_scale, output_scale;
        bool averaging;
    };

    static double process_sample(Channel_State& s, double x, const Block_Values& v);

    std::array<Channel_State, 2> channels;
    Distortion_Common::Channel_Generators generators;
};
