#include "dsp/Auto_Gain.h"
#include "dsp/EQ_Types.h"
#include "dsp/Filter_Design.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Auto_Gain
{
namespace
{
constexpr double two_pi = 2.0 * std::numbers::pi;

using namespace Shape;

// The averaged range: the frequency positions 0 to 1, F(u) = lowest_hz * 2^(log2_1000 * u).
constexpr double lowest_hz = Position::lowest_freq;
constexpr double log2_1000 = Position::log2_1000;

// Successive halving: levels below this may agree by chance on a coarse grid.
constexpr int first_level_to_stop = 4;
constexpr int last_level = 11;
constexpr double relative_tolerance = 1e-6;

// Cuts reach far below the audible mean, so only part of their level change is compensated.
constexpr double k_24dB = 0.4;
constexpr double k_12dB = 0.65;
constexpr double floor_db = -100.0;

// Boosts are compensated by the square root, cuts a little more strongly.
constexpr double boost_exponent = 0.5;
constexpr double cut_exponent = 0.6;


double to_db(double x) { return x > 0.0 ? std::max(floor_db, 20.0 * std::log10(x)) : floor_db; }

// Squared-magnitude-like response R(W) of the band's analogue prototype. Peaks and shelves use
// the square root of the gain, so R equals the gain itself where the band is at full level.
class Band_Response
{
public:
    Band_Response(double gain, double freq, int shape_, double q_, double fs_)
        : shape{shape_}, fs{fs_}, e{std::sqrt(gain)}, q{q_}
    {
        const double w0 = two_pi * freq / fs;
        w0_2 = w0 * w0;
        w0_4 = w0_2 * w0_2;
        if (is_24dB(shape))
            q1 = Filter_Design::first_section_q(q);
        const double shelf_q = std::sqrt(q * std::numbers::sqrt2) / std::numbers::sqrt2;
        s = (1.0 / (shelf_q * shelf_q) - 2.0) * std::sqrt(e) * w0_2;
    }

    double at_position(double u) const { return (*this)(two_pi * lowest_hz * std::exp2(log2_1000 * u) / fs); }

    double operator()(double w) const
    {
        const double w2 = w * w;
        const double w4 = w2 * w2;
        switch (shape)
        {
        case low_cut_12: return w4 / d(w2, q);
        case high_cut_12: return w0_4 / d(w2, q);
        case low_cut_24: return w4 / d(w2, q1) * w4 / d(w2, second_section_q);
        case high_cut_24: return w0_4 / d(w2, q1) * w0_4 / d(w2, second_section_q);
        case low_shelf: return e * (w4 + s * w2 + e * w0_4) / (e * w4 + s * w2 + w0_4);
        case high_shelf: return e * (e * w4 + s * w2 + w0_4) / (w4 + s * w2 + e * w0_4);
        case peak:
            return (w4 + (e / (q * q) - 2.0) * w0_2 * w2 + w0_4) / (w4 + (1.0 / (e * q * q) - 2.0) * w0_2 * w2 + w0_4);
        default: return 1.0;
        }
    }

private:
    double d(double w2, double section_q) const
    {
        return w2 * w2 + (1.0 / (section_q * section_q) - 2.0) * w0_2 * w2 + w0_4;
    }

    int shape;
    double fs;
    double e;
    double q;
    double q1 = 0.0;
    double w0_2 = 0.0;
    double w0_4 = 0.0;
    double s = 0.0;
};

// Mean of R over u in [0, 1] by the trapezoid rule, halving the step until it settles.
double log_frequency_mean(const Band_Response& r)
{
    const double r_low = r.at_position(0.0);
    const double r_high = r.at_position(1.0);
    const double r_mid = r.at_position(0.5);
    double mean = (r_low + r_high) / 4.0 + r_mid / 2.0;
    double abs_mean = (std::abs(r_low) + std::abs(r_high)) / 4.0 + std::abs(r_mid) / 2.0;

    for (int level = 2; level <= last_level; ++level)
    {
        const double h = std::exp2(-level);
        const int new_points = 1 << (level - 1);
        double sum = 0.0;
        double abs_sum = 0.0;
        for (int j = 0; j < new_points; ++j)
        {
            const double value = r.at_position((2 * j + 1) * h);
            sum += value;
            abs_sum += std::abs(value);
        }
        const double previous = mean;
        mean = h * sum + previous / 2.0;
        abs_mean = h * abs_sum + abs_mean / 2.0;
        if (level >= first_level_to_stop && std::abs(mean - previous) <= relative_tolerance * abs_mean)
            break;
    }
    return mean;
}

// The level change t a band is taken to make.
double weighted_level(double mean, int shape)
{
    if (!is_cut(shape))
        return mean;
    const double k = is_24dB(shape) ? k_24dB : k_12dB;
    return std::pow(10.0, k * to_db(mean) / 20.0);
}
} // namespace

float calc_auto_gain(float gain, float freq, int shape, float q, double fs)
{
    const Band_Response response{gain, freq, shape, q, fs};
    const double b = 1.0 / weighted_level(log_frequency_mean(response), shape);
    return static_cast<float>(b < 1.0 ? std::pow(b, boost_exponent) : std::pow(b, cut_exponent));
}

float band_factor(float gain, float freq, int shape, float q, double fs)
{
    if (!is_24dB(shape))
        return calc_auto_gain(gain, freq, shape, q, fs);
    // Deliberately not the band's exact response: the first call gets the first section's Q and
    // shifts it once more inside, and both calls include a second section. The compensation
    // users hear on 24 dB cuts is defined by this product, so keep it as it is.
    return calc_auto_gain(gain, freq, shape, static_cast<float>(Filter_Design::first_section_q(q)), fs)
           * calc_auto_gain(gain, freq, shape, second_section_q, fs);
}

float total_db(const float* factors, int count)
{
    double product = 1.0;
    for (int i = 0; i < count; ++i)
        product *= factors[i];
    return static_cast<float>(to_db(product));
}
} // namespace Auto_Gain
