#include "dsp/distortion/Tube2.h"

#include <algorithm>
#include <cmath>

namespace
{
// Above this scale (rate / 44100) the stages average with their previous samples.
constexpr double averaging_scale = 1.9;
constexpr double sharpen_amount = 0.25;
constexpr double hysteresis_amount = 0.5;
// The output is limited here, then raised so the limit lands on exactly 1.
constexpr double output_limit = 0.52;
constexpr double output_gain = 1.923076923076923;

// x^n for n >= 0 by squaring: a few multiplications, a few ulp from the library's power.
double integer_power(double x, int n)
{
    double result = 1.0;
    for (; n > 0; n >>= 1, x *= x)
        if ((n & 1) != 0)
            result *= x;
    return result;
}
} // namespace

Tube2::Tube2()
{
    reset();
}

void Tube2::reset()
{
    channels = {};
    generators.reseed();
}

void Tube2::set_seeds(std::uint32_t left, std::uint32_t right)
{
    generators.state = {left, right};
}

double Tube2::process_sample(Channel_State& s, double x, const Block_Values& v)
{
    if (v.averaging)
    {
        const double unaveraged = x;
        x = (x + s.input) / 2.0;
        s.input = unaveraged;
    }
    x = std::clamp(x, -1.0, 1.0);

    // Asymmetric shaper: the square root sharpens the curve differently on each side.
    double w = x / v.asymmetry;
    const double sharpen = w < 0.0 ? 1.0 + std::sqrt(-w) : 1.0 - std::sqrt(w);
    w -= w * std::abs(w) * sharpen * sharpen_amount;
    x = w * v.asymmetry;

    // Power shaper: x^(P + 1), except that for odd P it would lose the sign; |x| x^P keeps it.
    const double power = (v.power % 2 != 0 ? std::abs(x) : x) * integer_power(x, v.power);
    x = (x - power * v.gain_scale) * v.output_scale;

    if (v.averaging)
    {
        const double unaveraged = x;
        x = (x + s.shaped) / 2.0;
        s.shaped = unaveraged;
    }

    // Hysteresis: a falling signal is squashed harder than a rising one.
    const double slew = s.hysteresis - x;
    double out = v.averaging ? (x + s.hysteresis) / 2.0 : x;
    s.hysteresis = x;
    const double k = slew > 0.0 ? 1.0 + hysteresis_amount * std::sqrt(slew) : 1.0 - hysteresis_amount * std::sqrt(-slew);
    out -= std::abs(out) * out * k * v.gain_scale;

    return std::clamp(out, -output_limit, output_limit) * output_gain;
}

void Tube2::processReplacing(juce::dsp::AudioBlock<float>& block)
{
    // The strip always hands over two channels.
    if (block.getNumChannels() < 2)
        return;

    const int power = static_cast<int>((1.0 - static_cast<double>(parameter_b)) * 9.0 + 1.0);
    const Block_Values values{power, static_cast<double>(power), 1.0 / (power + 1.0), 1.0 + 1.0 / power,
                              overall_scale > averaging_scale};

    for (std::size_t i = 0; i < block.getNumSamples(); ++i)
    {
        for (std::size_t ch = 0; ch < 2; ++ch)
        {
            auto& g = generators.state[ch];
            float* samples = block.getChannelPointer(ch);
            const double x = Distortion_Common::guard_input(static_cast<double>(samples[i]), g);
            samples[i] = Distortion_Common::dither_to_float(process_sample(channels[ch], x, values), g);
        }
    }
}
