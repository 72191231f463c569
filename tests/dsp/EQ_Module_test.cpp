#include "dsp/Auto_Gain.h"
#include "dsp/Filter_Design.h"
#include "support/Strip.h"

#include <gtest/gtest.h>

namespace
{
constexpr size_t band = 2; // "eqtop3", a peak by default

// EQ1 with one band configured and the automatic gain off unless asked for.
struct EQ_Strip : Strip
{
    explicit EQ_Strip(bool auto_gain = false)
    {
        set("eqtopauto_gain_enabled", auto_gain ? 1.0f : 0.0f);
        processor.prepareToPlay(rate, block);
    }

    void band_settings(std::initializer_list<std::pair<const char*, float>> settings, size_t b = band)
    {
        for (const auto& [setting, value] : settings)
            set(ID::EQ::band_setting(setting)(0, b), value);
    }

    // Configures the band and lets it settle on a 1 kHz tone, which it returns for the test to go on with.
    std::function<float(int)> settled_on_tone(std::initializer_list<std::pair<const char*, float>> settings)
    {
        band_settings(settings);
        const auto tone = Strip::sine(1000.0f, 0.25f);
        run_blocks(20, tone, tone);
        return tone;
    }

    // Steady-state gain in dB of each channel for a sine of `hz` on both inputs.
    std::array<float, 2> gain_db(float hz, int settle_blocks = 40)
    {
        const auto sine = Strip::sine(hz, 0.25f);
        run_blocks(settle_blocks, sine, sine);
        double in = 0.0;
        std::array<double, 2> out{};
        for (int b = 0; b < 8; ++b)
        {
            const int start = position;
            const auto block_out = run(sine, sine);
            for (int i = 0; i < block_out.getNumSamples(); ++i)
            {
                in += sine(start + i) * sine(start + i);
                for (int c = 0; c < 2; ++c)
                    out[(size_t) c] += block_out.getSample(c, i) * block_out.getSample(c, i);
            }
        }
        return {static_cast<float>(10.0 * std::log10(out[0] / in)), static_cast<float>(10.0 * std::log10(out[1] / in))};
    }
};

double design_db(float hz, double gain_db, double freq = 1000.0, double q = 0.7)
{
    const auto sections = Filter_Design::make_band_sections(3, Strip::rate, freq, q, std::pow(10.0, gain_db / 20.0));
    return Filter_Design::band_magnitude_db(*sections, Strip::rate, hz);
}
} // namespace

TEST(EQModule, APeakMeasuresItsDesignThroughTheModule)
{
    EQ_Strip strip;
    strip.band_settings({{"freq", 1000.0f}, {"q", 0.7f}, {"gain", 6.0f}, {"enabled", 1.0f}});
    for (const float hz : {1000.0f, 500.0f, 2000.0f, 100.0f})
    {
        const auto db = strip.gain_db(hz, 20);
        EXPECT_NEAR(db[0], design_db(hz, 6.0), 0.05) << hz;
        EXPECT_NEAR(db[1], db[0], 1e-4) << hz;
    }
    EXPECT_NEAR(strip.gain_db(1000.0f)[0], 6.0f, 0.05f);
    EXPECT_NEAR(strip.gain_db(500.0f)[0], 2.86f, 0.05f);
}

TEST(EQModule, LeftModeAppliesTheBalanceToTheRightChannel)
{
    struct Case
    {
        float balance, right_db;
    };
    for (const auto& c : {Case{0.0f, 0.0f}, Case{0.5f, 3.0f}, Case{-1.0f, -6.0f}})
    {
        EQ_Strip strip;
        strip.band_settings({{"freq", 1000.0f}, {"gain", 6.0f}, {"stereo mode", 1.0f}, {"balance", c.balance},
                             {"enabled", 1.0f}});
        const auto db = strip.gain_db(1000.0f);
        EXPECT_NEAR(db[0], 6.0f, 0.05f) << c.balance;
        EXPECT_NEAR(db[1], c.right_db, 0.05f) << c.balance;
    }
}

TEST(EQModule, CutBandWithoutBalanceLeavesTheOtherChannelUntouched)
{
    EQ_Strip strip;
    strip.band_settings({{"shape", 1.0f}, {"freq", 2000.0f}, {"stereo mode", 1.0f}, {"enabled", 1.0f}});
    const auto noise = [](int i) { return 0.3f * std::sin(0.37f * (float) i) * std::cos(0.011f * (float) i); };
    const auto out = strip.run_blocks(3, noise, noise);
    const int start = strip.position - out.getNumSamples();
    for (int i = 0; i < out.getNumSamples(); ++i)
        ASSERT_EQ(out.getSample(1, i), noise(start + i));
    EXPECT_LT(strip.gain_db(200.0f)[0], -20.0f);

    // In stereo the same cut acts on both channels.
    EQ_Strip stereo;
    stereo.band_settings({{"shape", 1.0f}, {"freq", 2000.0f}, {"enabled", 1.0f}});
    const auto db = stereo.gain_db(200.0f);
    EXPECT_LT(db[0], -20.0f);
    EXPECT_NEAR(db[1], db[0], 1e-4f);
}

TEST(EQModule, SideBandOnAMonoSignalChangesNothing)
{
    EQ_Strip strip;
    strip.band_settings({{"freq", 1000.0f}, {"gain", 12.0f}, {"stereo mode", 4.0f}, {"enabled", 1.0f}});
    const auto db = strip.gain_db(1000.0f);
    EXPECT_NEAR(db[0], 0.0f, 1e-4f);
    EXPECT_NEAR(db[1], 0.0f, 1e-4f);
}

TEST(EQModule, TheGainOfACutBandChangesNothing)
{
    EQ_Strip a, b;
    for (auto* s : {&a, &b})
        s->band_settings({{"shape", 5.0f}, {"freq", 3000.0f}, {"enabled", 1.0f}});
    b.band_settings({{"gain", 12.0f}});
    const auto tone = Strip::sine(5000.0f);
    for (int i = 0; i < 20; ++i)
    {
        const auto x = a.run(tone, tone), y = b.run(tone, tone);
        for (int s = 0; s < x.getNumSamples(); ++s)
            ASSERT_EQ(x.getSample(0, s), y.getSample(0, s));
    }
}

// A restore sets "gain" before "shape": the band must play the gain the host shows.
TEST(EQModule, ABandThatBecomesAPeakTakesTheGainItsParameterHolds)
{
    EQ_Strip strip;
    strip.band_settings({{"shape", 1.0f}, {"freq", 1000.0f}, {"enabled", 1.0f}});
    strip.band_settings({{"gain", 6.0f}});
    strip.band_settings({{"shape", 3.0f}});
    EXPECT_NEAR(strip.gain_db(1000.0f)[0], design_db(1000.0f, 6.0, 1000.0, 0.71), 0.05);
}

TEST(EQModule, FrequencyChangesGlideOverTensOfMilliseconds)
{
    EQ_Strip strip;
    const auto tone = strip.settled_on_tone({{"freq", 100.0f}, {"gain", 12.0f}, {"enabled", 1.0f}});
    strip.band_settings({{"freq", 1000.0f}});
    // Peak level of the 1 kHz tone per 2.5 ms, while the peak travels up to it.
    std::vector<float> levels;
    for (int b = 0; b < 20; ++b)
    {
        const auto out = strip.run(tone, tone);
        for (int w = 0; w < 4; ++w)
            levels.push_back(out.getMagnitude(0, w * 128, 128));
    }
    const float start = 0.25f * std::pow(10.0f, static_cast<float>(design_db(1000.0f, 12.0, 100.0, 0.71)) / 20.0f);
    const float end = 0.25f * std::pow(10.0f, 12.0f / 20.0f);
    EXPECT_LT(levels[0], start * 1.2f) << "the first 2.5 ms are still near the old frequency";
    EXPECT_LT(levels[8], end * 0.8f) << "20 ms in, the glide is not done";
    EXPECT_NEAR(levels.back(), end, end * 0.03f);
    for (size_t i = 1; i < levels.size(); ++i)
        EXPECT_GE(levels[i], levels[i - 1] * 0.97f) << "the level rises smoothly, window " << i;
}

// A host restores a project before it starts playback: the first block must already sound as
// restored, with no glide from the defaults and no fade of the output or the automatic gain.
TEST(EQModule, PlaybackStartsOnTheRestoredSettings)
{
    const auto first_and_settled = [](bool restore_before_prepare) {
        Strip strip;
        const auto restore = [&] {
            strip.set("eqtopauto_gain_enabled", 1.0f);
            strip.set("eqtopoutput", -8.0f);
            for (const auto& [setting, value] : {std::pair{"freq", 3000.0f}, {"gain", 12.0f}, {"enabled", 1.0f}})
                strip.set(ID::EQ::band_setting(setting)(0, band), value);
        };
        if (restore_before_prepare)
            restore();
        strip.processor.prepareToPlay(Strip::rate, Strip::block);
        if (!restore_before_prepare)
        {
            restore();
            strip.run_blocks(40, Strip::sine(1000.0f), Strip::sine(1000.0f));
        }
        return strip.run(Strip::sine(3000.0f, 0.25f), Strip::sine(3000.0f, 0.25f));
    };
    const auto first = first_and_settled(true), settled = first_and_settled(false);
    // Past the filters' own start-up, which a settled run does not have.
    EXPECT_NEAR(first.getMagnitude(0, 256, 256), settled.getMagnitude(0, 256, 256), 1e-3f);
    EXPECT_NEAR(first.getMagnitude(0, 0, 64), settled.getMagnitude(0, 0, 64), 0.02f);
}

// A glide is designed per sample whatever the host's block size: the same glide in blocks of 512
// and of 7 samples (runs cut at odd places) gives the same output, sample for sample.
TEST(EQModule, GlidesDoNotDependOnTheBlockSize)
{
    const auto noise = [](int i) { return 0.25f * std::sin(0.37f * (float) i) * std::cos(0.0013f * (float) i); };
    const auto glide = [&](int block_size) {
        EQ_Strip strip;
        strip.band_settings({{"freq", 100.0f}, {"gain", 12.0f}, {"enabled", 1.0f}});
        strip.band_settings({{"freq", 300.0f}, {"gain", -9.0f}, {"stereo mode", 3.0f}, {"balance", 0.5f},
                             {"shape", 4.0f}, {"enabled", 1.0f}},
                            band + 1);
        strip.run_blocks(4, noise, noise);
        strip.band_settings({{"freq", 2000.0f}, {"q", 3.0f}});
        strip.band_settings({{"freq", 5000.0f}}, band + 1);
        std::vector<float> out;
        for (int done = 0; done < 4096; done += block_size)
        {
            const auto buffer = strip.run(noise, noise, block_size);
            for (int i = 0; i < block_size; ++i)
                out.insert(out.end(), {buffer.getSample(0, i), buffer.getSample(1, i)});
        }
        out.resize(2 * 4096);
        return out;
    };
    const auto whole = glide(512), pieces = glide(7);
    for (size_t i = 0; i < whole.size(); ++i)
        ASSERT_EQ(whole[i], pieces[i]) << "sample " << i / 2 << " channel " << i % 2;
}

// Each channel carries on from where it was: the left falls back from its half-done boost, the
// right rises from flat, neither jumps.
TEST(EQModule, SwitchingLeftToRightMidGlideCarriesOnWithoutAJump)
{
    EQ_Strip strip;
    const auto tone =
        strip.settled_on_tone({{"freq", 1000.0f}, {"gain", 0.0f}, {"stereo mode", 1.0f}, {"enabled", 1.0f}});
    strip.band_settings({{"gain", 12.0f}});
    const auto before = strip.run(tone, tone); // part of the way up on the left
    const float left_before = before.getMagnitude(0, 488, 24), right_before = before.getMagnitude(1, 488, 24);
    ASSERT_GT(left_before, 0.25f * std::pow(10.0f, 3.0f / 20.0f));
    ASSERT_LT(left_before, 0.25f * std::pow(10.0f, 9.0f / 20.0f));

    strip.band_settings({{"stereo mode", 2.0f}});
    const auto after = strip.run(tone, tone);
    EXPECT_NEAR(after.getMagnitude(0, 0, 24) / left_before, 1.0f, 0.06f);
    EXPECT_NEAR(after.getMagnitude(1, 0, 24) / right_before, 1.0f, 0.06f);

    const auto settled = strip.gain_db(1000.0f);
    EXPECT_NEAR(settled[1], 12.0f, 0.05f);
    EXPECT_NEAR(settled[0], 0.0f, 0.05f);
}

TEST(EQModule, ABandFadingOutStillFiltersUntilItsMixReachesZero)
{
    EQ_Strip strip;
    const auto tone = strip.settled_on_tone({{"freq", 1000.0f}, {"gain", 12.0f}, {"enabled", 1.0f}});
    strip.band_settings({{"enabled", 0.0f}});
    const auto out = strip.run(tone, tone);
    EXPECT_GT(out.getMagnitude(0, 0, 48), 0.25f * 3.0f) << "first millisecond still boosted";
    // A 20 ms fade: about a third of the boost is left after 21 ms.
    const auto later = strip.run(tone, tone);
    EXPECT_LT(later.getMagnitude(0, 384, 128), 0.25f * 2.2f);
    EXPECT_GT(later.getMagnitude(0, 384, 128), 0.25f * 1.6f);
    EXPECT_NEAR(strip.gain_db(1000.0f)[0], 0.0f, 1e-3f);
}

TEST(EQModule, AutomaticGainFollowsTheBandsMeanLevel)
{
    {
        EQ_Strip strip(true);
        EXPECT_NEAR(strip.gain_db(1000.0f)[0], 0.0f, 1e-5f) << "no band on: 0 dB";
    }
    EQ_Strip strip(true);
    strip.band_settings({{"freq", 1000.0f}, {"gain", 12.0f}, {"q", 0.71f}, {"enabled", 1.0f}});
    const float factor = Auto_Gain::band_factor(std::pow(10.0f, 12.0f / 20.0f), 1000.0f, 3, 0.71f, Strip::rate);
    const float expected_total = 20.0f * std::log10(factor * factor);
    EXPECT_LT(expected_total, -3.0f);
    for (const float hz : {30.0f, 1000.0f})
        EXPECT_NEAR(strip.gain_db(hz, 60)[0], design_db(hz, 12.0, 1000.0, 0.71) + expected_total, 0.05) << hz;

    // Switching it off leaves the band's own response.
    strip.set("eqtopauto_gain_enabled", 0.0f);
    EXPECT_NEAR(strip.gain_db(1000.0f)[0], design_db(1000.0f, 12.0, 1000.0, 0.71), 0.05);
}
