#include "dsp/Design_Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace
{
constexpr double pi = std::numbers::pi;
constexpr double eps = std::numeric_limits<double>::epsilon();
constexpr auto float_results = Design_Math::Precision::for_float;

struct Accuracy_Case
{
    std::string name;
    double (*ours)(double);
    double (*reference)(double);
    double from, to;
    // Allowed |ours - reference| / max(|reference|, floor): a relative bound where floor is small,
    // an absolute one where the function crosses zero.
    double tolerance, floor;
};

// Each function against the library over its domain, densely sampled, ends included.
TEST(DesignMath, AgreesWithTheLibraryOverItsDomain)
{
    const Accuracy_Case cases[] = {
        {"sine to pi/2", Design_Math::sine, [](double x) { return std::sin(x); }, -0.5 * pi, 0.5 * pi, 4 * eps, 0.0},
        {"sine to pi", Design_Math::sine, [](double x) { return std::sin(x); }, 0.5 * pi, pi, 1e-9, 1.0},
        {"cosine to pi", Design_Math::cosine, [](double x) { return std::cos(x); }, -pi, pi, 16 * eps, 1.0},
        {"cosine to 2 pi", Design_Math::cosine, [](double x) { return std::cos(x); }, pi, 2.0 * pi, 1e-9, 1.0},
        {"exp, the poles' decays", Design_Math::exp, [](double x) { return std::exp(x); }, -70.0, 0.0, 4 * eps, 0.0},
        {"exp, whole domain", Design_Math::exp, [](double x) { return std::exp(x); }, -700.0, 700.0, 4 * eps, 0.0},
        {"log, quiet levels", Design_Math::log, [](double x) { return std::log(x); }, 1e-5, 0.9, 4 * eps, 0.0},
        {"log around 1", Design_Math::log, [](double x) { return std::log(x); }, 0.9, 16.0, 4 * eps, 1.0},
        {"exp for float, gains", Design_Math::exp<float_results>, [](double x) { return std::exp(x); }, -40.0, 0.0, 1e-10, 0.0},
        {"log for float, levels", Design_Math::log<float_results>, [](double x) { return std::log(x); }, 1e-5, 1e4, 1e-10, 1.0},
    };
    constexpr int points = 200000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        double worst = 0.0, worst_x = c.from;
        for (int i = 0; i <= points; ++i)
        {
            const double x = c.from + (c.to - c.from) * i / points;
            const double reference = c.reference(x);
            const double error = std::abs(c.ours(x) - reference) / std::max(std::abs(reference), c.floor);
            if (error > worst)
            {
                worst = error;
                worst_x = x;
            }
        }
        EXPECT_LE(worst, c.tolerance) << "at x = " << worst_x;
    }
}

// The tiny arguments of low frequencies at high rates: relative accuracy must hold where the
// values themselves are tiny, and cosine must keep 1 - cos x; the logarithm across the whole
// range of exponents.
TEST(DesignMath, KeepsPrecisionAtTinyArguments)
{
    for (const double x : {1e-300, 1e-12, 6.5e-4, 1e-3})
    {
        SCOPED_TRACE(x);
        EXPECT_NEAR(Design_Math::sine(x) / std::sin(x), 1.0, 2 * eps);
        EXPECT_NEAR(1.0 - Design_Math::cosine(x), 1.0 - std::cos(x), 2 * eps);
        EXPECT_NEAR(Design_Math::exp(-x) / std::exp(-x), 1.0, 2 * eps);
    }
    for (const double x : {1e-300, 1e-30, 3.0e-5, 1e30, 1e300})
        EXPECT_NEAR(Design_Math::log(x) / std::log(x), 1.0, 2 * eps) << x;
    EXPECT_EQ(Design_Math::log(1.0), 0.0);
    EXPECT_EQ(Design_Math::exp(0.0), 1.0);
    EXPECT_EQ(Design_Math::sine(0.0), 0.0);
}
} // namespace
