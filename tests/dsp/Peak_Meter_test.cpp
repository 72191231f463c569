#include "dsp/Peak_Meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
// The per-sample rule, written out on its own.
float follow(float v, const std::vector<float>& samples, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
    {
        const float x = std::abs(samples[i]);
        v = x > v ? x : (v > 0.001f ? v * 0.99992f : 0.0f);
    }
    return v;
}

struct Signal
{
    std::string name;
    std::vector<float> samples;
};

std::vector<Signal> signals()
{
    std::mt19937 random(7);
    std::normal_distribution<float> normal(0.0f, 0.25f);
    Signal noise{"noise, then silence", std::vector<float>(48000, 0.0f)};
    for (size_t i = 0; i < 24000; ++i)
        noise.samples[i] = normal(random);

    Signal sine{"a falling sine", std::vector<float>(48000)};
    for (size_t i = 0; i < sine.samples.size(); ++i)
        sine.samples[i] = std::exp(-2.0f * (float) i / 48000.0f) * std::sin(0.05f * (float) i);

    Signal quiet{"noise about the floor", std::vector<float>(8000)};
    for (auto& s : quiet.samples)
        s = 0.002f * normal(random);

    Signal broken{"NaN and infinity", std::vector<float>(4000, 0.1f)};
    for (size_t i = 100; i < 4000; i += 37)
        broken.samples[i] = std::numeric_limits<float>::quiet_NaN();
    broken.samples[3000] = std::numeric_limits<float>::infinity();
    return {noise, sine, quiet, broken};
}
} // namespace

// Stretches without a peak decay in one multiply; the value must stay that of the per-sample rule
// at every block end (to 1e-4, 1e-3 dB: the two roundings drift apart over long decays), for block
// sizes that do and do not divide into stretches.
TEST(PeakMeter, FollowsThePerSampleRuleAcrossBlocks)
{
    for (const auto& signal : signals())
        for (const size_t block : {512u, 1u, 37u, 4096u})
        {
            SCOPED_TRACE(signal.name + ", blocks of " + std::to_string(block));
            Peak_Meter meter;
            float expected = 0.0f;
            for (size_t at = 0; at < signal.samples.size(); at += block)
            {
                const size_t to = std::min(at + block, signal.samples.size());
                meter.run(signal.samples.data() + at, static_cast<int>(to - at));
                expected = follow(expected, signal.samples, at, to);
                if (meter.value != expected) // infinity stays infinity
                {
                    ASSERT_NEAR(meter.value, expected, 1e-4f * expected) << "at sample " << to;
                }
            }
        }
}

// A sample a hair above the value it meets is a new peak, wherever it sits in a stretch: missed,
// the value would end a step of decay (8e-5) low.
TEST(PeakMeter, ASampleJustAboveTheFallingValueIsTaken)
{
    for (const size_t position : {17u, 20u, 31u, 32u, 47u})
    {
        SCOPED_TRACE(position);
        std::vector<float> samples(64, 0.0f);
        samples[0] = 0.5f;
        samples[position] = std::nextafter(follow(0.0f, samples, 0, position), 1.0f);
        Peak_Meter meter;
        meter.run(samples.data(), static_cast<int>(samples.size()));
        const float expected = follow(0.0f, samples, 0, samples.size());
        EXPECT_NEAR(meter.value, expected, 2e-6f * expected);
    }
}
