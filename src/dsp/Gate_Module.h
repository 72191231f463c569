#pragma once

#include "dsp/Dynamics_Module.h"

// The gate: a downward expander in the linear domain. A detector that rises at once and falls
// with a 20 Hz one-pole follows the squared level; attack and release smooth its square root;
// below the threshold the gain is (level / threshold)^(ratio - 1).
class Gate_Module : public Dynamics_Module<_Gate>
{
public:
    Gate_Module(Processor_Info& record, juce::AudioProcessorValueTreeState& tree);

protected:
    juce::AudioProcessorValueTreeState::Listener& ratio_listener() override { return ratio_changes; }
    void compute_gains(juce::dsp::AudioBlock<float>& block) override;
    void reset_detector() override;
    void detector_rate_changed(double rate) override;

private:
    Float_Listener ratio_changes;
    // The level detector's release: a 20 Hz one-pole at the processing rate.
    double level_release = 0.0;
    std::array<double, 2> levels{}, envelopes{};
};
