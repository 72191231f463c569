// The compressor's and the gate's cost per stereo sample at 48 kHz, with the sidechain equaliser
// off and with its three bands on, to set beside the six-section floor of the equaliser benchmark.

#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

// The argument: 0 for the compressor, 1 for the gate; the second, the sidechain bands on (1) or off.
void dynamics(benchmark::State& state)
{
    const bool gate = state.range(0) == 1;
    const bool sidechain_eq = state.range(1) == 1;
    VelquinAudioProcessor processor;
    const auto set = [&](const juce::String& id, float plain) {
        auto* p = processor.parameters().getParameter(id);
        p->setValueNotifyingHost(p->convertTo0to1(plain));
    };
    const juce::String prefix = gate ? "gate" : "comp";
    set(prefix + "enabled", 1.0f);
    // Noise at about -12 dB: the compressor reduces it, and the gate works below its threshold.
    set(prefix + "threshold", gate ? -6.0f : -30.0f);
    for (size_t b = 0; b < 3; ++b)
        set(prefix + "sc_eq" + band_number(b) + "enabled", sidechain_eq ? 1.0f : 0.0f);
    processor.prepareToPlay(rate, block);

    juce::AudioBuffer<float> input(2, block), buffer(2, block), key(2, block);
    juce::Random random(7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < block; ++i)
            input.setSample(c, i, random.nextFloat() * 0.5f - 0.25f);
    key.clear();
    auto* module = processor.module(gate ? Index::Gate : Index::Comp);
    // As the processor runs its blocks.
    juce::ScopedNoDenormals no_denormals;
    for (auto _ : state)
    {
        // Every block hears the same noise: processed in place over and over, it would fade
        // towards silence and denormals, and time those instead.
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom(c, 0, input, c, 0, block);
        juce::dsp::AudioBlock<float> main(buffer), sc(key);
        module->process(main, sc);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * block);
}
BENCHMARK(dynamics)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"gate", "sc_eq"});
} // namespace
