#pragma once

#include <array>
#include <cstddef>

// One second-order section in transposed direct form II, normalised (a0 = 1). Its arithmetic is
// that of juce::dsp::IIR::Filter<float> operation for operation, so it gives the library's numbers
// bit for bit; unlike the library's filter its state is open, so an engine can run many sections
// side by side and hand their states back.
struct Biquad
{
    using Coefficients = std::array<float, 5>; // b0 b1 b2 a1 a2
    static constexpr Coefficients identity{1.0f, 0.0f, 0.0f, 0.0f, 0.0f};

    float process_sample(float x)
    {
        const float y = (c[0] * x) + s1;
        s1 = (c[1] * x) - (c[3] * y) + s2;
        s2 = (c[2] * x) - (c[4] * y);
        return y;
    }

    void process(float* data, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            data[i] = process_sample(data[i]);
    }

    void reset() { s1 = s2 = 0.0f; }

    // States this small decay into denormals, which cost a hundred times a normal operation on
    // x86; the library's filters clear them after each block the same way.
    static void snap_to_zero(float& v)
    {
        if (!(v < -1.0e-8f || v > 1.0e-8f))
            v = 0.0f;
    }
    void snap_to_zero()
    {
        snap_to_zero(s1);
        snap_to_zero(s2);
    }

    Coefficients c = identity;
    float s1 = 0.0f, s2 = 0.0f;
};
