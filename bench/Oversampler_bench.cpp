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

juce::AudioBuffer<float> noise()
{
    juce::AudioBuffer<float> buffer(2, block);
    juce::Random random(1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < block; ++i)
            buffer.setSample(c, i, random.nextFloat() - 0.5f);
    return buffer;
}

void count_realtime(benchmark::State& state)
{
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * block / rate, benchmark::Counter::kIsRate);
}

void oversampler_up_down(benchmark::State& state)
{
    Half_Band_Oversampler oversampler;
    oversampler.prepare(block);
    auto buffer = noise();
    juce::dsp::AudioBlock<float> io(buffer);
    for (auto _ : state)
    {
        oversampler.process_up(io);
        oversampler.process_down(io);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    count_realtime(state);
    state.SetLabel(oversampler.instruction_set());
}
BENCHMARK(oversampler_up_down);

void juce_oversampling_up_down(benchmark::State& state)
{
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
