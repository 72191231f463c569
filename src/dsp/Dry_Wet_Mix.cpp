/*
 * Blends the processed pair with its dry copy at the mix setting, either at one fixed mix or
 * ramping per sample.
 */
#include "dsp/Dry_Wet_Mix.h"

void Dry_Wet_Mix::apply(juce::dsp::AudioBlock<float>& main, const juce::AudioBuffer<float>& dry, float target)
{
    const size_t n = main.getNumSamples();
    float* l = main.getChannelPointer(0);
    float* r = main.getChannelPointer(1);
    const float* dry_l = dry.getReadPointer(0);
    const float* dry_r = dry.getReadPointer(1);
    // When snap reports true the target holds for the whole block. At 1 nothing changes, and at
    // 0.25 each sample becomes 0.25 wet plus 0.75 dry.
    if (ramp.snap(target, Levels::mix_snap))
    {
        if (target == 1.0f)
            return;
        for (size_t i = 0; i < n; ++i)
        {
            l[i] = target * l[i] + (1.0f - target) * dry_l[i];
            r[i] = target * r[i] + (1.0f - target) * dry_r[i];
        }
        return;
    }
    for (size_t i = 0; i < n; ++i)
    {
        // The ramp moves one step per sample, so the blend glides within the block.
        ramp.step(target, coefficient);
        const float m = ramp.current;
        l[i] = m * l[i] + (1.0f - m) * dry_l[i];
        r[i] = m * r[i] + (1.0f - m) * dry_r[i];
    }
}
