#include "dsp/Gate_Module.h"

#include "dsp/Gate_Law.h"

#include <algorithm>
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
    level_release = std::exp(-2.0 * std::numbers::pi * level_release_hz / rate);
}

// The detector and the envelopes one sample after another, then the gains side by side, the power
// as exp(k ln x). A silent envelope takes what the power gives at 0: 1 at ratio 1, else 0.
void Gate_Module::compute_gains(juce::dsp::AudioBlock<float>& block)
{
    const double threshold = dynamics.threshold.linear;
    const double exponent = settings_record.ratio.load(std::memory_order_relaxed) - 1.0f;
    const Gate_Law law{threshold, dynamics.threshold.inverse, exponent, exponent == 0.0 ? 1.0 : 0.0};
    const auto law_kernel = Gate_Law::widest();
    const size_t n = block.getNumSamples();
    std::array<double, 2> v = levels, e = envelopes;
    Gain_Run run;
    for (size_t start = 0; start < n; start += gain_run)
    {
        const size_t length = std::min(gain_run, n - start);
        const std::array<const float*, 2> in{block.getChannelPointer(0) + start, block.getChannelPointer(1) + start};
        for (size_t i = 0; i < length; ++i)
            for (size_t c = 0; c < 2; ++c)
            {
                const double x = in[c][i];
                const double s = x * x;
                // Rises at once, falls with the release: exactly s > v ? s : (v - s) r + s, written
                // as the envelopes' step is.
                const double d = v[c] - s;
                v[c] = s + (d + std::abs(d)) * (0.5 * level_release);
                run[c][i] = e[c] = dynamics.ballistics.follow(e[c], std::sqrt(v[c]));
            }
        for (size_t c = 0; c < 2; ++c)
        {
            float* d = block.getChannelPointer(c) + start;
            // An open run is all unity gains: the power law is only worth its cost below the threshold.
            if (std::all_of(run[c].begin(), run[c].begin() + static_cast<std::ptrdiff_t>(length),
                            [threshold](double level) { return level > threshold; }))
            {
                std::fill(d, d + length, 1.0f);
                continue;
            }
            law_kernel(law, run[c].data(), d, length);
        }
    }
    levels = v;
    envelopes = e;
}
