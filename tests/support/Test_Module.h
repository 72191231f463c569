#pragma once

#include "dsp/DSP_Module.h"
#include "processor/PluginProcessor.h"

// A module for driving the chain: multiplies the signal by a gain and counts its calls. It answers
// the listener query for its slot's "enabled" parameter, as the real modules do.
class Test_Module : public DSP_Module
{
public:
    Test_Module(Processor_Info& info, Index::Modules slot_, float gain_, bool on = true)
        : DSP_Module(info, on), slot(slot_), gain(gain_)
    {
    }

    juce::AudioProcessorValueTreeState::Listener* getParameterListener(size_t, size_t, size_t kind) override
    {
        using namespace Index::Listener_Kind;
        const size_t enabled_kind = slot == Index::EQ1 || slot == Index::EQ2 ? size_t{eq_enabled} : size_t{dynamics_enabled};
        return kind == enabled_kind ? &enable_smoother.enabled_listener : nullptr;
    }
    void prepare_module(const juce::dsp::ProcessSpec& spec) override { prepared_rate = spec.sampleRate; }
    void reset_module() override { ++resets; }
    void process_module(juce::dsp::AudioBlock<float>& main, juce::dsp::AudioBlock<float>&) override
    {
        ++calls;
        main.multiplyBy(gain);
        if (on_process)
            on_process(main);
    }
    void sampling_rate_changed_module(const double& rate) override { changed_rate = rate; }

    Index::Modules slot;
    float gain;
    int calls = 0;
    int resets = 0;
    double prepared_rate = 0.0, changed_rate = 0.0;
    std::function<void(juce::dsp::AudioBlock<float>&)> on_process;
};
