#pragma once

#include <cstddef>

// The gate's gain law over a run of envelope values: 1 above the threshold, (e / T)^(ratio - 1)
// below it. Its logarithm and exponential are most of the gate's cost while it works, so the loop
// is compiled once per instruction set and the widest the processor has is chosen when the
// library loads. Every lane does the same operations in the same order (no fused multiply-adds),
// so each set gives the same numbers.
struct Gate_Law
{
    double threshold, inverse_threshold, exponent;
    // The gain of an envelope at 0: closed, unless the exponent is 0 (ratio 1).
    double silent_gain;

    using Kernel = void (*)(const Gate_Law&, const double* envelopes, float* gains, std::size_t n);
    static Kernel widest();
};

void gate_law_sse2(const Gate_Law& law, const double* envelopes, float* gains, std::size_t n);
void gate_law_avx2(const Gate_Law& law, const double* envelopes, float* gains, std::size_t n);
