#pragma once

// The gate's law as each instruction set's file compiles it. The wider set is asked for on its
// function alone, not on the file: what the loop inlines is compiled for the baseline wherever it
// is not inlined, so no copy built for a wider set can stand in for the others' calls.
#include "dsp/Design_Math.h"
#include "dsp/Gate_Law.h"

namespace
{
[[gnu::always_inline]] inline void run_gate_law(const Gate_Law& law, const double* envelopes, float* gains,
                                                std::size_t n)
{
    // The gains end in single precision.
    constexpr auto for_float = Design_Math::Precision::for_float;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double x = envelopes[i] * law.inverse_threshold;
        const double below = x > 0.0 ? Design_Math::exp<for_float>(law.exponent * Design_Math::log<for_float>(x))
                                     : law.silent_gain;
        gains[i] = static_cast<float>(envelopes[i] > law.threshold ? 1.0 : below);
    }
}
} // namespace
