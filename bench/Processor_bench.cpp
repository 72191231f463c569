// Speed of the audio callback, as multiples of real time ("x_realtime": seconds of audio per
// second of processing), and one instance's heap after prepareToPlay.

#include "processor/PluginProcessor.h"
#include "support/Allocation_Counter.h"

#include <benchmark/benchmark.h>


namespace
{
constexpr double rate = 48000.0;

void set(VelquinAudioProcessor& p, const juce::String& id, float plain)
{
    auto* parameter = p.parameters().getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(plain));
}

// Both equalisers on, each with six peak bands spread over the range and its automatic gain.
void equalisers_with_every_band(VelquinAudioProcessor& p)
{
    for (size_t e = 0; e < 2; ++e)
    {
        set(p, ID::EQ::enabled(e), 1.0f);
        for (size_t b = 0; b < 6; ++b)
        {
            set(p, ID::EQ::Band::enabled(e, b), 1.0f);
            set(p, ID::EQ::Band::freq(e, b), 60.0f * std::pow(3.0f, (float) b));
            set(p, ID::EQ::Band::gain(e, b), b % 2 == 0 ? 4.0f : -4.0f);
        }
    }
}

// Arguments: block size, oversampling (0/1), modules (0: every module off, 1: both equalisers on
// with six bands each).
void process_block(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    VelquinAudioProcessor processor;
    set(processor, "oversampling enabled", static_cast<float>(state.range(1)));
    if (state.range(2) == 0)
        set(processor, "eqtopenabled", 0.0f);
    else
        equalisers_with_every_band(processor);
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

// The whole strip at 128-sample blocks, every module on: both equalisers with six bands each, the
// compressor and the gate each with its three sidechain bands, and the "Tape" distortion.
// Argument: oversampling (0/1).
void whole_strip(benchmark::State& state)
{
    constexpr int block = 128;
    VelquinAudioProcessor processor;
    set(processor, "oversampling enabled", static_cast<float>(state.range(0)));
    equalisers_with_every_band(processor);
    for (const juce::String prefix : {"comp", "gate"})
    {
        set(processor, prefix + "enabled", 1.0f);
        // Noise at about -12 dB: the compressor reduces it, the gate works below its threshold.
        set(processor, prefix + "threshold", prefix == "gate" ? -6.0f : -30.0f);
        for (size_t b = 0; b < 3; ++b)
            set(processor, prefix + "sc_eq" + band_number(b) + "enabled", 1.0f);
    }
    set(processor, ID::Distortion_Enabled, 1.0f);
    set(processor, ID::Distortion_Type, 1.0f);
    set(processor, ID::Distortion_Threshold, -12.0f);
    processor.prepareToPlay(rate, block);

    juce::AudioBuffer<float> input(processor.getTotalNumInputChannels(), block), buffer;
    juce::Random random(1);
    for (int c = 0; c < input.getNumChannels(); ++c)
        for (int i = 0; i < block; ++i)
            input.setSample(c, i, random.nextFloat() * 0.5f - 0.25f);
    buffer.makeCopyOf(input);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        // Fresh noise each block, as the gate and compressor would otherwise drive it to silence.
        for (int c = 0; c < input.getNumChannels(); ++c)
            buffer.copyFrom(c, 0, input, c, 0, block);
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * block / rate, benchmark::Counter::kIsRate);
}
BENCHMARK(whole_strip)->Arg(0)->Arg(1)->ArgName("oversampling");

// Heap one instance holds after prepareToPlay(48000, 512), in bytes: every block allocated and not
// freed on the way, whether the allocator keeps it in its heap or maps it on its own (the heap's
// own statistics split the two differently depending on what ran before). The first instance of a
// process also creates the shared registry and the framework's singletons; one made beforehand
// keeps those out of the figure.
void instance_memory(benchmark::State& state)
{
    VelquinAudioProcessor first;
    first.prepareToPlay(rate, 512);
    for (auto _ : state)
    {
        std::unique_ptr<VelquinAudioProcessor> processor;
        Count_Allocations counter;
        processor = std::make_unique<VelquinAudioProcessor>();
        processor->prepareToPlay(rate, 512);
        state.counters["bytes"] = static_cast<double>(counter.net_bytes());
    }
}
BENCHMARK(instance_memory)->Iterations(1);
} // namespace
