#pragma once

#include "dsp/Biquad.h"

#include <array>
#include <cstddef>

// The filters of one equaliser band: first and second section of channel A (left or mid) and of
// channel B (right or side), with the coefficients the listener designed for them.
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
    static constexpr Values unity{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

    Band();
    // Writes normalised values (multiplied by 1 / a0, as the library's coefficient assignment
    // does) into the section's coefficients: this runs per sample in glides.
    void install(Role role, const Values& values)
    {
        auto& c = filters[role].c;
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

    std::array<Biquad, 4> filters;
    std::array<Values, 4> pending;
    // Bumped by the listener with every published change; the audio thread installs when it
    // differs, and a listener publishes only if it is still the version it designed from.
    unsigned pending_version = 0;
    unsigned installed_version = 0;
    bool gliding = false;
};

template <std::size_t N> using Bands = std::array<Band, N>;
