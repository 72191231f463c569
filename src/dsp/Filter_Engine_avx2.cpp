// The engine's kernel in 8-float vectors; this file is compiled for avx2.
#include "dsp/Filter_Engine_Kernel.h"

void run_cascade_avx2(Cascade_Lanes& lanes, float* left, float* right, std::size_t n)
{
    Cascade_Kernel<8>::run_with_vectors(lanes, left, right, n);
}
