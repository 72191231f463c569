/*
 * Keeps the input gain and its compensation equal and opposite: the listener sets both targets
 * under one lock, and both stages share one ramp coefficient.
 */
#include "dsp/Compensated_Input_Gain_Module.h"

Compensated_Input_Gain_Module::Compensated_Input_Gain_Module(Processor_Info& record_)
    : record(record_), input(record_.input_db)
{
}

void Compensated_Input_Gain_Module::Input_Gain_Listener::parameterChanged(const juce::String&, float value)
{
    const juce::ScopedLock lock(module.record.callback_lock());
    module.record.input_db.store(value, std::memory_order_relaxed);
    // For example, +6 dB in gives -6 dB of compensation, so the two stages cancel once both ramps
    // settle.
    module.compensation_db.store(-value, std::memory_order_relaxed);
}

void Compensated_Input_Gain_Module::set_coefficient(float coefficient)
{
    // The two ramps keep the same speed, so mid-ramp the compensation still mirrors the input
    // stage.
    input.coefficient = coefficient;
    compensation.coefficient = coefficient;
}
