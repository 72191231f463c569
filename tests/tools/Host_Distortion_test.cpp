#include "Host_Run.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

// The distortion stage through the built bundle and the command-line host: the threshold drives
// the character and the same amount comes back off after it, at both processing rates.
namespace
{
constexpr double rate = 48000.0;
constexpr int length = 12000;

void write_tone(const juce::File& file, float peak)
{
    juce::AudioBuffer<float> audio(2, length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample(c, i, (c == 0 ? peak : 0.6f * peak) * (float) std::sin(2.0 * M_PI * 1000.0 * i / rate));
    Host_Run::write_wav(file, audio, rate);
}

// The tone at `peak` through the stage alone, with the given type, threshold and oversampling.
juce::AudioBuffer<float> render(float peak, int type, const char* threshold, bool oversampling)
{
    juce::TemporaryFile in(".wav"), out(".wav");
    write_tone(in.getFile(), peak);
    juce::StringArray args{"render", Host_Run::bundle(), "--in", in.getFile().getFullPathName(),
                           "--out", out.getFile().getFullPathName(),
                           "--set", "compenabled=Off", "--set", "distortion enabled=On",
                           "--set", "distortion type=" + juce::String(type),
                           "--set", juce::String("distortion threshold=") + threshold,
                           "--set", juce::String("oversampling enabled=") + (oversampling ? "On" : "Off")};
    const auto run = Host_Run::run(args);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    return Host_Run::read_wav(out.getFile());
}

// The largest difference between `a` and `b` times `scale`.
float largest_difference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, float scale)
{
    float worst = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            worst = std::max(worst, std::abs(a.getSample(c, i) - scale * b.getSample(c, i)));
    return worst;
}
} // namespace

// At -20 dB a tone peaking at 0.1 must come out as the tone at 1.0 through the stage at 0 dB,
// 20 dB down: the character saw the hotter tone, and its output was brought back. The character
// saturates, so the tone at 0.1 through the stage at 0 dB comes out differently.
TEST(HostDistortion, TheThresholdDrivesTheCharacterAndTakesTheDriveBackOff)
{
    for (const bool oversampling : {false, true})
        for (const int type : {0, 1, 2})
        {
            SCOPED_TRACE(testing::Message() << "type " << type << " oversampling " << oversampling);
            const auto driven = render(0.1f, type, "-20", oversampling);
            const auto hot = render(1.0f, type, "0", oversampling);
            const auto quiet = render(0.1f, type, "0", oversampling);
            ASSERT_EQ(driven.getNumSamples(), length);
            ASSERT_EQ(hot.getNumSamples(), length);
            ASSERT_EQ(quiet.getNumSamples(), length);
            EXPECT_GT(driven.getMagnitude(0, 0, length), 0.05f);
            // Each run draws its own dither; at this level it stays below 1e-6.
            EXPECT_LT(largest_difference(driven, hot, 0.1f), 1e-5f);
            EXPECT_GT(largest_difference(driven, quiet, 1.0f), 1e-3f);
        }
}
