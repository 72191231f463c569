#pragma once

#include "dsp/DSP_Module.h"
#include "dsp/Dry_Wet_Mix.h"
#include "dsp/Dynamics.h"
#include "dsp/EQ_Band_Processor.h"
#include "dsp/EQ_Params_Listener.h"
#include "dsp/Listeners.h"
#include "dsp/Peak_Meter.h"
#include "dsp/Smoothed_Gain_Module.h"

#include <array>
#include <memory>

// Everything the compressor and the gate share around their gain computers: meters, the
// sidechain equaliser and its listen mode, the channel link, the external sidechain blend, the
// block's gain reduction, the output gain, the dry/wet mix and the final output gain. A derived
// module turns the rectified detector into per-sample linear gains.
template <typename Kind> class Dynamics_Module : public DSP_Module
{
public:
    Dynamics_Module(Processor_Info& record, juce::AudioProcessorValueTreeState& tree);

    juce::AudioProcessorValueTreeState::Listener* getParameterListener(size_t, size_t band, size_t kind) override;
    void prepare_module(const juce::dsp::ProcessSpec& spec) override;
    void reset_module() override;
    void process_module(juce::dsp::AudioBlock<float>& main, juce::dsp::AudioBlock<float>& sidechain) override;
    void sampling_rate_changed_module(const double& newRate) override;
    void end_block() override;

    // Takes every setting from the parameter tree, as the listeners would.
    void sync(juce::AudioProcessorValueTreeState& tree);

protected:
    // The gain computers work through a block in runs this long, each in passes over a small
    // buffer of doubles on the stack: conversions side by side (vector instructions), then the
    // envelopes sample by sample.
    static constexpr size_t gain_run = 64;
    using Gain_Run = std::array<std::array<double, gain_run>, 2>;

    // The compressor designs its knee from the ratio; the gate reads the ratio as it is.
    virtual juce::AudioProcessorValueTreeState::Listener& ratio_listener() = 0;
    // Replaces each rectified detector sample (channels 0 and 1) by the gain for it.
    virtual void compute_gains(juce::dsp::AudioBlock<float>& block) = 0;
    virtual void reset_detector() = 0;
    // The detector's own coefficients at a new processing rate (called under the callback lock).
    virtual void detector_rate_changed(double rate) = 0;

    Dynamics<Kind> dynamics;
    Dynamics_Record& settings_record;

private:
    using SC_Listener = EQ_Params_Listener<SC_EQ_Type>;
    using SC_Processor = EQ_Band_Processor<SC_EQ_Type>;

    void link_and_blend(const juce::dsp::AudioBlock<float>& main, const juce::dsp::AudioBlock<float>& sidechain,
                        size_t n);
    void run_sidechain_equaliser(juce::dsp::AudioBlock<float>& block);
    void apply_gains(juce::dsp::AudioBlock<float>& main, size_t n);
    void meter(std::array<Peak_Meter, 2>& meters, std::array<Meter_Value, 2>& published,
               const juce::dsp::AudioBlock<float>& block);
    void publish_gain_reduction(float gain);

    SC_EQ_Record& sc_eq;
    std::array<std::unique_ptr<SC_Listener>, SC_EQ_Type::num_bands> sc_listeners;
    std::array<std::unique_ptr<SC_Processor>, SC_EQ_Type::num_bands> sc_processors;
    Filter_Engine sc_engine;
    float glide_coefficient;

    Smoothed_Gain_Module output_gain, final_output_gain;
    Dry_Wet_Mix dry_wet;
    juce::AudioBuffer<float> dry, detector;

    std::array<Peak_Meter, 2> input_meters, output_meters;
    std::array<float, 2> block_min_gain{1.0f, 1.0f};
    juce::RangedAudioParameter* gain_reduction_parameter;
    bool ran = false;

    Float_Listener output_listener, mix_listener, ext_sc_mix_listener, lr_link_listener, final_output_listener;
    Module_Enabled_Listener<Dynamics_Module> listen_listener;
};
