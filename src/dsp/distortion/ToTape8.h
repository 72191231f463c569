#pragma once

#include "dsp/distortion/Distortion_Common.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>

// "Tape": flutter through a short modulated delay, a chain of slew-limiting bias stages, a
// split into lows (saturated by a sine) and highs (softened by a cosine), and a head bump
// from two band-passes around a low resonance.
class ToTape8
{
public:
    ToTape8();

    virtual void processReplacing(juce::dsp::AudioBlock<float>& block);
    // Indices 1 to 7, each 0..1: 1 unused, 2 tone, 3 flutter depth, 4 flutter speed, 5 bias
    // (0.5 is none), 6 head bump amount, 7 head bump frequency. Other indices are ignored.
    virtual void setParameter(int index, float value);
    virtual ~ToTape8() = default;

    // Clears the delay lines and every filter, stage and bump state, restarts the flutter and
    // draws new generator seeds.
    void reset();
    // Fixes the generators, for tests that need reproducible output.
    void set_seeds(std::uint32_t left, std::uint32_t right);

    double sample_rate = 44100.0;
    double overall_scale = 1.0;

private:
    static constexpr int delay_size = 1000;
    static constexpr std::size_t stage_count = 9;

    // a1 is 0 and a2 = -a0.
    struct Band_Pass
    {
        double a0 = 0.0, b1 = 0.0, b2 = 0.0;
    };
    // Transposed direct form II.
    struct Band_Pass_State
    {
        double s1 = 0.0, s2 = 0.0;
        double process(const Band_Pass& c, double x);
    };
    struct Bias_Stage
    {
        std::array<double, 2> previous{};
        double threshold = 0.0;
    };
    struct Block_Values
    {
        double depth, speed, bias, underbias, tone, bump_high_pass, bump_gain_in, bump_mix;
        Band_Pass bump_a, bump_b;
    };

    Block_Values block_values();
    static Band_Pass design_band_pass(double ratio);
    static int wrap(int index);
    double read_flutter(std::size_t ch, double depth, double speed);
    void apply_flutter(std::array<double, 2>& x, double depth, double speed);
    double apply_bias(std::size_t ch, double x, double underbias);
    double saturate(std::size_t ch, double x, const Block_Values& v);

    std::array<float, 8> parameters{};
    std::array<std::array<double, delay_size>, 2> delay{};
    int write_index = 0;
    std::array<double, 2> flutter_phase{}, flutter_rate{};
    std::array<Bias_Stage, stage_count> stages{};
    std::array<double, 2> low{}, low_high_pass{}, bump{};
    std::array<Band_Pass_State, 2> bump_a_state{}, bump_b_state{};
    Distortion_Common::Channel_Generators generators;
};
