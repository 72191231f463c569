#pragma once

#include "dsp/DSP_Module.h"
#include "dsp/EQ_Band_Processor.h"
#include "dsp/EQ_Params_Listener.h"
#include "dsp/Listeners.h"
#include "dsp/Peak_Meter.h"
#include "dsp/Smoothed_Gain_Module.h"

#include <array>
#include <memory>

// One of the two six-band equalisers: the bands in order 1 to 6, then the automatic gain (while
// on) and the output gain; meters before and after; the output feeds the editor's analyser.
class EQ_Module : public DSP_Module
{
public:
    EQ_Module(Processor_Info& record, int eq_index, juce::AudioProcessorValueTreeState& tree);

    juce::AudioProcessorValueTreeState::Listener* getParameterListener(size_t, size_t band, size_t kind) override;
    void prepare_module(const juce::dsp::ProcessSpec& spec) override;
    void reset_module() override;
    void process_module(juce::dsp::AudioBlock<float>& main, juce::dsp::AudioBlock<float>& sidechain) override;
    void sampling_rate_changed_module(const double& newRate) override;

    // Takes every band setting from the parameter tree and puts the bands at rest on it.
    void sync(juce::AudioProcessorValueTreeState& tree);

private:
    using Listener = EQ_Params_Listener<Normal_EQ_Type>;
    using Processor = EQ_Band_Processor<Normal_EQ_Type>;

    int index;
    EQ_Record& eq;
    std::array<Peak_Meter, 2> input_meters, output_meters;
    Smoothed_Gain_Module auto_gain;
    Smoothed_Gain_Module output;
    float glide_coefficient;
    std::array<std::unique_ptr<Listener>, Normal_EQ_Type::num_bands> listeners;
    std::array<std::unique_ptr<Processor>, Normal_EQ_Type::num_bands> processors;
    Filter_Engine engine;
    Bool_Listener auto_gain_listener;
    Float_Listener output_listener;
};
