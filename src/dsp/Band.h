#pragma once

#include "dsp/Biquad.h"
#include "dsp/Filter_Design.h"

#include <array>
#include <cstddef>

// The filters of one equaliser band: first and second section of channel A (left or mid) and of
// channel B (right or side), with the coefficients the listener designed for them. A role whose
// design single precision would move runs in double precision instead.
struct Band
{
    enum Role
    {
        A1,
        A2,
        B1,
        B2
    };
    // b0 b1 b2 a0 a1 a2, rounded and as designed.
    using Values = Filter_Design::Section;
    static constexpr Values unity{{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}, {1.0, 0.0, 0.0, 1.0, 0.0, 0.0}};

    Band();
    // Writes normalised values (multiplied by 1 / a0, as the library's coefficient assignment
    // does) into the section's coefficients: this runs per sample in glides.
    void install(Role role, const Values& values)
    {
        if (precise[role])
        {
            install_normalised(precise_filters[role].c, values.precise);
            return;
        }
        install_normalised(filters[role].c, values.c);
    }
    void install_pending();
    // Takes each role's precision from the pending design, which a glide heads for.
    void adopt_precision();
    void reset();
    void snap_to_zero();
    // Whether any role runs in double precision.
    bool any_precise() const { return precise[A1] || precise[A2] || precise[B1] || precise[B2]; }
    // Runs a role on a block, or on one sample.
    void process(Role role, float* data, std::size_t n)
    {
        precise[role] ? precise_filters[role].process(data, n) : filters[role].process(data, n);
    }
    float process_sample(Role role, float x)
    {
        return precise[role] ? static_cast<float>(precise_filters[role].process_sample(x))
                             : filters[role].process_sample(x);
    }

    std::array<Biquad, 4> filters;
    std::array<Precise_Biquad, 4> precise_filters;
    std::array<bool, 4> precise{};
    std::array<Values, 4> pending;
    // Bumped by the listener with every published change; the audio thread installs when it
    // differs, and a listener publishes only if it is still the version it designed from.
    unsigned pending_version = 0;
    unsigned installed_version = 0;
    bool gliding = false;

private:
    template <typename T, typename V> static void install_normalised(std::array<T, 5>& c, const std::array<V, 6>& v)
    {
        const T a0_inverse = v[3] != V(0) ? T(1) / static_cast<T>(v[3]) : T(0);
        c[0] = static_cast<T>(v[0]) * a0_inverse;
        c[1] = static_cast<T>(v[1]) * a0_inverse;
        c[2] = static_cast<T>(v[2]) * a0_inverse;
        c[3] = static_cast<T>(v[4]) * a0_inverse;
        c[4] = static_cast<T>(v[5]) * a0_inverse;
    }
};

template <std::size_t N> using Bands = std::array<Band, N>;
