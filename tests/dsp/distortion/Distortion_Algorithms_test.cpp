#include "dsp/distortion/Channel9.h"
#include "dsp/distortion/Distortion_Common.h"
#include "dsp/distortion/ToTape8.h"
#include "dsp/distortion/Tube2.h"
#include "support/Allocation_Counter.h"
#include "support/Realtime_Context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr std::uint32_t left_seed = 0x2545f491u;
constexpr std::uint32_t right_seed = 0x9e3779b9u;

struct Stereo
{
    std::vector<float> left, right;
    const std::vector<float>& channel(std::size_t ch) const { return ch == 0 ? left : right; }
};

Stereo make_stereo(int length, const std::function<float(int)>& left, const std::function<float(int)>& right)
{
    Stereo s;
    for (int n = 0; n < length; ++n)
    {
        s.left.push_back(left(n));
        s.right.push_back(right(n));
    }
    return s;
}

// A low and a high partial, so both the saturation and the slew-dependent stages have work.
Stereo program(int length, double rate, double level)
{
    const auto partials = [rate, level](double low, double high, double offset) {
        return [=](int n) {
            const double t = n / rate;
            return static_cast<float>(level * (0.6 * std::sin(2.0 * pi * low * t + offset)
                                               + 0.3 * std::sin(2.0 * pi * high * t + 0.3)));
        };
    };
    return make_stereo(length, partials(220.0, 3100.0, 0.1), partials(330.0, 4700.0, 1.1));
}

// +-level at the Nyquist frequency.
Stereo nyquist(int length, float level)
{
    const auto alternate = [level](int n) { return n % 2 == 0 ? level : -level; };
    return make_stereo(length, alternate, alternate);
}

template <class Algorithm> void prepare(Algorithm& a, double rate)
{
    a.sample_rate = rate;
    a.overall_scale = rate / 44100.0;
    a.reset();
    a.set_seeds(left_seed, right_seed);
}

template <class Algorithm> Stereo process(Algorithm& a, Stereo signal, std::size_t block_size = 100)
{
    const std::size_t length = signal.left.size();
    for (std::size_t start = 0; start < length; start += block_size)
    {
        float* channels[] = {signal.left.data() + start, signal.right.data() + start};
        juce::dsp::AudioBlock<float> block(channels, 2, std::min(block_size, length - start));
        a.processReplacing(block);
    }
    return signal;
}

// The generator step and input guard, written out again for the references below.
std::uint32_t next_state(std::uint32_t g)
{
    g ^= g << 13;
    g ^= g >> 17;
    g ^= g << 5;
    return g;
}

double guarded(float x, std::uint32_t g)
{
    return std::abs(x) < 1.18e-23 ? g * 1.18e-17 : static_cast<double>(x);
}

// How far a stored sample may sit from the exact value y. The dither adds at most
// 2^31 x 5.5e-36 x 2^(e + 62) = 0.914 x 2^(e - 24), just under one float step at y's exponent e
// (taken from y rounded to float, as the dither does); rounding to float adds half a step,
// 2^(e - 25). The references compute in double in their own order of operations (their filters in
// other forms), which moves results by a few double ulp: 1e-12 covers that and stays far below the
// dither at the levels used here.
double allowed_error(double y)
{
    int e = 0;
    std::frexp(static_cast<float>(y), &e);
    return 2147483648.0 * 5.5e-36 * std::ldexp(1.0, e + 62) + std::ldexp(1.0, e - 25) + 1e-12;
}

void expect_matches(const Stereo& out, const std::array<std::vector<double>, 2>& expected)
{
    for (std::size_t ch = 0; ch < 2; ++ch)
    {
        const auto& got = out.channel(ch);
        ASSERT_EQ(got.size(), expected[ch].size());
        for (std::size_t n = 0; n < got.size(); ++n)
            ASSERT_NEAR(got[n], expected[ch][n], allowed_error(expected[ch][n])) << "channel " << ch << " sample " << n;
    }
}

double peak(const std::vector<float>& v, std::size_t from = 0)
{
    double m = 0.0;
    for (std::size_t n = from; n < v.size(); ++n)
        m = std::max(m, static_cast<double>(std::abs(v[n])));
    return m;
}

double trough(const std::vector<float>& v, std::size_t from)
{
    double m = HUGE_VAL;
    for (std::size_t n = from; n < v.size(); ++n)
        m = std::min(m, static_cast<double>(std::abs(v[n])));
    return m;
}

// ---- Channel9 reference ----

// Lowpass in direct form I, as designed per block; results below 1.18e-37 flush to 0.
struct Reference_Lowpass
{
    double a0, a1, a2, b1, b2;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    Reference_Lowpass(double f, double q)
    {
        const double k = std::tan(pi * f);
        const double norm = 1.0 / (1.0 + k / q + k * k);
        a0 = k * k * norm;
        a1 = 2.0 * a0;
        a2 = a0;
        b1 = 2.0 * (k * k - 1.0) * norm;
        b2 = (1.0 - k / q + k * k) * norm;
    }
    double operator()(double x)
    {
        double y = a0 * x + a1 * x1 + a2 * x2 - b1 * y1 - b2 * y2;
        if (std::abs(y) < 1.18e-37)
            y = 0.0;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

struct Channel9_Case
{
    float select, drive;
    double threshold, cutoff, rate, level;
};

// One channel at a time: the channels share nothing but the loop.
std::vector<double> channel9_reference(const std::vector<float>& in, std::uint32_t g, const Channel9_Case& c)
{
    const double f = c.cutoff / c.rate;
    const bool filtered = f < 0.49999;
    Reference_Lowpass first(f, 1.618033988749895), second(f, 0.6180339887498949);
    const double density = 2.0 * c.drive;
    const double d = std::min(1.0, density);
    const double p = std::max(0.0, density - 1.0);
    double h0 = 0.0, h1 = 0.0, h2 = 0.0;
    std::vector<double> out;
    for (float sample : in)
    {
        double x = guarded(sample, g);
        if (filtered)
            x = first(x);
        const double clipped = std::clamp(x, -1.0, 1.0);
        const double sine = std::sin(clipped * 1.57079633);
        const double q = clipped * 1.2533141373155;
        const double spiral = q == 0.0 ? 0.0 : std::sin(q * std::abs(q)) / std::abs(q);
        double y = d >= 1.0 ? spiral : x * (1.0 - d) + spiral * d;
        if (p > 0.0)
            y = y * (1.0 - p) + sine * p;
        const double slew = (y - h0) + 0.381966011250105 * (h1 - h2) - 0.6180339887498949 * (h0 - h1);
        const double z = slew > c.threshold ? h0 + c.threshold : (-slew > c.threshold ? h0 - c.threshold : y);
        h2 = h1;
        h1 = h0;
        h0 = 0.381966011250105 * y + 0.6180339887498949 * z;
        out.push_back(filtered ? second(z) : z);
        g = next_state(g);
    }
    return out;
}

// ---- Tube2 reference ----

struct Tube2_Case
{
    float b;
    int power;
    double rate, level;
};

std::vector<double> tube2_reference(const std::vector<float>& in, std::uint32_t g, const Tube2_Case& c)
{
    const bool averaging = c.rate / 44100.0 > 1.9;
    const int p = c.power;
    double previous_in = 0.0, previous_shaped = 0.0, previous_out = 0.0;
    std::vector<double> out;
    for (float sample : in)
    {
        double x = guarded(sample, g);
        if (averaging)
        {
            const double now = x;
            x = (x + previous_in) / 2.0;
            previous_in = now;
        }
        x = std::clamp(x, -1.0, 1.0);
        double w = x / p;
        const double sharpen = w < 0.0 ? 1.0 + std::sqrt(-w) : 1.0 - std::sqrt(w);
        w = w - w * std::abs(w) * sharpen * 0.25;
        x = w * p;
        double power = 1.0;
        for (int i = 0; i < p; ++i)
            power *= x;
        // x^(P + 1), or |x| x^P where P is odd.
        power *= p % 2 != 0 ? std::abs(x) : x;
        x = (x - power / (p + 1)) * (1.0 + 1.0 / p);
        if (averaging)
        {
            const double now = x;
            x = (x + previous_shaped) / 2.0;
            previous_shaped = now;
        }
        const double slew = previous_out - x;
        double v = averaging ? (x + previous_out) / 2.0 : x;
        previous_out = x;
        const double k = slew > 0.0 ? 1.0 + 0.5 * std::sqrt(slew) : 1.0 - 0.5 * std::sqrt(-slew);
        v = v - std::abs(v) * v * k / (p + 1);
        out.push_back(std::clamp(v, -0.52, 0.52) * 1.923076923076923);
        g = next_state(g);
    }
    return out;
}

// ---- ToTape8 reference ----

struct Tape_Settings
{
    double depth, speed;
    bool biased;
    double bias, underbias, tone, high_pass, gain_in, mix, bump_ratio;
};

// p[k] is parameter k (p[0] unused), as the float the algorithm is given.
Tape_Settings tape_settings(const std::array<float, 8>& parameters, double rate)
{
    std::array<double, 8> p{};
    std::copy(parameters.begin(), parameters.end(), p.begin());
    const double os = rate / 44100.0;
    Tape_Settings s{};
    s.depth = std::min(498.0, std::pow(p[3], 6) * os * 50.0);
    s.speed = p[4] * p[4] * p[4] * 0.02 / os;
    s.bias = 2.0 * p[5] - 1.0;
    s.biased = std::abs(s.bias) > 0.001;
    s.underbias = s.bias <= 0.0 ? std::pow(s.bias, 4) * 0.25 / os : 0.0;
    // The one-pole's coefficient stops at 1, where it would otherwise diverge at low rates.
    s.tone = std::min(1.0, (p[2] * 0.618 + 0.382) / os);
    s.high_pass = std::sin(p[6] * pi) * 0.008 / os;
    s.gain_in = p[6] * 0.1 / os;
    s.mix = 0.5 * p[6];
    s.bump_ratio = (25.0 + 175.0 * p[7] * p[7]) / rate;
    return s;
}

// Band-pass in direct form I: (a0 - a0 z^-2) / (1 + b1 z^-1 + b2 z^-2).
struct Reference_Band_Pass
{
    double a0, b1, b2;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    explicit Reference_Band_Pass(double f)
    {
        const double k = std::tan(pi * f);
        const double q = 0.6180339887498949;
        const double norm = 1.0 / (1.0 + k / q + k * k);
        a0 = k / q * norm;
        b1 = 2.0 * (k * k - 1.0) * norm;
        b2 = (1.0 - k / q + k * k) * norm;
    }
    double operator()(double x)
    {
        const double y = a0 * x - a0 * x2 - b1 * y1 - b2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// The delay line is read as the input history: the tap m samples back is the input written m
// samples ago (0 before the reset), so no ring index appears here.
std::array<std::vector<double>, 2> tape_reference(const Stereo& in, const Tape_Settings& s, double rate)
{
    const double os = rate / 44100.0;
    std::array<std::uint32_t, 2> g{left_seed, right_seed};
    std::array<std::vector<double>, 2> history, out;
    std::array<double, 2> phase{pi, pi}, flutter_rate{0.5, 0.5};
    std::array<std::array<double, 2>, 9> stage{};
    std::array<double, 2> low{}, high_pass{}, bump{};
    std::array<Reference_Band_Pass, 2> bump_a{Reference_Band_Pass(s.bump_ratio), Reference_Band_Pass(s.bump_ratio)};
    std::array<Reference_Band_Pass, 2> bump_b{Reference_Band_Pass(0.9375 * s.bump_ratio),
                                              Reference_Band_Pass(0.9375 * s.bump_ratio)};
    const double base = (s.bias < 0.0 ? 1.0 : std::pow(1.0 - s.bias, 3)) / os;

    for (std::size_t n = 0; n < in.left.size(); ++n)
    {
        std::array<double, 2> x{guarded(in.left[n], g[0]), guarded(in.right[n], g[1])};
        for (std::size_t ch = 0; ch < 2; ++ch)
            history[ch].push_back(x[ch]);
        for (std::size_t ch = 0; ch < 2; ++ch)
        {
            const std::size_t other = 1 - ch;
            const double swing = std::sin(phase[ch]);
            phase[ch] += flutter_rate[ch] * s.speed;
            if (phase[ch] > 2.0 * pi)
            {
                phase[ch] -= 2.0 * pi;
                const double before = 0.24 + 0.74 * (g[ch] / 4294967295.0);
                g[ch] = next_state(g[ch]);
                const double after = 0.24 + 0.74 * (g[ch] / 4294967295.0);
                const double heading = std::sin(phase[other] + flutter_rate[other]);
                flutter_rate[ch] = std::abs(before - heading) < std::abs(after - heading) ? before : after;
            }
            const double o = s.depth + s.depth * swing;
            const auto back = static_cast<std::size_t>(std::floor(o));
            const double frac = o - std::floor(o);
            const auto tap = [&](std::size_t m) { return m <= n ? history[ch][n - m] : 0.0; };
            x[ch] = (1.0 - frac) * tap(back) + frac * tap(back + 1);
        }
        for (std::size_t ch = 0; ch < 2; ++ch)
        {
            double v = x[ch];
            if (s.biased)
            {
                for (std::size_t i = 0; i < 9; ++i)
                {
                    const double t = base * std::pow(1.618033988749895, 8.0 - static_cast<double>(i));
                    const double previous = stage[i][ch];
                    if (s.underbias > 0.0)
                    {
                        const double r = previous / 0.975;
                        const double m = std::abs(v - r) / s.underbias;
                        if (m < 1.0)
                            v = m * v + (1.0 - m) * r;
                    }
                    v = std::clamp(v, previous - t, previous + t);
                    stage[i][ch] = 0.975 * v;
                }
            }
            low[ch] = low[ch] * (1.0 - s.tone) + s.tone * v;
            double lows = low[ch];
            if (s.high_pass > 0.0)
            {
                high_pass[ch] = high_pass[ch] * (1.0 - s.high_pass) + s.high_pass * low[ch];
                lows = low[ch] - high_pass[ch];
            }
            const double highs = v - low[ch];
            const double sl = std::sin(std::clamp(lows, -1.57079633, 1.57079633));
            const double soft = std::cos(std::min(std::abs(highs) * 1.57079633, 1.57079633));
            double bumped = 0.0;
            if (s.mix > 0.0)
            {
                bump[ch] += sl * s.gain_in;
                bump[ch] -= std::pow(bump[ch], 3) * 0.0618 / std::sqrt(os);
                bumped = bump_b[ch](bump_a[ch](bump[ch]));
            }
            const double sign = highs > 0.0 ? 1.0 : (highs < 0.0 ? -1.0 : 0.0);
            out[ch].push_back(highs - sign * (1.0 - soft) + sl + bumped * s.mix);
            g[ch] = next_state(g[ch]);
        }
    }
    return out;
}

void set_tape(ToTape8& tape, const std::array<float, 8>& p)
{
    for (int k = 1; k <= 7; ++k)
        tape.setParameter(k, p[static_cast<std::size_t>(k)]);
}

// What the distortion module sets: all 0.5, then the flutter depth 0.1.
const std::array<float, 8> module_tape{0.0f, 0.5f, 0.5f, 0.1f, 0.5f, 0.5f, 0.5f, 0.5f};

void set_module_tape(ToTape8& tape)
{
    for (int k = 1; k <= 7; ++k)
        tape.setParameter(k, 0.5f);
    tape.setParameter(3, 0.1f);
}
} // namespace

TEST(DistortionDither, RoundsToFloatWithTheNextGeneratorOffsetAtTheFloatExponent)
{
    struct Case
    {
        double y;
        std::uint32_t g;
    };
    // Values halfway between two floats, where any dither decides the rounding, and one just
    // below 1 whose float rounding is 1 (exponent 1, not 0).
    const Case cases[] = {{0.75 + std::ldexp(1.0, -25), 0x2545f491u}, {0.75 + std::ldexp(1.0, -25), 0x9e3779b9u},
                          {-3.0 - std::ldexp(1.0, -22), 0x12345678u}, {1.0 - std::ldexp(1.0, -30), 0xdeadbeefu},
                          {1.0 - std::ldexp(1.0, -30), 0x0badf00du},  {2.5e-9, 0x7fffffffu},
                          {0.0, 0xcafef00du}};
    int moved = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "y " << c.y << " g " << c.g);
        const std::uint32_t next = next_state(c.g);
        int e = 0;
        std::frexp(static_cast<float>(c.y), &e);
        const long double noise = (static_cast<long double>(next) - 2147483647.0L) * 5.5e-36L
                                  * std::pow(2.0L, static_cast<long double>(e + 62));
        const auto expected = static_cast<float>(static_cast<long double>(c.y) + noise);

        std::uint32_t g = c.g;
        EXPECT_EQ(Distortion_Common::dither_to_float(c.y, g), expected);
        EXPECT_EQ(g, next);
        moved += expected != static_cast<float>(c.y) ? 1 : 0;
    }
    // The table only proves something if the dither changes some of these roundings.
    EXPECT_GE(moved, 3);
}

TEST(DistortionAlgorithms, NearSilenceLeavesAGeneratorNoiseFloorThatDiffersPerInstanceAndReset)
{
    const auto constant = [](float level) { return make_stereo(4096, [=](int) { return level; }, [=](int) { return level; }); };
    // The guard puts in at most 4294967295 x 1.18e-17 = 5.07e-8; the largest small-signal gain is
    // the tube's, 1.2 x 1.923 = 2.31, which makes 1.17e-7. Over 4096 samples the generator visits
    // the upper half of its range, so the floor peaks above 1e-9.
    constexpr double ceiling = 1.3e-7;
    constexpr double raised = 1e-9;
    const auto check = [&](const char* name, auto make) {
        SCOPED_TRACE(name);
        auto a = make();
        auto b = make();
        const Stereo first = process(a, constant(0.0f));
        const Stereo other = process(b, constant(0.0f));
        a.reset();
        const Stereo after_reset = process(a, constant(0.0f));
        for (std::size_t ch = 0; ch < 2; ++ch)
        {
            const auto& out = first.channel(ch);
            EXPECT_LT(peak(out), ceiling);
            EXPECT_GT(trough(out, 0), 0.0) << "an exact zero in channel " << ch;
            EXPECT_NE(out, other.channel(ch)) << "two instances drew the same seeds";
            EXPECT_NE(out, after_reset.channel(ch)) << "reset kept the seeds";
        }
        EXPECT_NE(first.left, first.right);

        // Below the guard's 1.18e-23 an input is replaced by the noise; just above, it passes
        // at its own scale.
        auto c = make();
        const Stereo guarded_out = process(c, constant(1e-24f));
        EXPECT_GT(peak(guarded_out.left), raised);
        EXPECT_LT(peak(guarded_out.left), ceiling);
        auto d = make();
        EXPECT_LT(peak(process(d, constant(1e-22f)).left), 1e-20);
    };
    check("Channel9", [] { return Channel9(); });
    check("Tube2", [] { return Tube2(); });
    check("ToTape8", [] { return ToTape8(); });
}

TEST(DistortionAlgorithms, AudioThreadCallsDoNotAllocate)
{
    if (!Allocation_Counter::available())
        GTEST_SKIP() << "this build's sanitizer reports allocations itself";
    Channel9 clip;
    Tube2 tube;
    ToTape8 tape;
    Stereo signal = program(512, 44100.0, 1.0);
    float* channels[] = {signal.left.data(), signal.right.data()};
    juce::dsp::AudioBlock<float> block(channels, 2, signal.left.size());

    Count_Allocations counter;
    {
        Realtime_Scope audio_thread;
        clip.reset();
        clip.setParameter(0, 0.5f);
        clip.setParameter(1, 0.75f);
        clip.processReplacing(block);
        tube.reset();
        tube.processReplacing(block);
        tape.reset();
        set_module_tape(tape);
        tape.processReplacing(block);
    }
    EXPECT_EQ(counter.allocations(), 0);
}

TEST(DistortionChannel9, MatchesTheCurveLimiterAndFiltersComputedSampleBySample)
{
    const Channel9_Case cases[] = {
        {0.5f, 0.75f, 0.84934656, 23011.0, 48000.0, 1.0},  // console 2, filters on, sine clip blended in
        {0.5f, 0.75f, 0.84934656, 23011.0, 44100.0, 1.0},  // console 2, filters skipped
        {0.9f, 0.3f, 0.092, 19748.0, 44100.0, 1.0},        // console 4, dry blended in, limiter at work
        {0.1f, 1.0f, 0.33362176, 28811.0, 96000.0, 1.8},   // console 0, pure sine clip, clamped input
        {0.7f, 0.5f, 0.149, 18544.0, 44100.0, 0.7},        // console 3, unity density
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "select " << c.select << " drive " << c.drive << " rate " << c.rate);
        Channel9 clip;
        clip.setParameter(0, c.select);
        clip.setParameter(1, c.drive);
        prepare(clip, c.rate);
        const Stereo in = program(1500, c.rate, c.level);
        expect_matches(process(clip, in),
                       {channel9_reference(in.left, left_seed, c), channel9_reference(in.right, right_seed, c)});
    }
}

TEST(DistortionChannel9, LowpassesRunOnlyWhereTheConsoleCutoffIsBelowNyquist)
{
    // The lowpasses have their zeros at Nyquist: once they ring out, a Nyquist tone vanishes.
    // Skipped, it passes at 1.41 times its level (0.07056), below the slew limits of consoles 0 and 2.
    struct Case
    {
        float select;
        double rate;
        bool filtered;
    };
    const Case cases[] = {
        {0.5f, 44100.0, false}, // 23011 / 44100 = 0.5218
        {0.5f, 48000.0, true},  // 0.4794
        {0.0f, 48000.0, false}, // 28811 Hz
        {0.0f, 96000.0, true},
        {0.7f, 44100.0, true}, // 18544 Hz
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "select " << c.select << " rate " << c.rate);
        Channel9 clip;
        clip.setParameter(0, c.select);
        clip.setParameter(1, 0.75f);
        prepare(clip, c.rate);
        const Stereo out = process(clip, nyquist(2000, 0.05f));
        for (std::size_t ch = 0; ch < 2; ++ch)
        {
            if (c.filtered)
                EXPECT_LT(peak(out.channel(ch), 1500), 1e-6);
            else
            {
                EXPECT_NEAR(trough(out.channel(ch), 1500), 0.07056, 1e-4);
                EXPECT_NEAR(peak(out.channel(ch), 1500), 0.07056, 1e-4);
            }
        }
    }
}

TEST(DistortionTube2, MatchesTheShapersAndHysteresisComputedSampleBySample)
{
    const Tube2_Case cases[] = {
        {0.5f, 5, 44100.0, 0.5}, // the module's setting
        {0.5f, 5, 96000.0, 0.9}, // averaging
        {0.2f, 8, 44100.0, 1.6}, // even power, clamped input
        {0.9f, 1, 88200.0, 0.8}, // power 1, averaging
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "b " << c.b << " rate " << c.rate);
        Tube2 tube;
        tube.parameter_b = c.b;
        prepare(tube, c.rate);
        const Stereo in = program(1500, c.rate, c.level);
        expect_matches(process(tube, in), {tube2_reference(in.left, left_seed, c), tube2_reference(in.right, right_seed, c)});
    }
}

TEST(DistortionTube2, NeverExceedsUnityWhateverTheInputLevel)
{
    // At exactly 1 the dither can round up to the next float, 1 + 2^-23, and no further.
    const double ceiling = 1.0 + std::ldexp(1.0, -23);
    for (double rate : {44100.0, 96000.0})
    {
        for (float b : {0.0f, 0.5f, 1.0f})
        {
            for (double level : {1e-30, 1e-6, 0.5, 1.0, 10.0, 1e6, 1e30})
            {
                SCOPED_TRACE(testing::Message() << "rate " << rate << " b " << b << " level " << level);
                Tube2 tube;
                tube.parameter_b = b;
                prepare(tube, rate);
                const Stereo out = process(tube, program(2000, rate, level));
                EXPECT_LE(peak(out.left), ceiling);
                EXPECT_LE(peak(out.right), ceiling);
                if (level >= 10.0)
                {
                    EXPECT_GT(peak(out.left), 0.999) << "the limit should be reached";
                }
            }
        }
    }
}

TEST(DistortionTube2, AveragesNeighbouringSamplesOnlyAboveNineteenTenthsOfTheBaseRate)
{
    // Averaging cancels a Nyquist tone outright; without it the tone comes through loud.
    struct Case
    {
        double rate;
        bool averaging;
    };
    for (const Case c : {Case{44100.0, false}, Case{80000.0, false}, Case{83000.0, false}, Case{84500.0, true},
                         Case{88200.0, true}, Case{96000.0, true}})
    {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate);
        Tube2 tube;
        prepare(tube, c.rate);
        const Stereo out = process(tube, nyquist(400, 0.5f));
        for (std::size_t ch = 0; ch < 2; ++ch)
        {
            if (c.averaging)
                EXPECT_LT(peak(out.channel(ch), 8), 1e-6);
            else
                EXPECT_GT(trough(out.channel(ch), 8), 0.3);
        }
    }
}

TEST(DistortionToTape8, MatchesFlutterBiasSplitAndBumpComputedSampleBySample)
{
    struct Case
    {
        const char* name;
        std::array<float, 8> p;
        double rate, level;
    };
    const Case cases[] = {
        {"module settings", module_tape, 44100.0, 1.0},
        {"module settings, 96 kHz", module_tape, 96000.0, 1.0},
        {"deep fast flutter, bright tone", {0.0f, 0.5f, 1.0f, 1.0f, 1.0f, 0.5f, 0.8f, 1.0f}, 44100.0, 1.0},
        {"over-bias", {0.0f, 0.5f, 0.3f, 0.6f, 0.7f, 0.8f, 0.5f, 0.2f}, 48000.0, 1.2},
        {"under-bias, no bump", {0.0f, 0.5f, 0.0f, 0.4f, 0.5f, 0.2f, 0.0f, 0.5f}, 44100.0, 0.8},
        {"module settings, 11025 Hz", module_tape, 11025.0, 1.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ToTape8 tape;
        set_tape(tape, c.p);
        prepare(tape, c.rate);
        const Stereo in = program(3000, c.rate, c.level);
        expect_matches(process(tape, in), tape_reference(in, tape_settings(c.p, c.rate), c.rate));
    }
}

TEST(DistortionToTape8, ModuleSettingsSkipTheBiasStagesAndFlutterByAFractionOfASample)
{
    // A +-0.9 square: steps of 1.8 that any bias stage would limit (the last one to 1 / scale at
    // neutral bias), and that show the flutter's fractional read of the previous sample.
    const auto square = [](int n) { return (n / 37) % 2 == 0 ? 0.9f : -0.9f; };
    for (double rate : {44100.0, 96000.0})
    {
        SCOPED_TRACE(testing::Message() << "rate " << rate);
        ToTape8 tape;
        set_module_tape(tape);
        prepare(tape, rate);
        const Stereo in = make_stereo(2000, square, [&](int n) { return -square(n + 11); });
        Tape_Settings expected = tape_settings(module_tape, rate);
        expected.depth = 0.00005 * rate / 44100.0;
        expected.biased = false;
        expect_matches(process(tape, in), tape_reference(in, expected, rate));
    }
}

TEST(DistortionToTape8, StaysFiniteAtLowRates)
{
    for (double rate : {8000.0, 11025.0, 22050.0})
    {
        SCOPED_TRACE(testing::Message() << "rate " << rate);
        ToTape8 tape;
        set_module_tape(tape);
        tape.setParameter(2, 1.0f);
        prepare(tape, rate);
        const Stereo out = process(tape, program(20000, rate, 1.0));
        for (std::size_t ch = 0; ch < 2; ++ch)
        {
            EXPECT_TRUE(std::all_of(out.channel(ch).begin(), out.channel(ch).end(), [](float v) { return std::isfinite(v); }));
            EXPECT_LT(peak(out.channel(ch)), 4.0);
        }
    }
}

TEST(DistortionToTape8, RunsAcrossTheDelayLineWrapFromEveryReset)
{
    // Deep flutter reads up to 100 samples back; 2500 samples take the write index around the
    // 1000-sample line twice, and the second reset must start again from an empty line.
    const std::array<float, 8> p{0.0f, 0.5f, 0.5f, 1.0f, 0.9f, 0.5f, 0.5f, 0.5f};
    ToTape8 tape;
    set_tape(tape, p);
    prepare(tape, 44100.0);
    const Stereo first = program(2500, 44100.0, 1.0);
    const Stereo second = program(2500, 44100.0, 0.7);
    const auto settings = tape_settings(p, 44100.0);
    expect_matches(process(tape, first), tape_reference(first, settings, 44100.0));
    prepare(tape, 44100.0);
    expect_matches(process(tape, second, 333), tape_reference(second, settings, 44100.0));
}
