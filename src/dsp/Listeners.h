#pragma once

#include "registry/Processor_Info.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <type_traits>

// Parameter listeners that copy a value into a field the audio thread reads, under the callback lock.
// Levels are atomic as well, because editors read them without the lock.
template <typename Value> class Value_Listener : public juce::AudioProcessorValueTreeState::Listener
{
public:
    using Target = std::conditional_t<std::is_same_v<Value, float>, std::atomic<float>, Value>;

    Value_Listener(Processor_Info& record_, Target& target_, bool notify_ = true)
        : record(&record_), target(&target_), notify(notify_)
    {
    }

    void parameterChanged(const juce::String&, float value) override
    {
        {
            const juce::ScopedLock lock(record->callback_lock());
            if constexpr (std::is_same_v<Value, float>)
                target->store(value, std::memory_order_relaxed);
            else
                *target = convert(value);
        }
        if (notify)
            record->editor_refresh.set();
    }

private:
    static Value convert(float value) { return static_cast<Value>(value != 0.0f); }

    Processor_Info* record;
    Target* target;
    bool notify;
};

using Float_Listener = Value_Listener<float>;
using Bool_Listener = Value_Listener<bool>;

// Switches a dynamics module's flag and clears its state on every change, on or off.
template <typename M> class Module_Enabled_Listener : public juce::AudioProcessorValueTreeState::Listener
{
public:
    Module_Enabled_Listener(Processor_Info& record_, M& module_, bool& target_)
        : record(&record_), module(&module_), target(&target_)
    {
    }

    void parameterChanged(const juce::String&, float value) override
    {
        {
            const juce::ScopedLock lock(record->callback_lock());
            *target = value != 0.0f;
            module->reset_module();
        }
        record->editor_refresh.set();
    }

private:
    Processor_Info* record;
    M* module;
    bool* target;
};
