// Speed of the audio callback, as multiples of real time ("x_realtime": seconds of audio per
// second of processing), and one instance's heap after prepareToPlay.

#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace
{
constexpr double rate = 48000.0;

void set(VelquinAudioProcessor& p, const juce::String& id, float plain)
{
    auto* parameter = p.parameters().getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(plain));
}

// Arguments: block size, oversampling (0/1), modules (0: every module off, 1: the defaults, where
// EQ1 runs with no band on).
void process_block(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    VelquinAudioProcessor processor;
    set(processor, "oversampling enabled", static_cast<float>(state.range(1)));
    if (state.range(2) == 0)
        set(processor, "eqtopenabled", 0.0f);
    processor.prepareToPlay(rate, block);

    juce::AudioBuffer<float> buffer(processor.getTotalNumInputChannels(), block);
    juce::Random random(1);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < block; ++i)
            buffer.setSample(c, i, random.nextFloat() * 0.5f - 0.25f);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * block / rate, benchmark::Counter::kIsRate);
}
BENCHMARK(process_block)->ArgsProduct({{64, 512}, {0, 1}, {0, 1}})->ArgNames({"block", "oversampling", "modules"});

// Heap growth from before construction to after prepareToPlay(48000, 512), in bytes.
void instance_memory(benchmark::State& state)
{
    for (auto _ : state)
    {
        const auto before = mallinfo2().uordblks;
        auto processor = std::make_unique<VelquinAudioProcessor>();
        processor->prepareToPlay(rate, 512);
        const auto after = mallinfo2().uordblks;
        state.counters["bytes"] = static_cast<double>(after - before);
    }
}
BENCHMARK(instance_memory)->Iterations(1);
} // namespace
