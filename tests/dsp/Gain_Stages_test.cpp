#include "support/Strip.h"

#include <gtest/gtest.h>

namespace
{
const auto left_in = Strip::sine(440.0f, 0.5f);
const auto right_in = Strip::sine(1000.0f, 0.3f);

// Every sample of `out` (one block ending at `end`) against the expected stereo function.
void expect_block(const juce::AudioBuffer<float>& out, int end, const std::function<float(int)>& left,
                  const std::function<float(int)>& right, float tolerance = 1e-5f)
{
    const int start = end - out.getNumSamples();
    for (int i = 0; i < out.getNumSamples(); ++i)
    {
        ASSERT_NEAR(out.getSample(0, i), left(start + i), tolerance) << "left sample " << i;
        ASSERT_NEAR(out.getSample(1, i), right(start + i), tolerance) << "right sample " << i;
    }
}
} // namespace

TEST(GainStages, NeutralStripPassesAudioUnchanged)
{
    Strip strip;
    const auto out = strip.run(left_in, right_in);
    expect_block(out, strip.position, left_in, right_in, 0.0f);
}

TEST(GainStages, MonoInMonoOutEqualsTheInput)
{
    Strip strip(true);
    const auto out = strip.run(left_in, left_in);
    for (int i = 0; i < out.getNumSamples(); ++i)
        ASSERT_FLOAT_EQ(out.getSample(0, i), left_in(i));
}

TEST(GainStages, InputGainIsCompensatedOnceBothRampsSettle)
{
    Strip strip;
    strip.set("input", 12.0f);
    // Inside the ramps both stages move together, so the output never strays far.
    const auto first = strip.run(left_in, right_in);
    expect_block(first, strip.position, left_in, right_in, 1e-4f);
    const auto settled = strip.run_blocks(40, left_in, right_in);
    expect_block(settled, strip.position, left_in, right_in, 1e-5f);
}

TEST(GainStages, MasterOutRampsToItsTargetAndSilencesAtTheFloor)
{
    Strip strip;
    strip.set("master out", -6.0f);
    const auto first = strip.run(left_in, right_in);
    // A 34 ms one-pole: after 512 samples at 48 kHz the gain is still well above -6 dB.
    EXPECT_GT(std::abs(first.getSample(0, 511)), 0.6f * std::abs(left_in(511)));
    const auto settled = strip.run_blocks(60, left_in, right_in);
    const float g = std::pow(10.0f, -6.0f / 20.0f);
    expect_block(settled, strip.position, [&](int i) { return g * left_in(i); }, [&](int i) { return g * right_in(i); });

    strip.set("master out", -100.0f);
    const auto silent = strip.run_blocks(80, left_in, right_in);
    EXPECT_EQ(silent.getMagnitude(0, 0, silent.getNumSamples()), 0.0f);
}

TEST(GainStages, BalanceTurnsDownTheFarSideOnly)
{
    Strip strip;
    strip.set("lr balance", -1.0f);
    // 50 ms linear ramps: settled after 2400 samples.
    const auto out = strip.run_blocks(6, left_in, right_in);
    expect_block(out, strip.position, left_in, [](int) { return 0.0f; });

    strip.set("lr balance", 0.5f);
    const auto half = strip.run_blocks(6, left_in, right_in);
    expect_block(half, strip.position, [](int i) { return 0.5f * left_in(i); }, right_in);
}

TEST(GainStages, WidthAndPanMatrix)
{
    const float minus3 = 0.70794576f;
    struct Case
    {
        float width, pan;
        std::function<float(float, float)> left, right;
    };
    const Case cases[] = {
        {1.0f, 0.0f, [](float l, float) { return l; }, [](float, float r) { return r; }},
        {0.0f, 0.0f, [](float l, float r) { return 0.5f * (l + r); }, [](float l, float r) { return 0.5f * (l + r); }},
        {-1.0f, 0.0f, [](float, float r) { return r; }, [](float l, float) { return l; }},
        {1.0f, 1.0f, [](float, float) { return 0.0f; }, [=](float l, float r) { return l + minus3 * r; }},
        {1.0f, -1.0f, [=](float l, float r) { return minus3 * l + r; }, [](float, float) { return 0.0f; }},
        // Beyond 100% the side grows and the mid shrinks: the terms keep their sign.
        {2.0f, 0.0f, [](float l, float r) { return 1.0f * l - 0.5f * r; }, [](float l, float r) { return r - 0.5f * l; }},
        {-2.0f, 0.0f, [](float l, float r) { return -0.5f * l + r; }, [](float l, float r) { return l - 0.5f * r; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "width " << c.width << " pan " << c.pan);
        Strip strip;
        strip.set("width", c.width);
        strip.set("pan", c.pan);
        const auto out = strip.run_blocks(60, left_in, right_in);
        expect_block(
            out, strip.position, [&](int i) { return c.left(left_in(i), right_in(i)); },
            [&](int i) { return c.right(left_in(i), right_in(i)); }, 2e-5f);
    }
}

TEST(GainStages, WidthChangesGlideWithoutSteps)
{
    Strip strip;
    strip.run(left_in, right_in);
    // From 50% to 200%: the cross terms change sign, which must pass through silence, not jump.
    strip.set("width", 0.5f);
    strip.run_blocks(60, left_in, right_in);
    strip.set("width", 2.0f);
    float previous = 0.0f, biggest_step = 0.0f;
    const auto dc = [](int) { return 0.0f; };
    const auto right_dc = [](int) { return 0.5f; };
    for (int b = 0; b < 60; ++b)
    {
        const auto out = strip.run(dc, right_dc);
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            if (b > 0 || i > 0)
                biggest_step = std::max(biggest_step, std::abs(out.getSample(0, i) - previous));
            previous = out.getSample(0, i);
        }
    }
    // The left output of a constant right input is the RL term: it goes from +0.125 to -0.25.
    EXPECT_NEAR(previous, -0.25f, 1e-4f);
    // The largest step is the final 0.1 dB snap onto the target (0.25 x 1.16%), not the sign change.
    EXPECT_LT(biggest_step, 0.003f);
}

// A project restored with its fader down starts silent, and its width in place, from the first block.
TEST(GainStages, PlaybackStartsOnTheCurrentSettings)
{
    Strip strip;
    strip.set("width", 0.0f);
    strip.set("master out", -6.0f);
    strip.processor.prepareToPlay(Strip::rate, Strip::block);
    const float g = std::pow(10.0f, -6.0f / 20.0f);
    const auto out = strip.run(left_in, right_in);
    expect_block(out, strip.position, [&](int i) { return g * 0.5f * (left_in(i) + right_in(i)); },
                 [&](int i) { return g * 0.5f * (left_in(i) + right_in(i)); });
}
