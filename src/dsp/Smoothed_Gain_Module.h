#pragma once

#include "dsp/Levels.h"
#include "dsp/One_Pole.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>

// A gain that follows a dB target with a 34 ms one-pole in dB. It snaps once a block starts
// within 0.1 dB of the target; the strip is stereo, so only channels 0 and 1 are touched.
class Smoothed_Gain_Module
{
public:
    explicit Smoothed_Gain_Module(const std::atomic<float>& target_db) : target(&target_db) {}

    void process(juce::dsp::AudioBlock<float>& block);
    void snap() { gain_db.current = target->load(std::memory_order_relaxed); }
    float current_db() const { return gain_db.current; }

    float coefficient = Levels::default_fade_coefficient;
    One_Pole gain_db;
    const std::atomic<float>* target;
};
