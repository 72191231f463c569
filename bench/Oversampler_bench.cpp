// The 4x oversampler alone, up then down, on 512-sample stereo blocks of noise: ours against
// juce::dsp::Oversampling<float> with the same settings. "x_realtime" as in the other cases, at
// 48 kHz.

#include "dsp/Half_Band_Oversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

// Fixed seed, so both oversamplers get the same block, uniform in [-0.5, 0.5).
juce::AudioBuffer<float> noise()
{
    juce::AudioBuffer<float> buffer(2, block);
    juce::Random random(1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < block; ++i)
            buffer.setSample(c, i, random.nextFloat() - 0.5f);
    return buffer;
}

// Seconds of audio per second of wall time: 1000 iterations of 512 samples are 10.67 s of audio at
// 48 kHz.
void count_realtime(benchmark::State& state)
{
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * block / rate, benchmark::Counter::kIsRate);
}

// Argument: the loops' instruction set (0: sse2, 1: avx2, where the processor has it).
void oversampler_up_down(benchmark::State& state)
{
    __builtin_cpu_init();
    // SSE2 counts as always present; AVX2 is checked at run time, and a missing set skips the case
    // with an error instead of running it.
    const bool supported[] = {true, static_cast<bool>(__builtin_cpu_supports("avx2"))};
    const Half_Band_Kernels* sets[] = {&half_band_kernels_sse2, &half_band_kernels_avx2};
    const auto k = static_cast<std::size_t>(state.range(0));
    if (!supported[k])
    {
        state.SkipWithError("not supported by this processor");
        return;
    }
    // The set's kernels are fixed at construction, and prepare sizes the oversampler for
    // 512-sample blocks before any processing.
    Half_Band_Oversampler oversampler(*sets[k]);
    oversampler.prepare(block);
    auto buffer = noise();
    juce::dsp::AudioBlock<float> io(buffer);
    for (auto _ : state)
    {
        // The same block serves as input and output, so every iteration overwrites the buffer.
        oversampler.process_up(io);
        oversampler.process_down(io);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    count_realtime(state);
    state.SetLabel(oversampler.instruction_set());
}
BENCHMARK(oversampler_up_down)->DenseRange(0, 1)->ArgName("instruction_set");

void juce_oversampling_up_down(benchmark::State& state)
{
    // Two channels, two half-band stages (4x), not maximum quality, integer latency.
    juce::dsp::Oversampling<float> oversampler(2, 2, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple,
                                               false, true);
    oversampler.initProcessing(block);
    auto buffer = noise();
    juce::dsp::AudioBlock<float> io(buffer);
    for (auto _ : state)
    {
        oversampler.processSamplesUp(io);
        oversampler.processSamplesDown(io);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    count_realtime(state);
}
BENCHMARK(juce_oversampling_up_down);
} // namespace
