// The engine's kernel in 4-float vectors; this file is compiled for sse2.
#include "dsp/Filter_Engine_Kernel.h"

void run_cascade_sse2(Cascade_Lanes& lanes, float* left, float* right, std::size_t n)
{
    Cascade_Kernel<4>::run_with_vectors(lanes, left, right, n);
}
