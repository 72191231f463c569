#include "dsp/Distortion_Module.h"
#include "support/Strip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// The stage around the characters: drive and make-up, the fixed gains, the mix, the meter and
// the type switch, against characters run on their own with the same generator seeds.
namespace
{
constexpr int block = Strip::block;
constexpr std::uint32_t seed_left = 123456789u, seed_right = 987654321u;
// The scale of the characters at the strip's rate.
constexpr double scale = Strip::rate / 44100.0;

struct Stage
{
    Strip strip;
    juce::AudioBuffer<float> main{2, block}, key{2, block};
    int position = 0;

    explicit Stage(int type, float threshold_db = 0.0f)
    {
        strip.set(ID::Distortion_Enabled, 1.0f);
        strip.set(ID::Distortion_Type, static_cast<float>(type));
        strip.set(ID::Distortion_Threshold, threshold_db);
        strip.processor.prepareToPlay(Strip::rate, block);
        stage().set_seeds(seed_left, seed_right);
        key.clear();
    }
    Distortion_Module& stage() { return strip.processor.distortion_stage(); }

    // A 1 kHz tone peaking at `peak`, then one block of the stage.
    static float tone(int t, float peak)
    {
        return peak * std::sin(juce::MathConstants<float>::twoPi * 1000.0f * (float) t / (float) Strip::rate);
    }
    void fill(float peak)
    {
        for (int i = 0; i < block; ++i)
            for (int c = 0; c < 2; ++c)
                main.setSample(c, i, tone(position + i, c == 0 ? peak : 0.5f * peak));
        position += block;
    }
    void run(float peak)
    {
        fill(peak);
        juce::dsp::AudioBlock<float> m(main), k(key);
        stage().process(m, k);
    }
};

// One character on its own, at the strip's rate with the stage's settings, and seeded as the stage.
template <typename Character> struct Alone
{
    Character character;
    juce::AudioBuffer<float> buffer{2, block};
    int position = 0;

    Alone()
    {
        character.sample_rate = Strip::rate;
        character.overall_scale = scale;
        character.set_seeds(seed_left, seed_right);
    }
    // The tone times `in`, the character, times `out`.
    void run(float peak, float in, float out)
    {
        for (int i = 0; i < block; ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample(c, i, in * Stage::tone(position + i, c == 0 ? peak : 0.5f * peak));
        position += block;
        juce::dsp::AudioBlock<float> b(buffer);
        character.processReplacing(b);
        b.multiplyBy(out);
    }
};

// The largest difference between two blocks.
float largest_difference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < block; ++i)
            worst = std::max(worst, std::abs(a.getSample(c, i) - b.getSample(c, i)));
    return worst;
}

template <typename Character> void expect_stage_matches(int type, float pre, float post)
{
    for (const float threshold : {0.0f, -20.0f})
    {
        SCOPED_TRACE(testing::Message() << "threshold " << threshold);
        Stage stage(type, threshold);
        Alone<Character> alone;
        const float drive = std::pow(10.0f, -threshold / 20.0f);
        for (int b = 0; b < 4; ++b)
        {
            stage.run(0.3f);
            alone.run(0.3f, drive * pre, post / drive);
        }
        // Float rounding of the gains moves the characters' inputs by parts in 10^7; the dither
        // may then round a sample a step the other way.
        EXPECT_LT(largest_difference(stage.main, alone.buffer), 2e-6f);
        EXPECT_GT(stage.main.getMagnitude(0, 0, block), 0.1f);
    }
}
} // namespace

TEST(DistortionModule, EachCharacterSitsBetweenItsFixedGainsAndTheDriveComesBackOut)
{
    {
        SCOPED_TRACE("clip");
        expect_stage_matches<Channel9>(Distortion_Module::clip, 0.398107f, 1.77828f);
    }
    {
        SCOPED_TRACE("tape");
        expect_stage_matches<ToTape8>(Distortion_Module::tape, 0.74131f, 1.33352f);
    }
    {
        SCOPED_TRACE("tube");
        expect_stage_matches<Tube2>(Distortion_Module::tube, 0.281838f, 1.54882f);
    }
}

// The meter holds the block's largest sample as the character sees it (times 10 at -20 dB); once
// the signal falls away it falls by the release factor per sample.
TEST(DistortionModule, MeterHoldsTheLargestSampleTimesTheDriveThenFalls)
{
    Stage stage(Distortion_Module::clip, -20.0f);
    stage.fill(0.4f);
    const float largest = stage.main.findMinMax(0, 0, block).getEnd();
    juce::dsp::AudioBlock<float> m(stage.main), k(stage.key);
    stage.stage().process(m, k);
    const auto& meter = stage.strip.processor.info().distortion.meter;
    const float held = meter.load();
    // Within one release step of the peak.
    EXPECT_NEAR(held, 10.0f * largest, 10.0f * largest * 1e-4f);

    stage.main.clear();
    stage.stage().process(m, k);
    EXPECT_NEAR(meter.load(), held * std::pow(0.99992f, (float) block), held * 1e-4f);
}

// Mix 0 passes the input untouched once the mix has moved there; the character still runs.
TEST(DistortionModule, MixZeroIsTheInput)
{
    Stage stage(Distortion_Module::tape);
    stage.strip.set(ID::Distortion_Mix, 0.0f);
    for (int b = 0; b < 40; ++b)
        stage.run(0.8f);
    stage.fill(0.8f);
    juce::AudioBuffer<float> input;
    input.makeCopyOf(stage.main);
    juce::dsp::AudioBlock<float> m(stage.main), k(stage.key);
    stage.stage().process(m, k);
    EXPECT_EQ(largest_difference(stage.main, input), 0.0f);
}

// Tape, then clip, then tape again: the tape resumes from where it stopped, as if clip had never run.
TEST(DistortionModule, ATypeSwitchKeepsEachCharactersState)
{
    Stage stage(Distortion_Module::tape);
    Alone<ToTape8> tape;
    const float pre = 0.74131f, post = 1.33352f;
    for (int b = 0; b < 3; ++b)
    {
        stage.run(0.5f);
        tape.run(0.5f, pre, post);
    }
    stage.strip.set(ID::Distortion_Type, Distortion_Module::clip);
    for (int b = 0; b < 2; ++b)
        stage.run(0.5f);
    stage.strip.set(ID::Distortion_Type, Distortion_Module::tape);
    tape.position = stage.position;
    for (int b = 0; b < 2; ++b)
    {
        stage.run(0.5f);
        tape.run(0.5f, pre, post);
    }
    EXPECT_LT(largest_difference(stage.main, tape.buffer), 2e-6f);
}

// In the strip the stage runs inside the oversampled section: at 4x it sees the tone between the
// host's samples, whose largest value still lies within a fraction of a percent of the host's.
TEST(DistortionModule, MeterInTheStripReadsTheDrivenPeakAtEitherRate)
{
    for (const bool oversampling : {false, true})
    {
        SCOPED_TRACE(testing::Message() << "oversampling " << oversampling);
        Strip strip;
        strip.set(ID::Distortion_Enabled, 1.0f);
        strip.set(ID::Distortion_Threshold, -20.0f);
        strip.set("oversampling enabled", oversampling ? 1.0f : 0.0f);
        strip.processor.prepareToPlay(Strip::rate, block);
        // Left peaks at 0.05, right at 0.02: the left channel's positive peak is the largest.
        strip.run_blocks(4, Strip::sine(1000.0f, 0.05f), Strip::sine(1000.0f, 0.02f));
        const float meter = strip.processor.info().distortion.meter.load();
        EXPECT_NEAR(meter, 10.0f * 0.05f, 10.0f * 0.05f * 5e-3f);
    }
}
