// The engine's kernel in 16-float vectors; this file is compiled for avx512.
#include "dsp/Filter_Engine_Kernel.h"

void run_cascade_avx512(Cascade_Lanes& lanes, float* left, float* right, std::size_t n)
{
    Cascade_Kernel<16>::run_with_vectors(lanes, left, right, n);
}
