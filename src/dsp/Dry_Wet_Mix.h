#pragma once

#include "dsp/Levels.h"
#include "dsp/One_Pole.h"

#include <juce_dsp/juce_dsp.h>

// Blends the processed channels 0 and 1 with their dry copy, moving towards the mix setting with
// the modules' 34 ms ramp: a mix automated in steps would otherwise step the level once a block.
class Dry_Wet_Mix
{
public:
    void set_rate(double rate) { coefficient = Levels::fade_coefficient(rate); }
    // Starts on the setting, with nothing to ramp.
    void snap(float mix) { ramp.current = mix; }
    void apply(juce::dsp::AudioBlock<float>& main, const juce::AudioBuffer<float>& dry, float target);

private:
    One_Pole ramp{1.0f};
    float coefficient = Levels::default_fade_coefficient;
};
