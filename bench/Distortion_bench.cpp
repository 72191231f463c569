// The distortion stage's cost per stereo sample for each character, at the host's rate and at the
// 4x rate it runs at with oversampling on, to set beside the six-section floor of the equaliser
// benchmark (a section costs the same per sample at any rate).

#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double host_rate = 48000.0;
constexpr int block = 512;

// Arguments: the type (0 "Clip", 1 "Tape", 2 "Tube") and the rate's multiple of 48 kHz (1 or 4).
void distortion(benchmark::State& state)
{
    const auto type = static_cast<float>(state.range(0));
    const double rate = host_rate * static_cast<double>(state.range(1));
    VelquinAudioProcessor processor;
    const auto set = [&](const juce::String& id, float plain) {
        auto* p = processor.parameters().getParameter(id);
        p->setValueNotifyingHost(p->convertTo0to1(plain));
    };
    set("compenabled", 0.0f);
    set(ID::Distortion_Enabled, 1.0f);
    set(ID::Distortion_Type, type);
    set(ID::Distortion_Threshold, -12.0f);
    processor.prepareToPlay(rate, block);

    juce::AudioBuffer<float> input(2, block), buffer(2, block), key(2, block);
    juce::Random random(7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < block; ++i)
            input.setSample(c, i, random.nextFloat() * 0.5f - 0.25f);
    key.clear();
    auto& stage = processor.distortion_stage();
    juce::ScopedNoDenormals no_denormals;
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom(c, 0, input, c, 0, block);
        juce::dsp::AudioBlock<float> main(buffer), sc(key);
        stage.process(main, sc);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * block);
}
BENCHMARK(distortion)->ArgsProduct({{0, 1, 2}, {1, 4}})->ArgNames({"type", "rate_x"});
} // namespace
