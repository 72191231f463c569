#include "dsp/Comp_Module.h"

namespace
{
// An envelope this deep is silence.
constexpr float closed_db = 100.0f;
} // namespace

Comp_Module::Comp_Module(Processor_Info& info, juce::AudioProcessorValueTreeState& tree)
    : Dynamics_Module(info, tree), ratio_changes(info, dynamics)
{
    sync(tree);
}

float Comp_Module::static_reduction_db(float level_db) const
{
    const auto& r = dynamics.ratio_values;
    const float slope = 1.0f - r.inverse_ratio;
    const float over = level_db - dynamics.threshold.db;
    if (r.knee_db <= 0.0f)
        return slope * std::max(over, 0.0f);
    if (over <= -r.half_knee_db)
        return 0.0f;
    if (over < r.half_knee_db)
    {
        const float into_knee = over + r.half_knee_db;
        return slope * into_knee * into_knee / (2.0f * r.knee_db);
    }
    return slope * over;
}

void Comp_Module::compute_gains(juce::dsp::AudioBlock<float>& block)
{
    const auto& b = dynamics.ballistics;
    for (size_t c = 0; c < 2; ++c)
    {
        float* d = block.getChannelPointer(c);
        float e = envelopes[c];
        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            const float g = static_reduction_db(Levels::gain_to_db(d[i]));
            e = (e - g) * (e < g ? b.attack_coefficient : b.release_coefficient) + g;
            d[i] = e < closed_db ? std::pow(10.0f, -e / 20.0f) : 0.0f;
        }
        envelopes[c] = e;
    }
}
