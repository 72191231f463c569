#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

// Sine, cosine, exponential and logarithm in double precision to a few ulp, as plain arithmetic
// without branches or library calls, so that loops over many values compile to vector
// instructions: a glide designs every band at every sample, and the compressor converts every
// sample to dB and back. The library's calls were a fifth of the glide's work.
namespace Design_Math
{
// How far a result is good for: double precision to a few ulp, or a value to be stored in single
// precision (relative error below 1e-10), for a shorter series.
enum class Precision
{
    full,
    for_float
};

namespace Detail
{
// Taylor coefficients (-1)^k / (2k + 1)! for k = 0 .. N - 1.
template <std::size_t N> constexpr std::array<double, N> sine_terms()
{
    std::array<double, N> c{};
    double factorial = 1.0;
    for (std::size_t k = 0; k < N; ++k)
    {
        if (k > 0)
            factorial *= static_cast<double>((2 * k) * (2 * k + 1));
        c[k] = (k % 2 == 0 ? 1.0 : -1.0) / factorial;
    }
    return c;
}

// Taylor coefficients 1 / k! for k = 0 .. N - 1.
template <std::size_t N> constexpr std::array<double, N> exp_terms()
{
    std::array<double, N> c{};
    double factorial = 1.0;
    for (std::size_t k = 0; k < N; ++k)
    {
        if (k > 0)
            factorial *= static_cast<double>(k);
        c[k] = 1.0 / factorial;
    }
    return c;
}

// Up to x^19 the remainder stays below 3e-16 for |x| <= pi/2, and 6e-10 at pi.
inline constexpr auto sine_series = sine_terms<10>();
// Up to r^13 the remainder stays below 1e-17 for |r| <= ln(2)/2.
inline constexpr auto exp_series = exp_terms<14>();

// 1 / (2k + 1) for k = 0 .. N - 1: ln((1 + s)/(1 - s)) = 2 s (1 + s^2/3 + s^4/5 + ...).
template <std::size_t N> constexpr std::array<double, N> atanh_terms()
{
    std::array<double, N> c{};
    for (std::size_t k = 0; k < N; ++k)
        c[k] = 1.0 / static_cast<double>(2 * k + 1);
    return c;
}
// Up to s^18 the remainder stays below 3e-17 for |s| <= 0.1716 (mantissas folded around 1).
inline constexpr auto log_series = atanh_terms<10>();

// Shorter series for results that end in single precision, well under its rounding: up to r^9
// the exponential's remainder stays below 1e-11, and up to s^10 the logarithm's below 5e-11.
inline constexpr auto exp_series_for_float = exp_terms<10>();
inline constexpr auto log_series_for_float = atanh_terms<6>();

template <Precision P> constexpr const auto& exp_series_of()
{
    if constexpr (P == Precision::full)
        return exp_series;
    else
        return exp_series_for_float;
}
template <Precision P> constexpr const auto& log_series_of()
{
    if constexpr (P == Precision::full)
        return log_series;
    else
        return log_series_for_float;
}

inline constexpr double log2_e = 1.4426950408889634;
// ln 2 in two parts: k * ln2_hi is exact for every k the clamp allows.
inline constexpr double ln2_hi = 6.93147180369123816490e-01;
inline constexpr double ln2_lo = 1.90821492927058770002e-10;
// Adding 1.5 * 2^52 rounds to an integer held in the low bits of the sum.
inline constexpr double round_magic = 6755399441055744.0;
inline constexpr double exp_limit = 700.0;
inline constexpr double sqrt_2 = 1.4142135623730951;
inline constexpr std::uint64_t mantissa_bits = 0x000fffffffffffffu;
inline constexpr std::uint64_t one_bits = 0x3ff0000000000000u;
// 2^52: an integer below it put in the low bits of 2^52 makes 2^52 plus that integer.
inline constexpr std::uint64_t two_52_bits = 0x4330000000000000u;
inline constexpr double two_52 = 4503599627370496.0;
inline constexpr double exponent_bias = 1023.0;

// c0 + c1 x + c2 x^2 + ..., as two interleaved Horner chains in x^2 (even and odd terms): half the
// dependent steps of one chain, which is what bounds the time here.
template <std::size_t N> double polynomial(const std::array<double, N>& c, double x)
{
    static_assert(N % 2 == 0);
    const double x2 = x * x;
    double even = c[N - 2], odd = c[N - 1];
    for (std::size_t k = N - 2; k >= 2; k -= 2)
    {
        even = even * x2 + c[k - 2];
        odd = odd * x2 + c[k - 1];
    }
    return even + odd * x;
}
} // namespace Detail

// sin x for |x| <= pi: within a few ulp up to pi/2, within 1e-9 absolute beyond.
inline double sine(double x) { return x * Detail::polynomial(Detail::sine_series, x * x); }

// cos x for |x| <= 2 pi: within 4e-15 absolute up to pi (1 - cos x within a few ulp near 0), within 1e-9
// beyond.
inline double cosine(double x)
{
    const double s = sine(0.5 * x);
    return 1.0 - 2.0 * s * s;
}

// e^x for |x| <= 700 (clamped there), within a few ulp.
template <Precision P = Precision::full> [[gnu::always_inline]] inline double exp(double x)
{
    using namespace Detail;
    x = std::clamp(x, -exp_limit, exp_limit);
    const double shifted = x * log2_e + round_magic;
    const double k = shifted - round_magic;
    const double r = (x - k * ln2_hi) - k * ln2_lo;
    // The low bits of `shifted` hold k; moved into the exponent field they make 2^k.
    const auto scale = std::bit_cast<double>((std::bit_cast<std::uint64_t>(shifted) + 1023u) << 52);
    return polynomial(exp_series_of<P>(), r) * scale;
}

// ln x for positive normal x, within a few ulp. 0 and subnormals give about -709, below any level
// that matters here, rather than -infinity.
template <Precision P = Precision::full> [[gnu::always_inline]] inline double log(double x)
{
    using namespace Detail;
    // x = m 2^k with m in [1, 2), folded into [sqrt(1/2), sqrt(2)) so that the series is short.
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const double m = std::bit_cast<double>((bits & mantissa_bits) | one_bits);
    const double exponent = std::bit_cast<double>((bits >> 52) | two_52_bits) - two_52 - exponent_bias;
    const bool fold = m > sqrt_2;
    const double f = fold ? 0.5 * m : m;
    const double k = fold ? exponent + 1.0 : exponent;
    const double s = (f - 1.0) / (f + 1.0);
    return k * ln2_hi + (2.0 * s * polynomial(log_series_of<P>(), s * s) + k * ln2_lo);
}
} // namespace Design_Math
