/*
 * Scales up to two channels by a gain smoothed in dB: one flat multiply once the ramp has reached
 * the target, otherwise a ramp stepped per sample.
 */
#include "dsp/Smoothed_Gain_Module.h"

void Smoothed_Gain_Module::process(juce::dsp::AudioBlock<float>& block)
{
    const auto channels = std::min<size_t>(2, block.getNumChannels());
    const float goal = target->load(std::memory_order_relaxed);
    // The snap is only tested at block start, so a ramp that comes within reach mid-block keeps
    // stepping until the next call.
    if (gain_db.snap(goal, Levels::gain_snap_db))
    {
        const float gain = Levels::db_to_gain(goal);
        if (gain != 1.0f)
            for (size_t c = 0; c < channels; ++c)
                block.getSingleChannelBlock(c).multiplyBy(gain);
        return;
    }
    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        gain_db.step(goal, coefficient);
        const float gain = Levels::db_to_gain(gain_db.current);
        for (size_t c = 0; c < channels; ++c)
            block.getChannelPointer(c)[i] *= gain;
    }
}
