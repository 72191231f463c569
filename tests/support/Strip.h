#pragma once

#include "processor/PluginProcessor.h"

#include <functional>

// A processor prepared as a host would prepare it, with helpers to set parameters by their plain
// values and to run blocks of generated audio. The compressor, the one module on by default, is
// switched off before the first prepare unless asked for, so that the strip starts transparent.
struct Strip
{
    static constexpr double rate = 48000.0;
    static constexpr int block = 512;

    explicit Strip(bool mono = false, bool compressor = false)
    {
        set("compenabled", compressor ? 1.0f : 0.0f);
        if (mono)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses = {juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo()};
            layout.outputBuses = {juce::AudioChannelSet::mono()};
            processor.setBusesLayout(layout);
        }
        processor.prepareToPlay(rate, block);
    }

    void set(const juce::String& id, float plain)
    {
        auto* p = processor.parameters().getParameter(id);
        p->setValueNotifyingHost(p->convertTo0to1(plain));
    }

    // One block: main channels from `left`/`right` (sample index -> value), sidechain silent.
    juce::AudioBuffer<float> run(const std::function<float(int)>& left, const std::function<float(int)>& right,
                                 int samples = block)
    {
        juce::AudioBuffer<float> buffer(processor.getTotalNumInputChannels(), samples);
        buffer.clear();
        const int main = processor.getMainBusNumInputChannels();
        for (int i = 0; i < samples; ++i)
        {
            buffer.setSample(0, i, left(position + i));
            if (main > 1)
                buffer.setSample(1, i, right(position + i));
        }
        position += samples;
        juce::MidiBuffer midi;
        processor.processBlock(buffer, midi);
        return buffer;
    }

    juce::AudioBuffer<float> run_blocks(int count, const std::function<float(int)>& left,
                                        const std::function<float(int)>& right)
    {
        juce::AudioBuffer<float> last;
        for (int i = 0; i < count; ++i)
            last = run(left, right);
        return last;
    }

    static std::function<float(int)> sine(float hz, float amplitude = 0.5f)
    {
        return [=](int i) { return amplitude * std::sin(juce::MathConstants<float>::twoPi * hz * (float) i / (float) rate); };
    }

    VelquinAudioProcessor processor;
    int position = 0;
};
