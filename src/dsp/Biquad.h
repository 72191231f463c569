#pragma once

#include <array>
#include <cstddef>

// One second-order section in transposed direct form II, normalised (a0 = 1). In single precision
// its arithmetic is that of juce::dsp::IIR::Filter<float> operation for operation, so it gives the
// library's numbers bit for bit; unlike the library's filter its state is open, so an engine can
// run many sections side by side and hand their states back. The double-precision form serves the
// sections whose response single precision would move.
template <typename T> struct Biquad_Of
{
    using Coefficients = std::array<T, 5>; // b0 b1 b2 a1 a2
    static constexpr Coefficients identity{1, 0, 0, 0, 0};

    T process_sample(T x)
    {
        const T y = (c[0] * x) + s1;
        s1 = (c[1] * x) - (c[3] * y) + s2;
        s2 = (c[2] * x) - (c[4] * y);
        return y;
    }

    void process(float* data, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            data[i] = static_cast<float>(process_sample(data[i]));
    }

    void reset() { s1 = s2 = 0; }

    // States this small decay into denormals, which cost a hundred times a normal operation on
    // x86; the library's filters clear them after each block the same way.
    static void snap_to_zero(T& v)
    {
        if (!(v < T(-1.0e-8f) || v > T(1.0e-8f)))
            v = 0;
    }
    void snap_to_zero()
    {
        snap_to_zero(s1);
        snap_to_zero(s2);
    }

    Coefficients c = identity;
    T s1 = 0, s2 = 0;
};

using Biquad = Biquad_Of<float>;
using Precise_Biquad = Biquad_Of<double>;
