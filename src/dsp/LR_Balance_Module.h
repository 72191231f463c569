#pragma once

#include "registry/Processor_Info.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

// Left/right balance with the balanced pan rule: the far side is turned down, the near side
// stays at unity. Each side's gain ramps linearly over 50 ms.
class LR_Balance_Module
{
public:
    explicit LR_Balance_Module(Processor_Info& record);

    class LR_Balance_Module_Listener : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        explicit LR_Balance_Module_Listener(LR_Balance_Module& m) : module(m) {}
        void parameterChanged(const juce::String&, float value) override;

    private:
        LR_Balance_Module& module;
    };

    void prepare(double host_rate);
    // Ramps settle on their targets.
    void reset();
    void process(juce::dsp::AudioBlock<float>& block);

    LR_Balance_Module_Listener listener{*this};

private:
    void set_pan(float pan);

    static constexpr double ramp_seconds = 0.05;
    Processor_Info& record;
    double rate = 44100.0;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> left{1.0f}, right{1.0f};
};
