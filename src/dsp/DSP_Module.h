#pragma once

#include "dsp/Smoothing_Enable_Module.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

// A processing module of the strip: the equalisers, compressor, gate and distortion stage.
class DSP_Module
{
public:
    DSP_Module(Processor_Info& record, bool initially_enabled);
    virtual ~DSP_Module() = default;

    // The listener to register for parameter `kind` of band `band`, or null. The first index is unused.
    virtual juce::AudioProcessorValueTreeState::Listener* getParameterListener(size_t, size_t band, size_t kind) = 0;
    virtual void prepare_module(const juce::dsp::ProcessSpec& spec) = 0;
    virtual void reset_module() = 0;
    virtual void process_module(juce::dsp::AudioBlock<float>& main, juce::dsp::AudioBlock<float>& sidechain) = 0;
    virtual void sampling_rate_changed_module(const double& newRate) = 0;
    // After every block of the chain, whether or not the module ran in it.
    virtual void end_block() {}

    void prepare(const juce::dsp::ProcessSpec& spec);
    // Runs the module with its enable fade: skipped while off and not fading.
    void process(juce::dsp::AudioBlock<float>& main, juce::dsp::AudioBlock<float>& sidechain);
    // New processing rate (oversampling switched): the fade's ramp and the module's own coefficients.
    void sampling_rate_changed(double rate);

    Smoothing_Enable_Module<DSP_Module> enable_smoother;

protected:
    Processor_Info& record;
    bool enabled;

    JUCE_DECLARE_NON_COPYABLE(DSP_Module)
};
