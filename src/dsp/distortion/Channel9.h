#pragma once

#include "dsp/distortion/Distortion_Common.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>

// "Clip": a console-style saturator. A soft spiral curve blended with a sine clip by the drive,
// a slew limiter set by the chosen console, and two lowpass sections around them near the top
// of the band (skipped where the console's cutoff is above the rate's Nyquist).
class Channel9
{
public:
    Channel9();

    virtual void processReplacing(juce::dsp::AudioBlock<float>& block);
    // 0: console select (five consoles over 0..1), 1: drive (0..1, 0.5 is unity density).
    virtual void setParameter(int index, float value);
    virtual ~Channel9() = default;

    // Clears the filters and the slew history and draws new generator seeds.
    void reset();
    // Fixes the generators, for tests that need reproducible output.
    void set_seeds(std::uint32_t left, std::uint32_t right);

    double sample_rate = 44100.0;
    double overall_scale = 1.0;

private:
    struct Lowpass
    {
        double a0 = 0.0, a1 = 0.0, a2 = 0.0, b1 = 0.0, b2 = 0.0;
    };
    // Direct form I.
    struct Lowpass_State
    {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        double process(const Lowpass& c, double x);
    };
    struct Channel_State
    {
        Lowpass_State lowpass_a, lowpass_b;
        double h0 = 0.0, h1 = 0.0, h2 = 0.0;
    };

    static Lowpass design_lowpass(double ratio, double damping);
    void select_console();
    static double shape(double x, double direct, double sine_part);
    double limit_slew(Channel_State& s, double y) const;

    float console_select = 0.5f;
    float drive = 0.75f;
    double iir_amount = 0.0;
    double slew_threshold = 0.0;
    double cutoff = 0.0;
    std::array<Channel_State, 2> channels;
    Distortion_Common::Channel_Generators generators;
};
