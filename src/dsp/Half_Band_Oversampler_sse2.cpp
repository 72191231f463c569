// The oversampler's loops in 4-float vectors; this file is compiled for sse2.
#include "dsp/Half_Band_Oversampler_Kernel.h"

const Half_Band_Kernels half_band_kernels_sse2 = Half_Band_Kernel<4>::kernels("sse2");
