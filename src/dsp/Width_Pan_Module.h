#pragma once

#include "dsp/One_Pole.h"
#include "registry/Processor_Info.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

// Stereo width and pan as one 2 x 2 matrix:
//   L' = LL L + RL R,   R' = RR R + LR L.
// Width w mixes a = (w + 1) / 2 of each side with b = 1 - a of the other; pan turns the far side
// down and folds it into the near side, which loses up to 3 dB.
// Each term is smoothed in dB with a 34 ms one-pole. Beyond |w| = 1 one of a and b is negative:
// such terms keep their sign, so a width above 100% really widens the image (side above mid).
// A term whose sign changes first fades to -60 dB, flips there, then rises to its new level.
class Width_Pan_Module
{
public:
    explicit Width_Pan_Module(Processor_Info& record);

    class Width_L_Listener : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        explicit Width_L_Listener(Width_Pan_Module& m) : module(m) {}
        void parameterChanged(const juce::String&, float value) override;

    private:
        Width_Pan_Module& module;
    };

    class Pan_Listener : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        explicit Pan_Listener(Width_Pan_Module& m) : module(m) {}
        void parameterChanged(const juce::String&, float value) override;

    private:
        Width_Pan_Module& module;
    };

    void set_coefficient(float c) { coefficient = c; }
    void prepare(int max_block);
    // Jumps to the targets (no ramp).
    void snap();
    void process(juce::dsp::AudioBlock<float>& block);

    Width_L_Listener width_listener{*this};
    Pan_Listener pan_listener{*this};

    enum Term_Index
    {
        LL,
        RL,
        LR,
        RR
    };
    // Signed linear gain of a term's target, for tests and the editor.
    float target_gain(Term_Index t) const;

private:
    struct Term
    {
        float target_db = -100.0f;
        float target_sign = 1.0f;
        One_Pole current_db{-100.0f};
        float current_sign = 1.0f;

        bool settled() const;
        void step(float coefficient);
        float gain() const;
    };

    void update_matrix();

    Processor_Info& record;
    float a = 1.0f, b = 0.0f, l = 1.0f, r = 1.0f, k = 1.0f;
    std::array<Term, 4> terms;
    float coefficient;
    juce::AudioBuffer<float> scratch;
};
