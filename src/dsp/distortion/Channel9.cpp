#include "dsp/distortion/Channel9.h"

#include "dsp/Design_Math.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double golden = 1.618033988749895;
constexpr double inverse_golden = 0.6180339887498949;
constexpr double inverse_golden_squared = 0.381966011250105;
// At or above this ratio of cutoff to rate the sections would sit on or past Nyquist.
constexpr double highest_cutoff_ratio = 0.49999;
// Filter results this small are flushed so the sections never carry denormals.
constexpr double flush_level = 1.18e-37;
constexpr double sine_clip_scale = 1.57079633;
constexpr double spiral_scale = 1.2533141373155;

struct Console
{
    double iir_amount, threshold, cutoff;
};
// The iir amount belongs to each console's character but is not used by the processing.
constexpr std::array<Console, 5> consoles{{{0.005832, 0.33362176, 28811.0},
                                           {0.004096, 0.59969536, 27216.0},
                                           {0.004913, 0.84934656, 23011.0},
                                           {0.009216, 0.149, 18544.0},
                                           {0.011449, 0.092, 19748.0}}};
constexpr double console_steps = 4.999;
} // namespace

Channel9::Channel9()
{
    select_console();
    reset();
}

void Channel9::reset()
{
    channels = {};
    generators.reseed();
}

void Channel9::set_seeds(std::uint32_t left, std::uint32_t right)
{
    generators.state = {left, right};
}

void Channel9::setParameter(int index, float value)
{
    if (index == 0)
        console_select = value;
    else if (index == 1)
        drive = value;
    else
        return;
    select_console();
}

void Channel9::select_console()
{
    const int n = static_cast<int>(static_cast<double>(console_select) * console_steps);
    if (n < 0 || n >= static_cast<int>(consoles.size()))
        return;
    const auto& console = consoles[static_cast<std::size_t>(n)];
    iir_amount = console.iir_amount;
    slew_threshold = console.threshold;
    cutoff = console.cutoff;
}

Channel9::Lowpass Channel9::design_lowpass(double ratio, double damping)
{
    const double k = std::tan(juce::MathConstants<double>::pi * ratio);
    const double norm = 1.0 / (1.0 + k / damping + k * k);
    Lowpass c;
    c.a0 = k * k * norm;
    c.a1 = 2.0 * c.a0;
    c.a2 = c.a0;
    c.b1 = 2.0 * (k * k - 1.0) * norm;
    c.b2 = (1.0 - k / damping + k * k) * norm;
    return c;
}

double Channel9::Lowpass_State::process(const Lowpass& c, double x)
{
    double y = c.a0 * x + c.a1 * x1 + c.a2 * x2 - c.b1 * y1 - c.b2 * y2;
    if (std::abs(y) < flush_level)
        y = 0.0;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

// The spiral curve, blended with the dry input below unity density and with a sine clip above it.
double Channel9::shape(double x, double direct, double sine_part)
{
    const double c = std::clamp(x, -1.0, 1.0);
    // Both angles lie within pi/2, where the series is good to a few ulp.
    const double sine = Design_Math::sine(c * sine_clip_scale);
    const double q = c * spiral_scale;
    const double magnitude = std::abs(q);
    const double spiral = Design_Math::sine(q * magnitude) / (magnitude > 0.0 ? magnitude : 1.0);
    double y = direct >= 1.0 ? spiral : x * (1.0 - direct) + spiral * direct;
    if (sine_part > 0.0)
        y = y * (1.0 - sine_part) + sine * sine_part;
    return y;
}

// Limits the step against a golden-ratio blend of the last three values; the history takes
// the limited and unlimited values in the same blend.
double Channel9::limit_slew(Channel_State& s, double y) const
{
    const double slew = (y - s.h0) + inverse_golden_squared * (s.h1 - s.h2) - inverse_golden * (s.h0 - s.h1);
    double z = y;
    if (slew > slew_threshold)
        z = s.h0 + slew_threshold;
    else if (-slew > slew_threshold)
        z = s.h0 - slew_threshold;
    s.h2 = s.h1;
    s.h1 = s.h0;
    s.h0 = inverse_golden_squared * y + inverse_golden * z;
    return z;
}

void Channel9::processReplacing(juce::dsp::AudioBlock<float>& block)
{
    // The strip always hands over two channels.
    if (block.getNumChannels() < 2)
        return;

    const double ratio = cutoff / sample_rate;
    const bool filtering = ratio < highest_cutoff_ratio;
    Lowpass lowpass_a, lowpass_b;
    if (filtering)
    {
        lowpass_a = design_lowpass(ratio, golden);
        lowpass_b = design_lowpass(ratio, inverse_golden);
    }
    const double density = 2.0 * static_cast<double>(drive);
    const double direct = std::min(1.0, density);
    const double sine_part = std::max(0.0, density - 1.0);

    for (std::size_t i = 0; i < block.getNumSamples(); ++i)
    {
        for (std::size_t ch = 0; ch < 2; ++ch)
        {
            auto& s = channels[ch];
            auto& g = generators.state[ch];
            float* samples = block.getChannelPointer(ch);
            double x = Distortion_Common::guard_input(static_cast<double>(samples[i]), g);
            if (filtering)
                x = s.lowpass_a.process(lowpass_a, x);
            double z = limit_slew(s, shape(x, direct, sine_part));
            if (filtering)
                z = s.lowpass_b.process(lowpass_b, z);
            samples[i] = Distortion_Common::dither_to_float(z, g);
        }
    }
}
