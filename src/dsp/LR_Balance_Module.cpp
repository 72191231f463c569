/*
 * Scales two channels by ramped gains. The listener stores the balance in the record, then sets
 * both ramps' targets under the callback lock. process multiplies each channel by its ramp.
 */
#include "dsp/LR_Balance_Module.h"

LR_Balance_Module::LR_Balance_Module(Processor_Info& record_) : record(record_)
{
    reset();
    set_pan(0.0f);
}

void LR_Balance_Module::LR_Balance_Module_Listener::parameterChanged(const juce::String&, float value)
{
    module.record.lr_balance.store(value, std::memory_order_relaxed);
    const juce::ScopedLock lock(module.record.callback_lock());
    module.set_pan(value);
}

void LR_Balance_Module::set_pan(float pan)
{
    // Example: pan 0.5 gives left 0.5, right min(1, 1.5) = 1.
    pan = juce::jlimit(-1.0f, 1.0f, pan);
    left.setTargetValue(std::min(1.0f, 1.0f - pan));
    right.setTargetValue(std::min(1.0f, 1.0f + pan));
}

void LR_Balance_Module::prepare(double host_rate)
{
    rate = host_rate;
    reset();
}

void LR_Balance_Module::reset()
{
    // The ramp length depends on the rate, so it is set again on every prepare.
    left.reset(rate, ramp_seconds);
    right.reset(rate, ramp_seconds);
}

void LR_Balance_Module::process(juce::dsp::AudioBlock<float>& block)
{
    // A block that is not stereo is left unchanged.
    if (block.getNumChannels() != 2)
        return;
    block.getSingleChannelBlock(0).multiplyBy(left);
    block.getSingleChannelBlock(1).multiplyBy(right);
}
