#pragma once

#include "processor/Parameter_IDs.h"
#include "registry/Processor_Info.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>

// What the compressor and the gate share between their listeners and their audio path: the
// threshold, and the attack and release ballistics at the processing rate. The tag types carry
// what differs (the compressor's ratio and knee) and where each finds its parameters.

// Attack and release as one-pole coefficients at the processing rate.
struct Ballistics
{
    double rate = 44100.0;
    float attack_ms = 10.0f, release_ms = 200.0f;
    // In double precision, as the envelopes: a release coefficient just under 1 rounded to single
    // precision would lengthen or shorten the time by parts in ten thousand.
    double attack_coefficient = 0.0, release_coefficient = 0.0;

    // exp((-1/fs) / (ms/1000)); 0 (instant) below a microsecond.
    static double coefficient(double rate, float ms) { return ms < 0.001f ? 0.0 : std::exp((-1.0 / rate) / (ms / 1000.0)); }
    void set_rate(double new_rate)
    {
        rate = new_rate;
        attack_coefficient = coefficient(rate, attack_ms);
        release_coefficient = coefficient(rate, release_ms);
    }
    // One step of an envelope towards x: attack while it rises, release while it falls. Exactly
    // (e - x) c + x, with max(d, 0) and min(d, 0) as (d + |d|) / 2 and (d - |d|) / 2: plain
    // arithmetic, where a branch on the direction would be mispredicted at every turn of a
    // waveform. The halves are exact, and one of the two products is 0.
    double follow(double e, double x) const
    {
        const double d = e - x, size = std::abs(d);
        return x + (d + size) * (0.5 * release_coefficient) + (d - size) * (0.5 * attack_coefficient);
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

    // Threshold in dB, linear (0 at -200 dB or below) and its inverse, the last two in double
    // precision as the gate's envelope they scale.
    struct Threshold
    {
        float db = 0.0f;
        double linear = 1.0, inverse = 1.0;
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
