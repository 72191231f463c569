#pragma once

#include "dsp/Compensated_Input_Gain_Module.h"
#include "dsp/DSP_Module.h"
#include "dsp/Distortion_Module.h"
#include "dsp/Half_Band_Oversampler.h"
#include "dsp/LR_Balance_Module.h"
#include "dsp/Listeners.h"
#include "dsp/Smoothed_Gain_Module.h"
#include "dsp/Width_Pan_Module.h"
#include "processor/Latency_Reporter.h"
#include "processor/Parameter_IDs.h"
#include "dsp/Peak_Meter.h"
#include "registry/Communication_Module.h"
#include "registry/Processor_Info.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>

class Console_Link;
class Gain_Reduction_Info;
class Host_Context;
struct Track_Context;

// One channel strip. The VST3 client extensions let the edit controller answer the host's
// channel-context and gain-reduction queries.
class VelquinAudioProcessor : public juce::AudioProcessor, public juce::VST3ClientExtensions
{
public:
    static constexpr int oversampling_factor = 4;

    VelquinAudioProcessor();
    ~VelquinAudioProcessor() override;

    static BusesProperties buses();

    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void reset() override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    // The host's bypass: the audio passes untouched and nothing is reduced.
    using juce::AudioProcessor::processBlockBypassed;
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    int32_t queryIEditController(const Steinberg::TUID iid, void** obj) override;
    int32_t queryIAudioProcessor(const Steinberg::TUID iid, void** obj) override;
    void setIComponentHandler(Steinberg::FUnknown* handler) override;
    void setIHostApplication(Steinberg::FUnknown* host) override;
    // The standard VST3 channel context: name and colour only.
    void updateTrackProperties(const TrackProperties& properties) override;
    using juce::AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return "Ardentis"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool supportsMPE() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool supportsDoublePrecisionProcessing() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override { return nullptr; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    // Hosts list the one program by name; an empty one fails their checks.
    const juce::String getProgramName(int) override { return "Default"; }
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock& dest) override;
    void setStateInformation(const void* data, int size) override;

    juce::AudioProcessorValueTreeState& parameters() { return tree; }
    Processor_Info& info() { return record; }
    Communication_Module& registry() { return *communication; }

    // Puts a module into its chain slot and registers its listeners (the slot's previous module,
    // if any, is unregistered first).
    void set_module(Index::Modules slot, std::unique_ptr<DSP_Module> module);
    DSP_Module* module(Index::Modules slot) { return modules[(size_t) slot].get(); }
    Distortion_Module& distortion_stage() { return distortion; }
    Latency_Reporter& latency() { return latency_reporter; }
    Host_Context& host_context() { return *channel_context; }

    // Message thread: the host's channel context into the record. Keeps the previous mute, solo and
    // index where the delivery has none, and tells the editors when a button's label or place
    // changes.
    void update_track_context(const Track_Context& delivered);

    // Bypass-all switching on clears every module and oversampler before the fade-in.
    void reset_module() { reset(); }

    // The chain driver: the four modules in the instance's order, on the host-rate or 4x blocks.
    void process_block_need_to_be_upsampled(juce::dsp::AudioBlock<float>& main, juce::dsp::AudioBlock<float>& sidechain);

    class Oversampling_Lisener : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        explicit Oversampling_Lisener(VelquinAudioProcessor& p) : processor(p) {}
        void parameterChanged(const juce::String&, float value) override;

    private:
        VelquinAudioProcessor& processor;
    };

private:
    void process_chunk(juce::AudioBuffer<float>& buffer, int start, int length);
    void run_chain(juce::dsp::AudioBlock<float>& main, juce::dsp::AudioBlock<float>& sidechain);
    int oversampling_latency() const;
    bool key_is_read() const;
    void register_module_listeners(Index::Modules slot, bool add);
    void register_listeners();
    void set_stage_coefficients(float coefficient);

    juce::AudioProcessorValueTreeState tree;
    Processor_Info record{*this, getCallbackLock()};

    Half_Band_Oversampler main_oversampler, sidechain_oversampler;
    std::array<std::unique_ptr<DSP_Module>, 4> modules;
    // Always last in the chain; it has no place in the order.
    Distortion_Module distortion{record, tree};

    Compensated_Input_Gain_Module input_gain{record};
    Smoothed_Gain_Module master_out{record.master_out_db};
    Float_Listener master_out_listener{record, record.master_out_db, false};
    LR_Balance_Module balance{record};
    Width_Pan_Module width_pan{record};

    Smoothing_Enable_Module<VelquinAudioProcessor> bypass_all{*this, record, record.processing_enabled};
    Oversampling_Lisener oversampling_listener{*this};
    Latency_Reporter latency_reporter{*this};

    juce::AudioBuffer<float> work, sidechain;
    bool sidechain_clear = false;
    // What the chain reads as the key at 4x while the key's oversampler is not run.
    juce::AudioBuffer<float> silent_key;
    bool key_oversampler_idle = true;
    int channel_count = 2;
    std::array<Peak_Meter, 2> input_meters, sidechain_meters, output_meters;

    juce::SharedResourcePointer<Communication_Module> communication;
    std::unique_ptr<Gain_Reduction_Info> gain_reduction_info;
    std::unique_ptr<Host_Context> channel_context;
    std::unique_ptr<Console_Link> console_link;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VelquinAudioProcessor)
};
