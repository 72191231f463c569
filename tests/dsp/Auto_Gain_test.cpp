#include "dsp/Auto_Gain.h"
#include "dsp/EQ_Types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

namespace
{
using namespace Auto_Gain;

using namespace Shape;

constexpr double fs48 = 48000.0;
// The estimate's own halving stops at a relative step of 1e-6; this leaves room for its
// trapezoid error against the fine reference below.
constexpr double reference_tolerance = 1e-4;
// A 24 dB cut's first section at the default Q forms a fourth-order Butterworth pair.
constexpr double first_section_ratio = 1.3065630 / 0.7071068;
constexpr double second_q = 0.5411961;

float from_db(double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }

// Mean over log frequency, 20 Hz to 20 kHz, by a fine midpoint rule; `response` takes F / f.
double log_mean(const std::function<double(double)>& response, double f)
{
    constexpr int points = 200000;
    double sum = 0.0;
    for (int i = 0; i < points; ++i)
    {
        const double u = (i + 0.5) / points;
        sum += response(20.0 * std::pow(1000.0, u) / f);
    }
    return sum / points;
}

std::complex<double> jw(double w) { return {0.0, w}; }

// Squared magnitudes of the analogue prototypes at w = F / f. Peaks and shelves are taken at half
// their level in dB (A^2 = sqrt(gain)), so that their squared magnitude reaches the linear gain.
double boost_cut_sq(int shape, double w, double q, double gain_db)
{
    const double amplitude = std::pow(10.0, gain_db / 80.0);
    const double root = std::sqrt(amplitude);
    const double shelf_q = std::sqrt(q * std::sqrt(2.0)) / std::sqrt(2.0);
    const auto s = jw(w);
    switch (shape)
    {
    case peak: return std::norm((s * s + s * amplitude / q + 1.0) / (s * s + s / (amplitude * q) + 1.0));
    case low_shelf:
        return std::norm(amplitude * (s * s + s * root / shelf_q + amplitude)
                         / (amplitude * s * s + s * root / shelf_q + 1.0));
    case high_shelf:
        return std::norm(amplitude * (amplitude * s * s + s * root / shelf_q + 1.0)
                         / (s * s + s * root / shelf_q + amplitude));
    default: return 1.0;
    }
}

double high_pass_sq(double w, double q)
{
    const auto s = jw(w);
    return std::norm(s * s / (s * s + s / q + 1.0));
}

double low_pass_sq(double w, double q)
{
    const auto s = jw(w);
    return std::norm(1.0 / (s * s + s / q + 1.0));
}

// A cut's mean level counts with the weight k; the factor undoes it.
double cut_factor(double mean, double k)
{
    const double b = std::pow(mean, -k);
    return b < 1.0 ? std::sqrt(b) : std::pow(b, 0.6);
}

TEST(AutoGain, FlatBandsAndNoBandsLeaveTheLevel)
{
    for (int shape : {low_shelf, peak, high_shelf})
        for (float q : {0.025f, 0.71f, 40.0f})
            for (float f : {20.0f, 1000.0f, 20000.0f})
                EXPECT_NEAR(band_factor(1.0f, f, shape, q, fs48), 1.0f, 1e-6f)
                    << "shape " << shape << ", " << f << " Hz, Q " << q;

    EXPECT_EQ(total_db(nullptr, 0), 0.0f);
    // Six bands, two channels each.
    const float ones[] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    EXPECT_EQ(total_db(ones, 12), 0.0f);
}

TEST(AutoGain, TotalIsTheProductInDecibels)
{
    struct Case
    {
        std::vector<float> factors;
        float db;
    };
    const Case cases[] = {
        {{2.0f, 0.5f, 10.0f}, 20.0f},
        {{0.1f, 0.1f}, -40.0f},
        {{1e-3f, 1e-3f}, -100.0f}, // floor, not -120
        {{0.5f, 0.0f}, -100.0f},
        {{2.0f, -1.0f}, -100.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(total_db(c.factors.data(), static_cast<int>(c.factors.size())), c.db, 1e-4f)
            << "first factor " << c.factors.front();
}

// Peaks and shelves in stereo mode 0 contribute the same factor on both channels: together 1/t
// for a boost of mean level t over log frequency, t^-1.2 for a cut.
TEST(AutoGain, BoostsAndCutsUndoTheirMeanLevel)
{
    struct Case
    {
        int shape;
        double gain_db, f, q, fs;
    };
    const Case cases[] = {
        {peak, 12.0, 1000.0, 0.71, fs48},         {peak, -12.0, 1000.0, 0.71, fs48},
        {peak, 6.0, 100.0, 3.0, 192000.0},        {peak, -20.0, 8000.0, 0.3, 44100.0},
        {peak, 30.0, 20000.0, 40.0, 44100.0},     {peak, -30.0, 20.0, 0.025, fs48},
        {low_shelf, 6.0, 100.0, 0.71, fs48},      {low_shelf, -9.0, 1500.0, 2.0, 44100.0},
        {high_shelf, 6.0, 8000.0, 0.71, fs48},    {high_shelf, -15.0, 300.0, 0.2, 192000.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "shape " << c.shape << ", " << c.gain_db << " dB, " << c.f << " Hz, Q "
                                          << c.q << ", " << c.fs);
        const double t = log_mean([&](double w) { return boost_cut_sq(c.shape, w, c.q, c.gain_db); }, c.f);

        const float a =
            band_factor(from_db(c.gain_db), static_cast<float>(c.f), c.shape, static_cast<float>(c.q), c.fs);
        const double expected_pair = c.gain_db > 0.0 ? 1.0 / t : std::pow(t, -1.2);
        EXPECT_NEAR(double{a} * a, expected_pair, reference_tolerance * expected_pair);

        const float pair[] = {a, a};
        EXPECT_NEAR(total_db(pair, 2), 20.0 * std::log10(expected_pair), 1e-3);
    }
}

TEST(AutoGain, CutsAreWeightedByTheirSlope)
{
    struct Case
    {
        int shape;
        double f, q, fs;
    };
    const Case cases[] = {
        {low_cut_12, 20.0, 0.7071, fs48},     {low_cut_12, 500.0, 2.0, 44100.0}, {high_cut_12, 5000.0, 0.5, fs48},
        {low_cut_24, 20.0, 0.7071, fs48},     {low_cut_24, 300.0, 0.7071, fs48}, {high_cut_24, 2000.0, 0.3, 192000.0},
        {high_cut_24, 10000.0, 1.5, 44100.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "shape " << c.shape << ", " << c.f << " Hz, Q " << c.q << ", " << c.fs);
        const bool low = c.shape == low_cut_12 || c.shape == low_cut_24;
        const auto section = [low](double w, double q) { return low ? high_pass_sq(w, q) : low_pass_sq(w, q); };

        double expected = 0.0;
        if (c.shape == low_cut_12 || c.shape == high_cut_12)
        {
            expected = cut_factor(log_mean([&](double w) { return section(w, c.q); }, c.f), 0.65);
        }
        else
        {
            // Two estimates, each with a second section: one whose first section has the band's
            // Q shifted twice, one whose first section has the second section's Q shifted once.
            const auto pair_mean = [&](double first_q)
            { return log_mean([&](double w) { return section(w, first_q) * section(w, second_q); }, c.f); };
            expected = cut_factor(pair_mean(c.q * first_section_ratio * first_section_ratio), 0.4)
                       * cut_factor(pair_mean(second_q * first_section_ratio), 0.4);
        }
        // The gain a cut band still carries must not count.
        const float factor = band_factor(from_db(6.0), static_cast<float>(c.f), c.shape, static_cast<float>(c.q), c.fs);
        EXPECT_NEAR(factor, expected, reference_tolerance * expected);
    }
}

TEST(AutoGain, LowCutAtTheBottomOfTheRangeBarelyCounts)
{
    // Observed: 1.00996 for Q 0.7071.
    const float factor = band_factor(1.0f, 20.0f, low_cut_12, 0.7071f, fs48);
    EXPECT_GT(factor, 1.0f);
    EXPECT_LT(factor, 1.02f);
}

// Shelves: a boost is undone by less than its own level, a cut likewise.
TEST(AutoGain, ShelvesMoveTheLevelAgainstTheirGain)
{
    struct Case
    {
        int shape;
        double gain_db, f;
    };
    const Case cases[] = {
        {low_shelf, 6.0, 100.0}, {low_shelf, -6.0, 100.0}, {high_shelf, 6.0, 8000.0}, {high_shelf, -6.0, 8000.0},
        {low_shelf, 6.0, 2000.0}, {high_shelf, -6.0, 300.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "shape " << c.shape << ", " << c.gain_db << " dB, " << c.f << " Hz");
        const float gain = from_db(c.gain_db);
        const float factor = band_factor(gain, static_cast<float>(c.f), c.shape, 0.71f, fs48);
        if (c.gain_db > 0.0)
        {
            EXPECT_LT(factor, 1.0f);
            EXPECT_GT(factor, 1.0f / std::sqrt(gain));
        }
        else
        {
            EXPECT_GT(factor, 1.0f);
            EXPECT_LT(factor, std::pow(gain, -0.6f));
        }
    }
}

TEST(AutoGain, FactorsStayFiniteAndPositiveAtTheLimits)
{
    for (int shape = low_cut_24; shape <= high_cut_24; ++shape)
        for (float q : {0.025f, 40.0f})
            for (float f : {20.0f, 20000.0f})
                for (double gain_db : {-30.0, 30.0})
                    for (double fs : {44100.0, 192000.0})
                    {
                        const float factor = band_factor(from_db(gain_db), f, shape, q, fs);
                        EXPECT_TRUE(std::isfinite(factor) && factor > 0.0f)
                            << factor << " for shape " << shape << ", Q " << q << ", " << f << " Hz, " << gain_db
                            << " dB, " << fs;
                    }
}
} // namespace
