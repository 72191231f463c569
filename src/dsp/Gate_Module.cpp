#include "dsp/Gate_Module.h"

#include <numbers>

namespace
{
constexpr double level_release_hz = 20.0;
} // namespace

Gate_Module::Gate_Module(Processor_Info& info, juce::AudioProcessorValueTreeState& tree)
    : Dynamics_Module(info, tree), ratio_changes(info, settings_record.ratio)
{
    sync(tree);
}

void Gate_Module::reset_detector()
{
    levels = {};
    envelopes = {};
}

void Gate_Module::detector_rate_changed(double rate)
{
    level_release = static_cast<float>(std::exp(-2.0 * std::numbers::pi * level_release_hz / rate));
}

void Gate_Module::compute_gains(juce::dsp::AudioBlock<float>& block)
{
    const auto& b = dynamics.ballistics;
    const float threshold = dynamics.threshold.linear;
    const float inverse_threshold = dynamics.threshold.inverse;
    const float exponent = settings_record.ratio.load(std::memory_order_relaxed) - 1.0f;
    for (size_t c = 0; c < 2; ++c)
    {
        float* d = block.getChannelPointer(c);
        float v = levels[c], e = envelopes[c];
        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            const float s = d[i] * d[i];
            v = s > v ? s : (v - s) * level_release + s;
            const float l = std::sqrt(v);
            e = (e - l) * (e < l ? b.attack_coefficient : b.release_coefficient) + l;
            d[i] = e > threshold ? 1.0f : std::pow(e * inverse_threshold, exponent);
        }
        levels[c] = v;
        envelopes[c] = e;
    }
}
