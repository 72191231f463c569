#pragma once

#include "processor/Parameter_IDs.h"
#include "registry/Processor_Info.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

// What the compressor and the gate share between their listeners and their audio path: the
// threshold, and the attack and release ballistics at the processing rate. The tag types carry
// what differs (the compressor's ratio and knee) and where each finds its parameters.

// Attack and release as one-pole coefficients at the processing rate.
struct Ballistics
{
    double rate = 44100.0;
    float attack_ms = 10.0f, release_ms = 200.0f;
    float attack_coefficient = 0.0f, release_coefficient = 0.0f;

    // exp((-1/fs) / (ms/1000)); 0 (instant) below a microsecond.
    static float coefficient(double rate, float ms)
    {
        return ms < 0.001f ? 0.0f : static_cast<float>(std::exp((-1.0 / rate) / (ms / 1000.0)));
    }
    void set_rate(double new_rate)
    {
        rate = new_rate;
        attack_coefficient = coefficient(rate, attack_ms);
        release_coefficient = coefficient(rate, release_ms);
    }
};

struct _Compressor
{
    static constexpr std::size_t index = 0;
    static constexpr Index::Modules slot = Index::Comp;
    static juce::String id(const char* setting) { return ID::Comp::setting(setting)(0); }
    static juce::String sc_id(const char* setting, std::size_t band) { return ID::Comp::sc_eq(setting)(band); }
    static const juce::String& gain_reduction_id() { return ID::Comp_Gain_Reduction; }

    // The soft knee widens as the ratio falls: 24 dB at ratio 1, 3 dB at ratio 20.
    struct Ratio_Values
    {
        float inverse_ratio = 0.25f, knee_db = 14.282115f, half_knee_db = 7.1410575f;
        static Ratio_Values of(float ratio);
    };
    Ratio_Values ratio_values;

    class Ratio_Listener : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        Ratio_Listener(Processor_Info& record_, _Compressor& owner_) : record(record_), owner(owner_) {}
        void parameterChanged(const juce::String&, float value) override;

    private:
        Processor_Info& record;
        _Compressor& owner;
    };
};

struct _Gate
{
    static constexpr std::size_t index = 1;
    static constexpr Index::Modules slot = Index::Gate;
    static juce::String id(const char* setting) { return ID::Gate::setting(setting); }
    static juce::String sc_id(const char* setting, std::size_t band) { return ID::Gate::sc_eq(setting)(band); }
    static const juce::String& gain_reduction_id() { return ID::Gate_Gain_Reduction; }
};

template <typename Kind> class Dynamics : public Kind
{
public:
    explicit Dynamics(Processor_Info& record_) : record(&record_), settings(&record_.dynamics[Kind::index]) {}

    // Threshold in dB, linear (0 at -200 dB or below) and its inverse.
    struct Threshold
    {
        float db = 0.0f, linear = 1.0f, inverse = 1.0f;
        static Threshold of(float db);
    };

    class Threshold_Listener : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        explicit Threshold_Listener(Dynamics& owner_) : owner(owner_) {}
        void parameterChanged(const juce::String&, float value) override;

    private:
        Dynamics& owner;
    };

    // Attack or release time: the record keeps the time and its editor position, the audio side
    // the time and its coefficient for the rate the module runs at.
    template <bool Attack> class Time_Listener : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        explicit Time_Listener(Dynamics& owner_) : owner(owner_) {}
        void parameterChanged(const juce::String&, float value) override;

    private:
        Dynamics& owner;
    };
    using Attack_Listener = Time_Listener<true>;
    using Release_Listener = Time_Listener<false>;

    Processor_Info* record;
    Dynamics_Record* settings;
    Threshold threshold;
    Ballistics ballistics;

    Threshold_Listener threshold_listener{*this};
    Attack_Listener attack_listener{*this};
    Release_Listener release_listener{*this};
};
