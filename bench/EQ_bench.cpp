// The equaliser's cost per stereo sample next to a plain cascade of the same number of
// second-order sections (the floor): six steady peak bands, and six bands that glide all the time
// (peaks, low shelves and 24 dB low cuts, each designed anew at every sample). The 24 dB cuts run
// two sections per band, so their floor is twelve sections per channel.

#include "dsp/DSP_Module.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

void fill_noise(juce::AudioBuffer<float>& buffer)
{
    juce::Random random(7);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(c, i, random.nextFloat() * 0.5f - 0.25f);
}

// Stereo samples per second; 1e9 over it is the cost in ns per stereo sample.
void count_samples(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * block); }

// The argument is the number of sections per channel: six for the bands of one section, twelve for
// the 24 dB cuts, whose bands have two.
void floor_cascade(benchmark::State& state)
{
    constexpr size_t most_sections = 12;
    const auto sections = std::min(static_cast<size_t>(state.range(0)), most_sections);
    std::array<std::array<juce::dsp::IIR::Filter<float>, most_sections>, 2> filters;
    for (auto& channel : filters)
        for (size_t s = 0; s < sections; ++s)
        {
            channel[s].coefficients = juce::dsp::IIR::Coefficients<float>::makePeakFilter(rate, 100.0f * (float) (s % 6 + 1), 0.7f, 2.0f);
            channel[s].reset();
        }
    juce::AudioBuffer<float> buffer(2, block);
    fill_noise(buffer);
    juce::dsp::AudioBlock<float> audio(buffer);
    for (auto _ : state)
    {
        for (size_t c = 0; c < 2; ++c)
        {
            auto channel = audio.getSingleChannelBlock(c);
            const juce::dsp::ProcessContextReplacing<float> context(channel);
            for (size_t s = 0; s < sections; ++s)
                filters[c][s].process(context);
        }
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    count_samples(state);
}
BENCHMARK(floor_cascade)->Arg(6)->Arg(12);

struct EQ_Setup
{
    VelquinAudioProcessor processor;
    juce::AudioBuffer<float> buffer{2, block}, sidechain{2, block};

    explicit EQ_Setup(int shape = 3)
    {
        set("eqtopauto_gain_enabled", 0.0f);
        for (size_t b = 0; b < 6; ++b)
        {
            set(ID::EQ::Band::shape(0, b), (float) shape);
            set(ID::EQ::Band::gain(0, b), 6.0f);
            set(ID::EQ::Band::freq(0, b), 100.0f * (float) (b + 1));
            set(ID::EQ::Band::enabled(0, b), 1.0f);
        }
        processor.prepareToPlay(rate, block);
        fill_noise(buffer);
        sidechain.clear();
        // Let the glides of the settings above finish.
        for (int i = 0; i < 50; ++i)
            process();
    }

    void set(const juce::String& id, float plain)
    {
        auto* p = processor.parameters().getParameter(id);
        p->setValueNotifyingHost(p->convertTo0to1(plain));
    }

    void process()
    {
        juce::dsp::AudioBlock<float> main(buffer), sc(sidechain);
        processor.module(Index::EQ1)->process(main, sc);
    }
};

void eq_steady(benchmark::State& state)
{
    EQ_Setup eq;
    for (auto _ : state)
    {
        eq.process();
        benchmark::DoNotOptimize(eq.buffer.getReadPointer(0));
    }
    count_samples(state);
}
BENCHMARK(eq_steady);

// The argument is the bands' shape: 3 peak, 2 low shelf, 0 low cut 24 dB.
void eq_gliding(benchmark::State& state)
{
    EQ_Setup eq(static_cast<int>(state.range(0)));
    int round = 0;
    for (auto _ : state)
    {
        // Retarget every block (about half a glide time constant), so the bands never settle.
        state.PauseTiming();
        ++round;
        for (size_t b = 0; b < 6; ++b)
            eq.set(ID::EQ::Band::freq(0, b), (round % 2 == 0 ? 100.0f : 300.0f) * (float) (b + 1));
        state.ResumeTiming();
        eq.process();
        benchmark::DoNotOptimize(eq.buffer.getReadPointer(0));
    }
    count_samples(state);
}
BENCHMARK(eq_gliding)->Arg(3)->Arg(2)->Arg(0);
} // namespace
