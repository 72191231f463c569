#include "dsp/Smoothed_Gain_Module.h"

void Smoothed_Gain_Module::process(juce::dsp::AudioBlock<float>& block)
{
    const auto channels = std::min<size_t>(2, block.getNumChannels());
    const float goal = *target;
    if (std::abs(current - goal) < Levels::gain_snap_db)
    {
        current = goal;
        const float gain = Levels::db_to_gain(current);
        if (gain != 1.0f)
            for (size_t c = 0; c < channels; ++c)
                block.getSingleChannelBlock(c).multiplyBy(gain);
        return;
    }
    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        current = (current - goal) * coefficient + goal;
        const float gain = Levels::db_to_gain(current);
        for (size_t c = 0; c < channels; ++c)
            block.getChannelPointer(c)[i] *= gain;
    }
}
