// The gate's law in 2-double vectors: the baseline.
#include "dsp/Gate_Law_Kernel.h"

void gate_law_sse2(const Gate_Law& law, const double* envelopes, float* gains, std::size_t n)
{
    run_gate_law(law, envelopes, gains, n);
}
