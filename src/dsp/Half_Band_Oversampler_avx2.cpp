// The oversampler's loops in 8-float vectors; this file is compiled for avx2.
#include "dsp/Half_Band_Oversampler_Kernel.h"

const Half_Band_Kernels half_band_kernels_avx2 = Half_Band_Kernel<8>::kernels("avx2");
