#include "dsp/Gate_Law.h"

namespace
{
Gate_Law::Kernel choose()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? gate_law_avx2 : gate_law_sse2;
}

// Chosen when the library loads, not on the audio thread's first block.
const Gate_Law::Kernel chosen = choose();
} // namespace

Gate_Law::Kernel Gate_Law::widest() { return chosen; }
