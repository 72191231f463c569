#include "dsp/distortion/ToTape8.h"

#include "dsp/Design_Math.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;
constexpr double two_pi = juce::MathConstants<double>::twoPi;
constexpr double half_pi = juce::MathConstants<double>::halfPi;
constexpr double golden = 1.618033988749895;
constexpr double inverse_golden = 0.6180339887498949;
constexpr double half_pi_approx = 1.57079633;

constexpr double longest_flutter = 498.0;
constexpr double flutter_depth_scale = 50.0;
constexpr double flutter_speed_scale = 0.02;
// New flutter rates fall in 0.24 .. 0.98.
constexpr double slowest_flutter_rate = 0.24;
constexpr double flutter_rate_range = 0.74;

// The tone's one-pole coefficient runs from 0.382 to 1 at 44.1 kHz.
constexpr double tone_floor = 0.382;
constexpr double tone_range = 0.618;

constexpr double bias_dead_zone = 0.001;
constexpr double underbias_scale = 0.25;
// Each bias stage remembers slightly less than its last value.
constexpr double stage_memory = 0.975;

constexpr double bump_high_pass_scale = 0.008;
constexpr double bump_gain_scale = 0.1;
constexpr double bump_mix_scale = 0.5;
constexpr double bump_saturation = 0.0618;
constexpr double bump_lowest = 25.0;
constexpr double bump_range = 175.0;
constexpr double bump_b_ratio = 0.9375;

constexpr float neutral = 0.5f;
constexpr float module_flutter_depth = 0.1f;

// sin x for x in [0, 2 pi + a step]: folded into [-pi/2, pi/2], where the series is good to a
// few ulp; each fold's subtraction adds at most an ulp of pi.
double sine_of_phase(double x)
{
    double t = pi - x;
    if (t > half_pi)
        t = pi - t;
    else if (t < -half_pi)
        t = -pi - t;
    return Design_Math::sine(t);
}
} // namespace

ToTape8::ToTape8()
{
    parameters.fill(neutral);
    parameters[3] = module_flutter_depth;
    reset();
}

void ToTape8::reset()
{
    for (auto& line : delay)
        line.fill(0.0);
    write_index = 0;
    flutter_phase = {pi, pi};
    flutter_rate = {0.5, 0.5};
    for (auto& stage : stages)
        stage.previous = {};
    low = {};
    low_high_pass = {};
    bump = {};
    bump_a_state = {};
    bump_b_state = {};
    generators.reseed();
}

void ToTape8::set_seeds(std::uint32_t left, std::uint32_t right)
{
    generators.state = {left, right};
}

void ToTape8::setParameter(int index, float value)
{
    if (index >= 1 && index < static_cast<int>(parameters.size()))
        parameters[static_cast<std::size_t>(index)] = value;
}

ToTape8::Band_Pass ToTape8::design_band_pass(double ratio)
{
    const double k = std::tan(pi * ratio);
    const double norm = 1.0 / (1.0 + k / inverse_golden + k * k);
    Band_Pass c;
    c.a0 = k / inverse_golden * norm;
    c.b1 = 2.0 * (k * k - 1.0) * norm;
    c.b2 = (1.0 - k / inverse_golden + k * k) * norm;
    return c;
}

double ToTape8::Band_Pass_State::process(const Band_Pass& c, double x)
{
    const double y = c.a0 * x + s1;
    s1 = -c.b1 * y + s2;
    s2 = -c.a0 * x - c.b2 * y;
    return y;
}

ToTape8::Block_Values ToTape8::block_values()
{
    const double scale = overall_scale;
    const auto p = [this](std::size_t k) { return static_cast<double>(parameters[k]); };
    Block_Values v{};
    v.depth = std::min(longest_flutter, std::pow(p(3), 6) * scale * flutter_depth_scale);
    v.speed = std::pow(p(4), 3) * flutter_speed_scale / scale;

    v.bias = 2.0 * p(5) - 1.0;
    const double base = (v.bias < 0.0 ? 1.0 : std::pow(1.0 - v.bias, 3)) / scale;
    for (std::size_t i = 0; i < stage_count; ++i)
        stages[i].threshold = base * std::pow(golden, static_cast<double>(stage_count - 1 - i));
    v.underbias = v.bias <= 0.0 ? std::pow(v.bias, 4) * underbias_scale / scale : 0.0;

    // Above 1 the one-pole overshoots and above 2 it diverges, which low rates would reach.
    v.tone = std::min(1.0, (p(2) * tone_range + tone_floor) / scale);

    v.bump_high_pass = std::sin(p(6) * pi) * bump_high_pass_scale / scale;
    v.bump_gain_in = p(6) * bump_gain_scale / scale;
    v.bump_mix = bump_mix_scale * p(6);
    const double ratio_a = (bump_lowest + bump_range * p(7) * p(7)) / sample_rate;
    v.bump_a = design_band_pass(ratio_a);
    v.bump_b = design_band_pass(bump_b_ratio * ratio_a);
    return v;
}

int ToTape8::wrap(int index)
{
    if (index >= delay_size)
        return index - delay_size;
    if (index < 0)
        return index + delay_size;
    return index;
}

// Reads channel ch's delay line at a position swung by its flutter oscillator. Each time the
// oscillator completes a cycle it picks a new rate, of two random ones the one nearer to where
// the other channel's oscillator is heading, so the channels drift together.
double ToTape8::read_flutter(std::size_t ch, double depth, double speed)
{
    const std::size_t other = 1 - ch;
    const double swing = sine_of_phase(flutter_phase[ch]);
    flutter_phase[ch] += flutter_rate[ch] * speed;
    if (flutter_phase[ch] > two_pi)
    {
        flutter_phase[ch] -= two_pi;
        auto& g = generators.state[ch];
        const auto candidate = [](std::uint32_t state) {
            return slowest_flutter_rate
                   + flutter_rate_range * (static_cast<double>(state) / Distortion_Common::largest_unsigned);
        };
        const double before = candidate(g);
        g = Distortion_Common::xorshift(g);
        const double after = candidate(g);
        const double heading = std::sin(flutter_phase[other] + flutter_rate[other]);
        flutter_rate[ch] = std::abs(before - heading) < std::abs(after - heading) ? before : after;
    }

    // Not negative (the swing is within +-1), so truncation is the floor, and cheaper.
    const double offset = depth + depth * swing;
    const int whole = static_cast<int>(offset);
    const double frac = offset - whole;
    const int j = wrap(write_index + whole);
    const auto& line = delay[ch];
    return (1.0 - frac) * line[static_cast<std::size_t>(j)] + frac * line[static_cast<std::size_t>(wrap(j + 1))];
}

void ToTape8::apply_flutter(std::array<double, 2>& x, double depth, double speed)
{
    // The index counts down: below 0 it wraps to the end of the line.
    if (write_index < 0 || write_index >= delay_size)
        write_index = delay_size - 1;
    for (std::size_t ch = 0; ch < 2; ++ch)
        delay[ch][static_cast<std::size_t>(write_index)] = x[ch];
    // The right channel steers by the left's oscillator as just updated.
    x[0] = read_flutter(0, depth, speed);
    x[1] = read_flutter(1, depth, speed);
    --write_index;
}

// Nine slew limiters, the loosest first. Under-bias (bias below neutral) also pulls the signal
// toward each stage's memory when the two are close.
double ToTape8::apply_bias(std::size_t ch, double x, double underbias)
{
    for (auto& stage : stages)
    {
        const double v = stage.previous[ch];
        if (underbias > 0.0)
        {
            const double r = v / stage_memory;
            const double m = std::abs(x - r) / underbias;
            if (m < 1.0)
                x = m * x + (1.0 - m) * r;
        }
        if (x - v > stage.threshold)
            x = v + stage.threshold;
        if (v - x > stage.threshold)
            x = v - stage.threshold;
        stage.previous[ch] = stage_memory * x;
    }
    return x;
}

double ToTape8::saturate(std::size_t ch, double x, const Block_Values& v)
{
    low[ch] = low[ch] * (1.0 - v.tone) + v.tone * x;
    double lows = low[ch];
    if (v.bump_high_pass > 0.0)
    {
        low_high_pass[ch] = low_high_pass[ch] * (1.0 - v.bump_high_pass) + v.bump_high_pass * low[ch];
        lows = low[ch] - low_high_pass[ch];
    }
    const double highs = x - low[ch];

    // Both angles lie within pi/2, where the series are good to a few ulp.
    const double lows_saturated = Design_Math::sine(std::clamp(lows, -half_pi_approx, half_pi_approx));
    const double highs_softened = Design_Math::cosine(std::min(std::abs(highs) * half_pi_approx, half_pi_approx));

    double bump_out = 0.0;
    if (v.bump_mix > 0.0)
    {
        double& b = bump[ch];
        b += lows_saturated * v.bump_gain_in;
        b -= b * b * b * bump_saturation / std::sqrt(overall_scale);
        bump_out = bump_b_state[ch].process(v.bump_b, bump_a_state[ch].process(v.bump_a, b));
    }

    const double sign = highs > 0.0 ? 1.0 : (highs < 0.0 ? -1.0 : 0.0);
    return highs - sign * (1.0 - highs_softened) + lows_saturated + bump_out * v.bump_mix;
}

void ToTape8::processReplacing(juce::dsp::AudioBlock<float>& block)
{
    // The strip always hands over two channels.
    if (block.getNumChannels() < 2)
        return;

    const auto v = block_values();
    const bool biased = std::abs(v.bias) > bias_dead_zone;
    float* samples[2] = {block.getChannelPointer(0), block.getChannelPointer(1)};

    for (std::size_t i = 0; i < block.getNumSamples(); ++i)
    {
        std::array<double, 2> x{};
        for (std::size_t ch = 0; ch < 2; ++ch)
            x[ch] = Distortion_Common::guard_input(static_cast<double>(samples[ch][i]), generators.state[ch]);
        if (v.depth > 0.0)
            apply_flutter(x, v.depth, v.speed);
        for (std::size_t ch = 0; ch < 2; ++ch)
        {
            if (biased)
                x[ch] = apply_bias(ch, x[ch], v.underbias);
            samples[ch][i] = Distortion_Common::dither_to_float(saturate(ch, x[ch], v), generators.state[ch]);
        }
    }
}
