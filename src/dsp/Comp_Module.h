#pragma once

#include "dsp/Dynamics_Module.h"

// The compressor: per channel, the detector level in dB over the threshold through a soft knee
// whose width follows the ratio, then attack and release on the reduction in dB.
class Comp_Module : public Dynamics_Module<_Compressor>
{
public:
    Comp_Module(Processor_Info& record, juce::AudioProcessorValueTreeState& tree);

protected:
    juce::AudioProcessorValueTreeState::Listener& ratio_listener() override { return ratio_changes; }
    void compute_gains(juce::dsp::AudioBlock<float>& block) override;
    void reset_detector() override { envelopes = {}; }
    void detector_rate_changed(double) override {}

private:
    // The static curve: the reduction in dB (0 or more) the gain computer asks for at a level.
    struct Curve
    {
        double threshold_db, half_knee_db, slope, knee_scale;
        double reduction_db(double level_db) const;
    };
    Curve curve() const;

    _Compressor::Ratio_Listener ratio_changes;
    std::array<double, 2> envelopes{};
};
