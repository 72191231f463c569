/*
 * Picks the widest cascade kernel the processor supports once, when the library loads. It then
 * lays each added section's left and right biquads into neighbouring lanes of a Cascade_Lanes.
 * process runs that kernel in place and copies each lane's state back to the biquad that owns it.
 */
#include "dsp/Filter_Engine.h"

namespace
{
struct Dispatch
{
    Filter_Engine::Kernel kernel;
    const char* name;
};

// Checks the widest set first; SSE2 is the fallback and gets no check.
Dispatch choose()
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f"))
        return {run_cascade_avx512, "avx512"};
    if (__builtin_cpu_supports("avx2"))
        return {run_cascade_avx2, "avx2"};
    return {run_cascade_sse2, "sse2"};
}

// Chosen when the library loads, not on the audio thread's first block.
const Dispatch chosen = choose();
const Dispatch& dispatch() { return chosen; }

// Reads c[0..4] as b0, b1, b2, a1, a2, so no a0 is copied.
void set_lane(Cascade_Lanes& l, std::size_t lane, const Biquad& section)
{
    l.b0[lane] = section.c[0];
    l.b1[lane] = section.c[1];
    l.b2[lane] = section.c[2];
    l.a1[lane] = section.c[3];
    l.a2[lane] = section.c[4];
    l.s1[lane] = section.s1;
    l.s2[lane] = section.s2;
}
} // namespace

Filter_Engine::Filter_Engine() : Filter_Engine(dispatch().kernel) {}

Filter_Engine::Filter_Engine(Kernel kernel_) : kernel(kernel_) { clear(); }

void Filter_Engine::clear()
{
    const Biquad pass_through;
    // Resets all 32 lanes, not only the used ones, so the padding the kernel loads past the last
    // section holds a default Biquad and no owner.
    for (std::size_t lane = 0; lane < Cascade_Lanes::lanes; ++lane)
    {
        set_lane(lanes, lane, pass_through);
        owners[lane] = nullptr;
    }
    lanes.sections = 0;
}

bool Filter_Engine::add(Biquad* left, Biquad* right)
{
    if (lanes.sections == Cascade_Lanes::most_sections)
        return false;
    // Section s fills lanes 2s (left) and 2s + 1 (right). For example, the third add fills lanes 4
    // and 5.
    const std::size_t lane = 2 * lanes.sections++;
    const Biquad pass_through;
    set_lane(lanes, lane, left != nullptr ? *left : pass_through);
    set_lane(lanes, lane + 1, right != nullptr ? *right : pass_through);
    owners[lane] = left;
    owners[lane + 1] = right;
    return true;
}

void Filter_Engine::process(float* left, float* right, std::size_t n)
{
    if (lanes.sections == 0 || n == 0)
        return;
    kernel(lanes, left, right, n);
    // Lanes with no owner (a nullptr channel) are skipped, so their state is discarded.
    for (std::size_t lane = 0; lane < 2 * lanes.sections; ++lane)
        if (auto* owner = owners[lane])
        {
            owner->s1 = lanes.s1[lane];
            owner->s2 = lanes.s2[lane];
            owner->snap_to_zero();
        }
}

const char* Filter_Engine::instruction_set() { return dispatch().name; }
