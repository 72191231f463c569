#include "dsp/Filter_Design.h"
#include "dsp/EQ_Types.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace Filter_Design;

constexpr double fs48 = 48000.0;
// How far a band's measured level may stray from the level expected of it before the curve shows it.
constexpr double level_tolerance_db = 0.05;

using namespace Shape;

double to_db(double x) { return 20.0 * std::log10(x); }
double from_db(double db) { return std::pow(10.0, db / 20.0); }

Band_Sections band(int shape, double f, double q, double gain_db, double fs = fs48)
{
    const auto sections = make_band_sections(shape, fs, f, q, from_db(gain_db));
    EXPECT_TRUE(sections.has_value());
    return sections.value_or(Band_Sections{});
}

Band_Sections one(const Section& s) { return {{s, s}, 1}; }

// Frequencies from 20 Hz to just below Nyquist, a sixth of an octave apart.
std::vector<double> log_grid(double fs)
{
    std::vector<double> grid;
    for (double f = 20.0; f < 0.5 * fs; f *= std::exp2(1.0 / 6.0))
        grid.push_back(f);
    return grid;
}

// Squared magnitudes of the analogue prototypes at w = F / f.
double low_pass_sq(double w, double q)
{
    const double re = 1.0 - w * w;
    return 1.0 / (re * re + w * w / (q * q));
}

double high_pass_sq(double w, double q) { return w * w * w * w * low_pass_sq(w, q); }

double band_pass_sq(double w, double q) { return w * w / (q * q) * low_pass_sq(w, q); }

double peak_sq(double w, double q, double gain)
{
    const double re = (1.0 - w * w) * (1.0 - w * w);
    return (re + w * w * gain / (q * q)) / (re + w * w / (gain * q * q));
}

// The shelf's prototype runs on Q' = sqrt(Q sqrt 2) / sqrt 2 and has amplitude A^2 = gain on
// its shelf side.
double shelf_sq(double w, double q, double gain, bool low)
{
    const double q_dash = std::sqrt(q * std::numbers::sqrt2) / std::numbers::sqrt2;
    const double a = std::sqrt(gain);
    const double damping = a * w * w / (q_dash * q_dash);
    const double lows = (a - w * w) * (a - w * w) + damping;
    const double highs = (1.0 - a * w * w) * (1.0 - a * w * w) + damping;
    return a * a * (low ? lows / highs : highs / lows);
}

// The frequencies (relative to f, below w_end, lower first) where a shelf prototype peaks and
// dips, searched on a fine grid.
std::pair<double, double> prototype_extremes(double q, double gain, bool low, double w_end)
{
    double w_max = 0.0, w_min = 0.0, max_sq = -1.0, min_sq = 1e300;
    for (double w = 0.01; w < w_end; w *= 1.0001)
    {
        const double sq = shelf_sq(w, q, gain, low);
        if (sq > max_sq)
            max_sq = sq, w_max = w;
        if (sq < min_sq)
            min_sq = sq, w_min = w;
    }
    return std::minmax(w_max, w_min);
}

double analogue_db(int shape, double w, double q, double gain)
{
    const double q1 = q * 1.3065630 / 0.7071068;
    switch (shape)
    {
    case low_cut_24: return 10.0 * std::log10(high_pass_sq(w, q1) * high_pass_sq(w, 0.5411961));
    case low_cut_12: return 10.0 * std::log10(high_pass_sq(w, q));
    case low_shelf: return 10.0 * std::log10(shelf_sq(w, q, gain, true));
    case peak: return 10.0 * std::log10(peak_sq(w, q, gain));
    case high_shelf: return 10.0 * std::log10(shelf_sq(w, q, gain, false));
    case high_cut_12: return 10.0 * std::log10(low_pass_sq(w, q));
    default: return 10.0 * std::log10(low_pass_sq(w, q1) * low_pass_sq(w, 0.5411961));
    }
}

// H(e^(j 2 pi F / fs)) evaluated directly.
std::complex<double> response(const Section& s, double fs, double freq)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * freq / fs);
    const auto& c = s.c;
    return (double(c[0]) + z1 * (double(c[1]) + z1 * double(c[2])))
           / (double(c[3]) + z1 * (double(c[4]) + z1 * double(c[5])));
}
} // namespace

TEST(FilterDesign, BandsHaveTheirExpectedLevelsAtCharacteristicFrequencies)
{
    const double butterworth = 0.70710678;
    const struct
    {
        int shape;
        double f, q, gain_db, probe, expected_db;
    } cases[] = {
        {peak, 1000, 0.7, 6, 1000, 6.0},
        {peak, 1000, 0.7, 6, 500, 2.86},
        {peak, 1000, 0.7, 6, 2000, 2.86},
        {low_shelf, 100, 0.7071, 6, 5, 6.0},
        {low_shelf, 100, 0.7071, 6, 100, 3.0},
        {low_shelf, 100, 0.7071, 6, 20000, 0.0},
        {low_shelf, 100, 0.7071, -6, 5, -6.0},
        {low_shelf, 100, 0.7071, -6, 100, -3.0},
        {high_shelf, 1000, 0.7071, 6, 20, 0.0},
        {high_shelf, 1000, 0.7071, 6, 1000, 3.0},
        {high_shelf, 1000, 0.7071, 6, 20000, 6.0},
        {high_shelf, 1000, 0.7071, -6, 1000, -3.0},
        {high_shelf, 1000, 0.7071, -6, 20000, -6.0},
        // Fourth-order Butterworth: -3.01 dB at f, then 24 dB per octave.
        {low_cut_24, 1000, butterworth, 0, 1000, -3.01},
        {low_cut_24, 1000, butterworth, 0, 500, -24.10},
        {low_cut_24, 1000, butterworth, 0, 250, -48.16},
        {high_cut_24, 1000, butterworth, 0, 1000, -3.01},
        {high_cut_24, 1000, butterworth, 0, 2000, -24.10},
        {high_cut_24, 1000, butterworth, 0, 4000, -48.16},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "shape " << c.shape << ", " << c.gain_db << " dB at " << c.f
                                          << " Hz, probe " << c.probe << " Hz");
        EXPECT_NEAR(band_magnitude_db(band(c.shape, c.f, c.q, c.gain_db), fs48, c.probe), c.expected_db,
                    level_tolerance_db);
    }
}

TEST(FilterDesign, BandsFollowTheirAnaloguePrototype)
{
    const double f = 1000.0;
    for (int shape = low_cut_24; shape <= high_cut_24; ++shape)
        for (double q : {0.5, 0.7071, 3.0})
            for (double gain_db : {9.0, -12.0})
            {
                const Band_Sections b = band(shape, f, q, gain_db);
                for (double w : {0.125, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0})
                {
                    SCOPED_TRACE(::testing::Message() << "shape " << shape << ", Q " << q << ", " << gain_db
                                                      << " dB, at " << w * f << " Hz");
                    EXPECT_NEAR(band_magnitude_db(b, fs48, w * f), analogue_db(shape, w, q, from_db(gain_db)),
                                level_tolerance_db);
                }
            }
}

TEST(FilterDesign, ZeroDbPeakIsFlat)
{
    for (double f : {20.0, 1000.0, 15000.0})
        for (double q : {0.1, 0.7, 10.0})
        {
            SCOPED_TRACE(::testing::Message() << f << " Hz, Q " << q);
            const Section s = make_peak(fs48, f, q, 1.0);
            for (size_t i = 0; i < 3; ++i)
                EXPECT_NEAR(s.c[i], s.c[i + 3], 1e-5f);
            for (double probe : log_grid(fs48))
                EXPECT_NEAR(section_magnitude(s, fs48, probe), 1.0, 1e-5);
        }
}

TEST(FilterDesign, OpposedShelvesCancel)
{
    const struct
    {
        bool low;
        double f, q, gain_db;
    } cases[] = {
        {true, 100, 0.7071, 6}, {false, 100, 0.7071, 6}, {true, 3000, 0.3, 18},    {false, 8000, 2.0, 12},
        {true, 250, 5.0, 30},   {false, 250, 0.5, 30},   {false, 18000, 10.0, 24}, {true, 20000, 0.7071, 3},
    };
    // Exact in double precision; what is left is the rounding of the stored coefficients, largest
    // where poles and zeros crowd towards z = 1.
    const double flat_tolerance_db = 0.01;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << (c.low ? "low" : "high") << " shelf " << c.f << " Hz, Q " << c.q << ", +-"
                                          << c.gain_db << " dB");
        const auto boost = make_vicanek_shelf_with_q(fs48, c.f, c.q, from_db(c.gain_db), c.low);
        const auto cut = make_vicanek_shelf_with_q(fs48, c.f, c.q, from_db(-c.gain_db), c.low);
        ASSERT_TRUE(boost && cut);
        const Band_Sections cascade{{*boost, *cut}, 2};
        double largest_boost_db = 0.0;
        for (double probe : log_grid(fs48))
        {
            EXPECT_NEAR(band_magnitude_db(cascade, fs48, probe), 0.0, flat_tolerance_db);
            largest_boost_db = std::max(largest_boost_db, band_magnitude_db(one(*boost), fs48, probe));
        }
        // Two unity sections would cancel too.
        EXPECT_GT(largest_boost_db, 0.5 * c.gain_db);
    }
}

// At or below Q 0.7071 the shelf is matched to its prototype at f/2 and f; above it, where the
// prototype over- and undershoots. Near Nyquist those are the only places where the two agree.
TEST(FilterDesign, ShelfMatchesItsPrototypeAtTheCharacteristicFrequencies)
{
    // At 16 kHz the undershoot lies beyond Nyquist: the match moves to Nyquist itself.
    for (double f : {6000.0, 16000.0})
        for (bool low : {true, false})
            for (double gain_db : {12.0, -12.0})
            {
                const double gain = from_db(gain_db);
                for (double q : {0.5, 3.0, 8.0})
                {
                    SCOPED_TRACE(::testing::Message() << (low ? "low" : "high") << " shelf at " << f << " Hz, "
                                                      << gain_db << " dB, Q " << q);
                    std::vector<double> matched{0.5, 1.0};
                    if (q > 0.7071)
                    {
                        const auto [lower, upper] = prototype_extremes(q, gain, low, 0.5 * fs48 / f);
                        matched = {lower, upper};
                    }
                    const auto s = make_vicanek_shelf_with_q(fs48, f, q, gain, low);
                    ASSERT_TRUE(s);
                    for (double w : matched)
                        EXPECT_NEAR(to_db(section_magnitude(*s, fs48, w * f)),
                                    analogue_db(low ? low_shelf : high_shelf, w, q, gain), 2e-3)
                            << "at " << w * f << " Hz";
                }
            }
}

// At Q 40 and 8 kHz the first solution is not realisable; the retry moves only the upper match
// towards Nyquist, so DC and the overshoot stay exact.
TEST(FilterDesign, RetriedShelfKeepsItsLowerMatch)
{
    const double f = 8000.0, q = 40.0;
    for (bool low : {true, false})
        for (double gain_db : {30.0, -30.0})
        {
            SCOPED_TRACE(::testing::Message() << (low ? "low" : "high") << " shelf, " << gain_db << " dB");
            const double gain = from_db(gain_db);
            const auto s = make_vicanek_shelf_with_q(fs48, f, q, gain, low);
            ASSERT_TRUE(s);
            const double lower = prototype_extremes(q, gain, low, 0.5 * fs48 / f).first;
            const int shape = low ? low_shelf : high_shelf;
            EXPECT_NEAR(to_db(section_magnitude(*s, fs48, lower * f)), analogue_db(shape, lower, q, gain), 2e-3);
            EXPECT_NEAR(to_db(section_magnitude(*s, fs48, 0.0)), low ? gain_db : 0.0, 2e-3);
        }
}

// Up to Q 40 and close to Nyquist every shelf finds a realisable numerator, retried or not.
TEST(FilterDesign, HighQShelvesSucceedAndKeepTheirDcLevel)
{
    for (double q : {10.0, 20.0, 40.0})
        for (double f : {8000.0, 10000.0, 20000.0, 23000.0})
            for (double gain_db : {-30.0, -12.0, 12.0, 30.0})
                for (bool low : {true, false})
                {
                    SCOPED_TRACE(::testing::Message() << (low ? "low" : "high") << " shelf " << f << " Hz, Q " << q
                                                      << ", " << gain_db << " dB");
                    const auto s = make_vicanek_shelf_with_q(fs48, f, q, from_db(gain_db), low);
                    ASSERT_TRUE(s);
                    for (float c : s->c)
                        EXPECT_TRUE(std::isfinite(c));
                    // DC is matched exactly whatever the retries did to the other two frequencies.
                    EXPECT_NEAR(to_db(section_magnitude(*s, fs48, 0.0)), low ? gain_db : 0.0, 1e-3);
                    for (double probe : log_grid(fs48))
                        EXPECT_TRUE(std::isfinite(section_magnitude(*s, fs48, probe)));
                }
}

// At 4x 48 kHz a deep low-frequency shelf's poles can round onto z = 1 in single precision: such a
// section would ring for ever, so it is reported as failed and the band keeps its coefficients.
// Whether a design rounds so is checked here on its own: the double-precision design normalised the
// way the filters normalise (times 1 / a0 in single precision), its poles found as roots.
TEST(FilterDesign, ShelvesThatRoundToInstabilityAreReportedAsFailed)
{
    const auto largest_pole = [](double a1, double a2)
    {
        const std::complex<double> disc = std::sqrt(std::complex<double>(a1 * a1 - 4.0 * a2));
        return std::max(std::abs(0.5 * (-a1 + disc)), std::abs(0.5 * (-a1 - disc)));
    };
    int failed = 0, succeeded = 0;
    for (double f : {20.0, 25.0, 40.0})
        for (double gain_db : {-30.0, -24.0, 24.0, 30.0})
            for (bool low : {true, false})
            {
                SCOPED_TRACE(::testing::Message() << (low ? "low" : "high") << " shelf " << f << " Hz, " << gain_db
                                                  << " dB");
                const auto exact = design_shelf(192000.0, f, 0.7071, from_db(gain_db), low);
                ASSERT_TRUE(exact);
                const auto& c = *exact;
                EXPECT_LT(largest_pole(c[4] / c[3], c[5] / c[3]), 1.0);
                const float a0_inverse = 1.0f / static_cast<float>(c[3]);
                const bool rounds_unstable = largest_pole(static_cast<float>(c[4]) * a0_inverse,
                                                          static_cast<float>(c[5]) * a0_inverse) >= 1.0;
                EXPECT_EQ(make_vicanek_shelf_with_q(192000.0, f, 0.7071, from_db(gain_db), low).has_value(),
                          !rounds_unstable);
                ++(rounds_unstable ? failed : succeeded);
            }
    // Both outcomes occur among these cases.
    EXPECT_GT(failed, 0);
    EXPECT_GT(succeeded, 0);
}

TEST(FilterDesign, DegenerateShelvesAreReportedAsFailed)
{
    EXPECT_FALSE(make_vicanek_shelf_with_q(fs48, 1000, 0.7071, 0.0, true));
    EXPECT_FALSE(make_vicanek_shelf_with_q(fs48, 1000, 0.7071, 0.0, false));
    EXPECT_FALSE(make_vicanek_shelf_with_q(fs48, 1000, 0.0, 2.0, true));
    EXPECT_FALSE(make_vicanek_shelf_with_q(fs48, 1000, std::nan(""), 2.0, false));
    EXPECT_FALSE(make_band_sections(low_shelf, fs48, 1000, 0.7071, 0.0));
    EXPECT_FALSE(make_band_sections(high_shelf, fs48, 1000, 0.7071, 0.0));

    // Valid in double precision, but out of single-precision range once scaled to the gain.
    for (double gain : {1e-80, 1e80})
        for (bool low : {true, false})
            EXPECT_FALSE(make_vicanek_shelf_with_q(fs48, 1000, 0.7071, gain, low)) << gain << (low ? " low" : " high");
}

// The reference for the shelf's closed-form solve: the same system by column-pivoting Householder
// QR, in extended precision so that its own rounding stays well below the tolerance (in double
// precision it strays by up to about 1e-13 times the condition number). It keeps the condition
// number of the last system it solved: that of its two matching rows scaled by phi1, as the closed
// form takes them.
struct Qr_Shelf_Solve
{
    double condition = 0.0;

    std::array<double, 3> operator()(const Shelf_System& system)
    {
        Eigen::Matrix<long double, 3, 3> m;
        Eigen::Matrix<long double, 3, 1> rhs;
        Eigen::Matrix2d scaled;
        for (int r = 0; r < 3; ++r)
        {
            for (int c = 0; c < 3; ++c)
                m(r, c) = system.rows[(size_t) r][(size_t) c];
            rhs(r) = system.rhs[(size_t) r];
            if (r > 0)
                scaled.row(r - 1) << 1.0, system.rows[(size_t) r][2] / system.rows[(size_t) r][1];
        }
        const Eigen::Vector2d singular = Eigen::JacobiSVD<Eigen::Matrix2d>(scaled).singularValues();
        condition = singular(0) / singular(1);
        const Eigen::Matrix<long double, 3, 1> b = m.colPivHouseholderQr().solve(rhs);
        return {double(b(0)), double(b(1)), double(b(2))};
    }
};

// Glides design a shelf at every sample, so its numerator is solved in closed form. Over every corner
// of the parameters it must give the QR solve's coefficients, within 1e-9 of the largest coefficient
// of the same polynomial (coefficients near 0 are differences of terms near 1, which no solve gives to
// 1e-9 of themselves) plus the rounding that the system's condition number forces on any solve in
// double precision; it exceeds 1e6 for high-Q shelves at 20 Hz and 192 kHz.
TEST(FilterDesign, ShelfSolvedInClosedFormGivesTheQrSolution)
{
    std::vector<double> gains_db{-1e-6, 1e-6, -1e-3, 1e-3};
    for (double db = -30.0; db <= 30.0; db += 2.5)
        gains_db.push_back(db);
    std::vector<double> qs;
    for (int i = 0; i <= 20; ++i)
        qs.push_back(0.025 * std::pow(1600.0, i / 20.0));

    struct Worst
    {
        double excess = 0.0;
        std::string where;
    } worst;
    for (double fs : {44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0})
    {
        std::vector<double> freqs;
        for (int i = 0; i <= 30; ++i)
            freqs.push_back(20.0 * std::pow(1000.0, i / 30.0));
        for (double near_nyquist : {0.49, 0.499, 0.4999})
            freqs.push_back(near_nyquist * fs);
        for (double f : freqs)
            for (double q : qs)
                for (double gain_db : gains_db)
                    for (bool low : {true, false})
                    {
                        Qr_Shelf_Solve qr;
                        const auto expected = design_shelf(fs, f, q, from_db(gain_db), low, std::ref(qr));
                        const auto actual = design_shelf(fs, f, q, from_db(gain_db), low);
                        const auto where = [&]
                        {
                            return (::testing::Message() << (low ? "low" : "high") << " shelf " << f << " Hz, Q " << q
                                                         << ", " << gain_db << " dB at " << fs)
                                .GetString();
                        };
                        ASSERT_EQ(actual.has_value(), expected.has_value()) << where();
                        if (!expected)
                            continue;
                        const double tolerance = 1e-9 + qr.condition * std::numeric_limits<double>::epsilon();
                        for (size_t first : {0u, 3u})
                        {
                            double scale = 0.0, difference = 0.0;
                            for (size_t i = first; i < first + 3; ++i)
                            {
                                scale = std::max(scale, std::abs((*expected)[i]));
                                difference = std::max(difference, std::abs((*actual)[i] - (*expected)[i]));
                            }
                            const double excess = difference / (tolerance * scale);
                            if (excess > worst.excess)
                                worst = {excess, where()};
                        }
                    }
    }
    EXPECT_LE(worst.excess, 1.0) << "differences reach " << worst.excess << " times the tolerance, at " << worst.where;
}

// Out of the parameters' ranges some shelves find no realisable numerator in 20 attempts; the closed
// form must give up on the same ones as the QR solve, and so must both on degenerate input.
TEST(FilterDesign, ShelvesWithoutARealisableNumeratorFailWithEitherSolve)
{
    const struct
    {
        double fs, f, q, gain;
    } cases[] = {
        {44100, 44100, 100, 0.5}, {44100, 44100, 100, 2.0}, {192000, 192000, 100, 0.5}, {192000, 192000, 100, 2.0},
        {48000, 1000, 0.7071, 0.0}, {48000, 1000, 0.0, 2.0}, {48000, 1000, std::nan(""), 2.0},
    };
    for (const auto& c : cases)
        for (bool low : {true, false})
        {
            SCOPED_TRACE(::testing::Message() << (low ? "low" : "high") << " shelf " << c.f << " Hz, Q " << c.q
                                              << ", gain " << c.gain << " at " << c.fs);
            EXPECT_FALSE(design_shelf(c.fs, c.f, c.q, c.gain, low, Qr_Shelf_Solve()));
            EXPECT_FALSE(design_shelf(c.fs, c.f, c.q, c.gain, low));
        }
}

TEST(FilterDesign, CutSectionsHaveGainQAtTheirCorner)
{
    const struct
    {
        double fs, f, q;
    } cases[] = {{44100, 20, 0.7071},
                 {48000, 1000, 0.5411961},
                 {48000, 10000, 4.0},
                 {96000, 30000, 1.3065630},
                 {192000, 50, 0.1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.fs << " Hz rate, " << c.f << " Hz, Q " << c.q);
        const Section high_pass = make_coeff(c.fs, c.f, c.q);
        const Section low_pass = make_vicanek_high_cut(c.fs, c.f, c.q);
        EXPECT_NEAR(section_magnitude(high_pass, c.fs, c.f), c.q, 1e-5 * c.q);
        EXPECT_NEAR(section_magnitude(low_pass, c.fs, c.f), c.q, 1e-5 * c.q);
        // Poles this close to z = 1 move by a rounding step of the single-precision coefficients.
        EXPECT_NEAR(section_magnitude(low_pass, c.fs, 0.0), 1.0, 0.02);
        EXPECT_EQ(section_magnitude(high_pass, c.fs, 0.0), 0.0);
        EXPECT_EQ(low_pass.c[2], 0.0f);
    }
}

TEST(FilterDesign, TwentyFourDbCutsSplitTheirQ)
{
    EXPECT_NEAR(first_section_q(0.70710678), 1.3065630, 1e-5);
    for (double q : {0.025, 0.3, 3.0, 40.0})
        EXPECT_NEAR(first_section_q(q) / q, 1.3065630 / 0.7071068, 1e-5) << "Q " << q;

    const int section_counts[] = {2, 1, 1, 1, 1, 1, 2};
    for (int shape = low_cut_24; shape <= high_cut_24; ++shape)
        EXPECT_EQ(band(shape, 1000, 0.7071, 6).count, section_counts[shape]) << "shape " << shape;
}

TEST(FilterDesign, BandPassHasUnityGainAtItsCentre)
{
    for (double f : {30.0, 1000.0, 12000.0})
        for (double q : {0.3, 0.7071, 8.0})
        {
            SCOPED_TRACE(::testing::Message() << f << " Hz, Q " << q);
            const Section s = make_band_pass(fs48, f, q);
            EXPECT_NEAR(to_db(section_magnitude(s, fs48, f)), 0.0, 1e-4);
            if (f <= 1000.0)
            {
                for (double w : {0.5, 2.0})
                    EXPECT_NEAR(to_db(section_magnitude(s, fs48, w * f)), 10.0 * std::log10(band_pass_sq(w, q)),
                                level_tolerance_db);
            }
        }
}

TEST(FilterDesign, ListenFiltersIsolateWhatTheBandShapes)
{
    const struct
    {
        int shape;
        double fs, f, q;
        int count;
        double edge, probe_per_edge, expected_db;
    } cases[] = {
        // The fourth-order Butterworth complement of a 24 dB cut.
        {low_cut_24, 48000, 1000, 0.7071, 2, 1000, 1.0, -3.01},
        {low_cut_24, 48000, 1000, 0.7071, 2, 1000, 2.0, -24.10},
        {high_cut_24, 48000, 1000, 0.7071, 2, 1000, 1.0, -3.01},
        {high_cut_24, 48000, 1000, 0.7071, 2, 1000, 0.5, -24.10},
        // Shelves: a Butterworth pair at the shelf's edge, h octaves beyond f.
        {low_shelf, 48000, 1000, 0.7071, 2, 1928.236, 1.0, -3.01},
        {low_shelf, 48000, 1000, 0.7071, 2, 1928.236, 2.0, -24.10},
        {low_shelf, 48000, 1000, 2.0, 2, 1279.872, 1.0, -3.01},
        {high_shelf, 48000, 1000, 0.7071, 2, 518.609, 1.0, -3.01},
        {high_shelf, 48000, 1000, 0.7071, 2, 518.609, 0.5, -24.10},
        {high_shelf, 48000, 1000, 2.0, 2, 781.328, 1.0, -3.01},
        // Edges out of range: left unfiltered.
        {low_shelf, 44100, 15000, 0.1, 2, 37380.11, 0.1, 0.0},
        {low_shelf, 44100, 15000, 0.1, 2, 37380.11, 0.5, 0.0},
        {high_shelf, 48000, 15, 0.7071, 2, 7.7645, 0.5, 0.0},
        {high_shelf, 48000, 15, 0.7071, 2, 7.7645, 10.0, 0.0},
        {high_shelf, 48000, 15, 0.7071, 2, 7.7645, 1000.0, 0.0},
        {peak, 48000, 1000, 4.0, 1, 1000, 1.0, 0.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "shape " << c.shape << ", " << c.f << " Hz, Q " << c.q << ", rate " << c.fs
                                          << ", probe " << c.probe_per_edge << " x edge");
        const Listen_Filter listen = make_listen_filter(c.shape, c.fs, c.f, c.q);
        EXPECT_EQ(listen.sections.count, c.count);
        EXPECT_NEAR(listen.edge_frequency, c.edge, 1e-4 * c.edge);
        EXPECT_NEAR(band_magnitude_db(listen.sections, c.fs, c.probe_per_edge * c.edge), c.expected_db,
                    level_tolerance_db);
    }

    // The 12 dB cuts are heard through one second-order section of Q 0.71, whatever the band's Q.
    for (int shape : {low_cut_12, high_cut_12})
    {
        const Listen_Filter listen = make_listen_filter(shape, fs48, 1000, 3.0);
        EXPECT_EQ(listen.sections.count, 1);
        EXPECT_NEAR(band_magnitude(listen.sections, fs48, 1000), 0.71, 1e-4) << "shape " << shape;
        // ...passing what the cut removes.
        EXPECT_NEAR(band_magnitude(listen.sections, fs48, shape == low_cut_12 ? 100 : 10000), 1.0, 0.01)
            << "shape " << shape;
    }
}

// Poles inside the unit circle, zeros inside or on it: a shelf turns its zeros into poles when
// numerator and denominator change places, so both must hold for every design.
TEST(FilterDesign, SectionsAreStableAndMinimumPhase)
{
    const auto largest_root = [](float x0, float x1, float x2)
    {
        const std::complex<double> disc = std::sqrt(std::complex<double>(double(x1) * x1 - 4.0 * double(x0) * x2));
        return std::max(std::abs((-double(x1) + disc) / (2.0 * x0)), std::abs((-double(x1) - disc) / (2.0 * x0)));
    };
    std::vector<Section> sections;
    for (double f : {30.0, 1000.0, 15000.0})
        for (double q : {0.1, 0.7071, 6.0})
        {
            sections.push_back(make_coeff(fs48, f, q));
            sections.push_back(make_vicanek_high_cut(fs48, f, q));
            sections.push_back(make_band_pass(fs48, f, q));
            for (double gain_db : {-24.0, 9.0})
            {
                sections.push_back(make_peak(fs48, f, q, from_db(gain_db)));
                for (bool low : {true, false})
                    if (const auto shelf = make_vicanek_shelf_with_q(fs48, f, q, from_db(gain_db), low))
                        sections.push_back(*shelf);
            }
        }
    for (const Section& s : sections)
    {
        const auto& c = s.c;
        SCOPED_TRACE(::testing::Message()
                     << c[0] << " " << c[1] << " " << c[2] << " / " << c[3] << " " << c[4] << " " << c[5]);
        EXPECT_LT(largest_root(c[3], c[4], c[5]), 1.0);
        EXPECT_LE(largest_root(c[0], c[1], c[2]), 1.0 + 1e-3);
    }
}

TEST(FilterDesign, MagnitudeAgreesWithDirectEvaluation)
{
    const Section sections[] = {
        make_peak(fs48, 1000, 0.7, from_db(6)),
        make_vicanek_shelf_with_q(fs48, 300, 2.0, from_db(-9), true).value(), // numerator and denominator swapped
        make_vicanek_shelf_with_q(fs48, 5000, 0.7071, from_db(12), false).value(),
        make_coeff(fs48, 80, 0.7071),
        make_vicanek_high_cut(fs48, 9000, 5.0),
        make_band_pass(fs48, 2000, 1.5),
    };
    for (const Section& s : sections)
        for (double freq : {0.0, 20.0, 299.0, 1000.0, 12345.0, 24000.0})
        {
            const double direct = std::abs(response(s, fs48, freq));
            EXPECT_NEAR(section_magnitude(s, fs48, freq), direct, 1e-9 * std::max(1.0, direct)) << freq << " Hz";
        }

    const Band_Sections cut = band(low_cut_24, 500, 0.7071, 0);
    for (double freq : {100.0, 500.0, 7000.0})
        EXPECT_NEAR(band_magnitude(cut, fs48, freq),
                    std::abs(response(cut.section[0], fs48, freq) * response(cut.section[1], fs48, freq)), 1e-9)
            << freq << " Hz";
    EXPECT_EQ(band_magnitude_db(cut, fs48, 0.0), -100.0);
}

// Glides design many points at once, side by side; every point must get exactly the coefficients a
// design of that point alone gives, whatever its place in a batch. Seven points leave a partial
// batch; the low Q and gain give over-damped poles, the last point sits just below Nyquist, and at
// 48 kHz the Q 40 shelves at 8 kHz need a second attempt, which the batch hands to the single-point
// form while the rest of its batch goes on side by side.
TEST(FilterDesign, ManyPointsAtOnceGiveTheSinglePointDesigns)
{
    const std::vector<Design_Point> points{{20.0, 0.71, from_db(12)},   {100.0, 0.025, from_db(-30)},
                                           {8000.0, 40.0, from_db(30)}, {3150.0, 0.3, from_db(-6)},
                                           {1000.0, 2.0, from_db(0)},   {15000.0, 0.71, from_db(3)},
                                           {23990.0, 5.0, from_db(-12)}};
    for (int shape = low_cut_24; shape <= high_cut_24; ++shape)
        for (const double fs : {fs48, 4.0 * 44100.0})
        {
            std::vector<std::optional<Band_Sections>> many(points.size());
            make_band_sections(shape, fs, points, many);
            for (size_t i = 0; i < points.size(); ++i)
            {
                const auto alone = make_band_sections(shape, fs, points[i].freq, points[i].q, points[i].gain);
                ASSERT_EQ(many[i].has_value(), alone.has_value()) << shape << " point " << i;
                if (!alone)
                    continue;
                ASSERT_EQ(many[i]->count, alone->count);
                for (int s = 0; s < alone->count; ++s)
                    EXPECT_EQ(many[i]->section[(size_t) s].c, alone->section[(size_t) s].c)
                        << "shape " << shape << " point " << i << " section " << s << " at " << fs;
            }
        }
}

namespace
{
// |H| of normalised coefficients b0 b1 b2 a1 a2 at f, straight from the complex transfer function.
double response(const std::array<double, 5>& k, double fs, double f)
{
    const std::complex<double> z = std::polar(1.0, -2.0 * std::numbers::pi * f / fs);
    return std::abs((k[0] + k[1] * z + k[2] * z * z) / (1.0 + k[3] * z + k[4] * z * z));
}

// The largest move rounding makes, on a dense logarithmic sweep from 1 Hz to Nyquist, where the
// design is above -60 dB.
double dense_rounding_error_db(const Section& s, double fs)
{
    const float inverse = 1.0f / s.c[3];
    const std::array<double, 5> rounded{s.c[0] * inverse, s.c[1] * inverse, s.c[2] * inverse, s.c[4] * inverse,
                                        s.c[5] * inverse};
    const auto& p = s.precise;
    const std::array<double, 5> exact{p[0] / p[3], p[1] / p[3], p[2] / p[3], p[4] / p[3], p[5] / p[3]};
    double worst = 0.0;
    for (int i = 0; i <= 1000; ++i)
    {
        const double f = std::pow(0.5 * fs, i / 1000.0);
        const double design = to_db(response(exact, fs, f));
        if (design > -60.0)
            worst = std::max(worst, std::abs(to_db(response(rounded, fs, f)) - design));
    }
    return worst;
}
} // namespace

// Which sections go to double precision: those that rounding moves by more than 0.1 dB on a dense
// sweep, and none it leaves within 0.05 dB; low sections at high rates among them, ordinary ones not.
TEST(FilterDesign, RoundingErrorFindsTheSectionsSinglePrecisionMoves)
{
    int flagged = 0, total = 0;
    for (const double fs : {44100.0, 192000.0})
        for (int shape = low_cut_24; shape <= high_cut_24; ++shape)
            for (const double f : {10.0, 20.0, 50.0, 300.0, 5000.0, 20000.0})
                for (const double q : {0.1, 0.7, 10.0})
                    for (const double gain_db : {-30.0, -6.0, 6.0, 30.0})
                    {
                        const auto band = make_band_sections(shape, fs, f, q, from_db(gain_db));
                        if (!band)
                            continue;
                        for (const Section& s : *band)
                        {
                            SCOPED_TRACE(std::to_string(fs) + " Hz, shape " + std::to_string(shape) + " at "
                                         + std::to_string(f) + " Hz, Q " + std::to_string(q) + ", "
                                         + std::to_string(gain_db) + " dB");
                            const double dense = dense_rounding_error_db(s, fs);
                            const bool over = rounding_error_db(s, fs) > single_precision_tolerance_db;
                            if (dense > 0.12)
                            {
                                EXPECT_TRUE(over) << dense;
                            }
                            if (dense < 0.05)
                            {
                                EXPECT_FALSE(over) << dense;
                            }
                            flagged += over;
                            ++total;
                        }
                    }
    // Both kinds occur in the sweep.
    EXPECT_GT(flagged, 0);
    EXPECT_LT(flagged, total / 2);
    const auto ordinary = make_band_sections(peak, fs48, 1000.0, 1.0, from_db(6.0));
    EXPECT_LT(rounding_error_db(ordinary->section[0], fs48), 0.01);
    const auto low_shelf_192 = make_band_sections(low_shelf, 192000.0, 20.0, 0.7, from_db(30.0));
    EXPECT_GT(rounding_error_db(low_shelf_192->section[0], 192000.0), 0.5);
}
