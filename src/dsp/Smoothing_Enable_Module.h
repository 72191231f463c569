#pragma once

#include "dsp/Levels.h"
#include "dsp/One_Pole.h"
#include "registry/Processor_Info.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

// Switches a module (or, for bypass-all, the whole chain) on and off without a click: the
// processed signal is crossfaded with a copy of the input over a 34 ms one-pole ramp. The owner's
// reset_module() runs when it comes back on, so it starts from silence.
template <typename T> class Smoothing_Enable_Module
{
public:
    class Enabled_Listener : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        explicit Enabled_Listener(Smoothing_Enable_Module& s) : smoother(s) {}
        void parameterChanged(const juce::String&, float value) override { smoother.set_enabled(value != 0.0f); }

    private:
        Smoothing_Enable_Module& smoother;
    };

    Smoothing_Enable_Module(T& owner_, Processor_Info& record_, bool& enabled_flag)
        : owner(&owner_), record(&record_), enabled(&enabled_flag)
    {
    }

    // The parameter's change, from any thread.
    void set_enabled(bool on)
    {
        if (notify)
            record->editor_refresh.set();
        const juce::ScopedLock lock(record->callback_lock());
        const bool was_on = *enabled;
        *enabled = on;
        if (on && !was_on)
            owner->reset_module();
        target = on ? 1.0f : 0.0f;
        crossfade_active = true;
    }

    // Sizes the dry copy and settles the mix on the current state.
    void prepare(int channels, int max_block, double rate)
    {
        if (dry.getNumChannels() != channels || dry.getNumSamples() != max_block)
            dry.setSize(channels, max_block);
        mix_ramp.current = target = *enabled ? 1.0f : 0.0f;
        crossfade_active = false;
        set_rate(rate);
    }

    void set_rate(double rate) { coefficient = Levels::fade_coefficient(rate); }

    // Runs `process` on the block when the owner is on or fading, crossfading while it fades.
    template <typename Process> void run(juce::dsp::AudioBlock<float>& main, Process&& process)
    {
        if (crossfade_active)
        {
            juce::dsp::AudioBlock<float>(dry).getSubsetChannelBlock(0, main.getNumChannels())
                .getSubBlock(0, main.getNumSamples())
                .copyFrom(main);
            process();
            enable_with_smoothing(main);
        }
        else if (*enabled)
            process();
    }

    void enable_with_smoothing(juce::dsp::AudioBlock<float>& main)
    {
        if (!crossfade_active)
            return;
        const auto channels = main.getNumChannels();
        for (size_t i = 0; i < main.getNumSamples(); ++i)
        {
            if (mix_ramp.step_and_snap(target, coefficient, Levels::mix_snap) && (target == 0.0f || target == 1.0f))
                crossfade_active = false;
            const float current = mix_ramp.current;
            for (size_t c = 0; c < channels; ++c)
            {
                auto* wet = main.getChannelPointer(c);
                wet[i] = (1.0f - current) * dry.getSample((int) c, (int) i) + current * wet[i];
            }
        }
    }

    bool is_enabled() const { return *enabled; }
    bool is_fading() const { return crossfade_active; }
    float mix() const { return mix_ramp.current; }

    Enabled_Listener enabled_listener{*this};

private:
    T* owner;
    Processor_Info* record;
    bool* enabled;
    bool notify = true;
    One_Pole mix_ramp{1.0f};
    float target = 1.0f;
    float coefficient = Levels::default_fade_coefficient;
    bool crossfade_active = false;
    juce::AudioBuffer<float> dry;
};
