#include "dsp/Comp_Module.h"

#include "dsp/Design_Math.h"

namespace
{
// An envelope this deep is silence.
constexpr double closed_db = 100.0;
// ln 10 / 20 and its inverse: dB to natural logarithms of gain and back.
constexpr double db_to_ln = 0.11512925464970229;
constexpr double ln_to_db = 8.6858896380650366;
// The level of silence and of everything quieter.
constexpr double floor_gain = 1e-5;
// The gains end in single precision.
constexpr auto for_float = Design_Math::Precision::for_float;

// 20 log10(x) floored at -100 dB, as Levels::gain_to_db, without branches or library calls.
double level_db(float x)
{
    return std::max(ln_to_db * Design_Math::log<for_float>(std::max(static_cast<double>(x), floor_gain)),
                    static_cast<double>(Levels::floor_db));
}
} // namespace

Comp_Module::Comp_Module(Processor_Info& info, juce::AudioProcessorValueTreeState& tree)
    : Dynamics_Module(info, tree), ratio_changes(info, dynamics)
{
    sync(tree);
}

Comp_Module::Curve Comp_Module::curve() const
{
    const auto& r = dynamics.ratio_values;
    const double slope = 1.0 - r.inverse_ratio;
    return {dynamics.threshold.db, r.half_knee_db, slope, r.knee_db > 0.0f ? slope / (2.0 * r.knee_db) : 0.0};
}

// Without branches, so that a loop over levels runs in vector instructions.
double Comp_Module::Curve::reduction_db(double level_db) const
{
    const double over = level_db - threshold_db;
    const double into_knee = over + half_knee_db;
    const double in_knee = knee_scale * into_knee * into_knee;
    return over <= -half_knee_db ? 0.0 : over < half_knee_db ? in_knee : slope * over;
}

// Levels and the static curve, then the envelopes one sample after another, then the gains.
void Comp_Module::compute_gains(juce::dsp::AudioBlock<float>& block)
{
    const size_t n = block.getNumSamples();
    const Curve static_curve = curve();
    std::array<double, 2> e = envelopes;
    Gain_Run run;
    for (size_t start = 0; start < n; start += gain_run)
    {
        const size_t length = std::min(gain_run, n - start);
        for (size_t c = 0; c < 2; ++c)
        {
            const float* d = block.getChannelPointer(c) + start;
            for (size_t i = 0; i < length; ++i)
                run[c][i] = static_curve.reduction_db(level_db(d[i]));
        }
        for (size_t i = 0; i < length; ++i)
            for (size_t c = 0; c < 2; ++c)
                run[c][i] = e[c] = dynamics.ballistics.follow(e[c], run[c][i]);
        for (size_t c = 0; c < 2; ++c)
        {
            float* d = block.getChannelPointer(c) + start;
            for (size_t i = 0; i < length; ++i)
                d[i] = run[c][i] < closed_db ? static_cast<float>(Design_Math::exp<for_float>(-db_to_ln * run[c][i])) : 0.0f;
        }
    }
    envelopes = e;
}
