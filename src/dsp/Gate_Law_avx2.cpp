// The gate's law in 4-double vectors.
#include "dsp/Gate_Law_Kernel.h"

__attribute__((target("avx2"))) void gate_law_avx2(const Gate_Law& law, const double* envelopes, float* gains,
                                                    std::size_t n)
{
    run_gate_law(law, envelopes, gains, n);
}
