#pragma once

#include "dsp/Biquad.h"

#include <cstddef>

// The sections of a cascade laid out for the engine: two lanes per section (left, right), each
// lane a coefficient set and a state. Plain arrays, padded to whole vectors of the widest
// instruction set, so the per-instruction-set kernels share nothing but this layout.
struct Cascade_Lanes
{
    static constexpr std::size_t most_sections = 12;
    static constexpr std::size_t lanes = 32;

    alignas(64) float b0[lanes];
    alignas(64) float b1[lanes];
    alignas(64) float b2[lanes];
    alignas(64) float a1[lanes];
    alignas(64) float a2[lanes];
    alignas(64) float s1[lanes];
    alignas(64) float s2[lanes];
    std::size_t sections = 0;
};

// Runs a cascade of second-order sections on both channels of a block at once: the two channels
// in neighbouring vector lanes, and the cascade pipelined across the sections (while one section
// works on sample n the next works on sample n - 1), so a step of the vector loop moves every
// section of both channels by one sample. Each section's arithmetic is Biquad's, so the result is
// bit for bit that of running the sections one after the other. The widest vectors the processor
// has (SSE2, AVX2 or AVX-512) are chosen once.
class Filter_Engine
{
public:
    using Kernel = void (*)(Cascade_Lanes&, float* left, float* right, std::size_t n);

    // The widest kernel the processor runs; tests choose each in turn.
    Filter_Engine();
    explicit Filter_Engine(Kernel kernel);

    void clear();
    // The next section of the cascade: its biquad on each channel, or nullptr where that channel
    // passes through. False when the cascade is full.
    bool add(Biquad* left, Biquad* right);
    std::size_t size() const { return lanes.sections; }

    // Runs the cascade in place, then hands each section its state back, cleared of values that
    // would decay into denormals, as after a block of the section alone.
    void process(float* left, float* right, std::size_t n);

    // The instruction set in use: "sse2", "avx2" or "avx512".
    static const char* instruction_set();

private:
    Kernel kernel;
    Cascade_Lanes lanes;
    Biquad* owners[Cascade_Lanes::lanes]{};
};

// The kernels, one per instruction set, each compiled for its own.
void run_cascade_sse2(Cascade_Lanes& lanes, float* left, float* right, std::size_t n);
void run_cascade_avx2(Cascade_Lanes& lanes, float* left, float* right, std::size_t n);
void run_cascade_avx512(Cascade_Lanes& lanes, float* left, float* right, std::size_t n);
