#pragma once

#include "dsp/EQ_Types.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

// One band's settings as the listener derived them, and the state the audio thread glides and
// fades with. Targets are written by the band's listener under the callback lock; the current
// positions, current mix and fade flag belong to the audio thread.
struct EQ_Parameters_
{
    int shape = 3;
    float balance = 0.0f;
    int stereo_mode = Stereo_Mode::Stereo;
    bool enabled = false;
    float gain = 1.0f;
    float freq = 1000.0f;
    float q = 0.71f;
    float gain_position = 0.5f;
    float freq_position = 0.0f;
    float q_position = 0.0f;
    float secondary_gain_position = 0.5f;
    float secondary_freq_position = 0.0f;
    float target_mix = 0.0f;
    float current_gain_position = 0.5f;
    float current_freq_position = 0.0f;
    float current_q_position = 0.0f;
    float current_secondary_gain_position = 0.5f;
    float current_secondary_freq_position = 0.0f;
    float current_mix = 0.0f;
    bool fade_active = false;
    bool listen = false;

    // For the editor.
    float gain_db = 0.0f;
    float secondary_gain = 1.0f;
    float secondary_freq = 1000.0f;
    float listen_edge_freq = 0.0f;

    std::array<float, 2> auto_gain_factors{1.0f, 1.0f};
    bool two_sections = false;

    bool processes_secondary() const { return !(balance <= 0.0f && Shape::is_cut(shape)); }
};

using SC_EQ_Parameters = EQ_Parameters_;

// The filters of one band: first and second section of channel A (left or mid) and of channel B
// (right or side), with the coefficients the listener designed for them. Each filter owns its
// coefficient object for life, so installing new values only writes into it.
struct Band
{
    enum Role
    {
        A1,
        A2,
        B1,
        B2
    };
    using Values = std::array<float, 6>; // b0 b1 b2 a0 a1 a2

    Band();
    // Writes normalised values into the filter's own coefficient storage, as the library's own
    // assignment would (multiplying by 1 / a0), without its bookkeeping: this runs per sample in glides.
    void install(Role role, const Values& values)
    {
        auto* c = filters[role].coefficients->getRawCoefficients();
        const float a0_inverse = values[3] != 0.0f ? 1.0f / values[3] : 0.0f;
        c[0] = values[0] * a0_inverse;
        c[1] = values[1] * a0_inverse;
        c[2] = values[2] * a0_inverse;
        c[3] = values[4] * a0_inverse;
        c[4] = values[5] * a0_inverse;
    }
    void install_pending();
    void reset();
    void snap_to_zero();

    std::array<juce::dsp::IIR::Filter<float>, 4> filters;
    std::array<Values, 4> pending;
    // Bumped by the listener with every new design; the audio thread installs when it differs.
    unsigned pending_version = 0;
    unsigned installed_version = 0;
    bool gliding = false;
};

template <std::size_t N> using Bands = std::array<Band, N>;
