// The oversampler's loops in 16-float vectors; this file is compiled for avx512.
#include "dsp/Half_Band_Oversampler_Kernel.h"

const Half_Band_Kernels half_band_kernels_avx512 = Half_Band_Kernel<16>::kernels("avx512");
