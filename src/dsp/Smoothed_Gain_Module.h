#pragma once

#include "dsp/Levels.h"

#include <juce_dsp/juce_dsp.h>

// A gain that follows a dB target with a 34 ms one-pole in dB. It snaps once a block starts
// within 0.1 dB of the target; the strip is stereo, so only channels 0 and 1 are touched.
class Smoothed_Gain_Module
{
public:
    explicit Smoothed_Gain_Module(const float& target_db) : target(&target_db) {}

    void process(juce::dsp::AudioBlock<float>& block);
    void snap() { current = *target; }

    float coefficient = Levels::default_fade_coefficient;
    float current = 0.0f;
    const float* target;
};
