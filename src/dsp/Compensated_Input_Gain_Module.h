#pragma once

#include "dsp/Smoothed_Gain_Module.h"
#include "registry/Processor_Info.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The input gain and its compensation after the whole strip: the modules work at the raised
// level while the strip's output level stays put. Both ramps start in the same block.
class Compensated_Input_Gain_Module
{
public:
    explicit Compensated_Input_Gain_Module(Processor_Info& record);

    class Input_Gain_Listener : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        explicit Input_Gain_Listener(Compensated_Input_Gain_Module& m) : module(m) {}
        void parameterChanged(const juce::String&, float value) override;

    private:
        Compensated_Input_Gain_Module& module;
    };

    void set_coefficient(float coefficient);
    // Both stages jump to their targets.
    void snap()
    {
        input.snap();
        compensation.snap();
    }
    void process_input(juce::dsp::AudioBlock<float>& block) { input.process(block); }
    void process_compensation(juce::dsp::AudioBlock<float>& block) { compensation.process(block); }

    Input_Gain_Listener listener{*this};

private:
    Processor_Info& record;
    std::atomic<float> compensation_db{0.0f};
    Smoothed_Gain_Module input;
    Smoothed_Gain_Module compensation{compensation_db};
};
