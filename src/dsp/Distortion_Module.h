#pragma once

#include "dsp/DSP_Module.h"
#include "dsp/Dry_Wet_Mix.h"
#include "dsp/Smoothed_Gain_Module.h"
#include "dsp/distortion/Channel9.h"
#include "dsp/distortion/ToTape8.h"
#include "dsp/distortion/Tube2.h"

// The saturation stage, last in the chain and inside the oversampled section: one of three
// characters, driven by minus the threshold and brought back down by the same amount after it
// (plus the output trim), so that the threshold sets where saturation begins without changing the
// stage's level; then blended with the dry signal. Each character keeps its own state while
// another is selected.
class Distortion_Module : public DSP_Module
{
public:
    enum Type
    {
        clip,
        tape,
        tube
    };

    Distortion_Module(Processor_Info& record, juce::AudioProcessorValueTreeState& tree);

    // The processor registers the listeners itself.
    juce::AudioProcessorValueTreeState::Listener* getParameterListener(size_t, size_t, size_t) override { return nullptr; }
    void prepare_module(const juce::dsp::ProcessSpec& spec) override;
    void reset_module() override;
    void process_module(juce::dsp::AudioBlock<float>& main, juce::dsp::AudioBlock<float>& sidechain) override;
    void sampling_rate_changed_module(const double& newRate) override;

    // Fixes the three characters' generators, for tests that need reproducible output.
    void set_seeds(std::uint32_t left, std::uint32_t right);

    class Distortion_Threshold_Listener : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        explicit Distortion_Threshold_Listener(Distortion_Module& owner_) : owner(owner_) {}
        void parameterChanged(const juce::String&, float value) override;

    private:
        Distortion_Module& owner;
    };
    class Distortion_Type_Listener : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        explicit Distortion_Type_Listener(Distortion_Module& owner_) : owner(owner_) {}
        void parameterChanged(const juce::String&, float value) override;

    private:
        Distortion_Module& owner;
    };
    class Distortion_Output_Listener : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        explicit Distortion_Output_Listener(Distortion_Module& owner_) : owner(owner_) {}
        void parameterChanged(const juce::String&, float value) override;

    private:
        Distortion_Module& owner;
    };
    class Distortion_Mix_Listener : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        explicit Distortion_Mix_Listener(Distortion_Module& owner_) : owner(owner_) {}
        void parameterChanged(const juce::String&, float value) override;

    private:
        Distortion_Module& owner;
    };

    Distortion_Threshold_Listener threshold_listener{*this};
    Distortion_Type_Listener type_listener{*this};
    Distortion_Output_Listener output_listener{*this};
    Distortion_Mix_Listener mix_listener{*this};

private:
    void set_rate(double rate);
    void set_character_parameters();
    void run_meter(const juce::dsp::AudioBlock<float>& block);
    void run_character(juce::dsp::AudioBlock<float>& block, int type);

    Distortion_Record& settings;
    ToTape8 tape_character;
    Tube2 tube_character;
    Channel9 clip_character;
    Smoothed_Gain_Module drive, make_up;
    Dry_Wet_Mix dry_wet;
    juce::AudioBuffer<float> dry;
    float meter_hold = 0.0f;
};
