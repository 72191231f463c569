/*
 * Renders a sine through one equaliser band via the command-line host and compares the level
 * change it measures with the magnitude the same band design predicts at the probe frequency. Each
 * case enables one band with its frequency, Q and gain. The two temporary files are reused across
 * cases.
 */
#include "Host_Run.h"

#include "dsp/Filter_Design.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;

void write_sine(const juce::File& file, double hz, int samples)
{
    juce::AudioBuffer<float> audio(2, samples);
    for (int i = 0; i < samples; ++i)
        for (int c = 0; c < 2; ++c)
            audio.setSample(c, i, 0.25f * static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * hz * i / rate)));
    Host_Run::write_wav(file, audio, rate);
}

// Gain in dB of the left channel of `out` over `in`, on the last half (the bands have settled).
double measured_db(const juce::File& in, const juce::File& out)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> a(wav.createReaderFor(in.createInputStream().release(), true));
    std::unique_ptr<juce::AudioFormatReader> b(wav.createReaderFor(out.createInputStream().release(), true));
    // A missing file or a length mismatch returns 1000 dB, far outside the 0.05 dB tolerance, so
    // the case fails instead of reading past an end.
    if (a == nullptr || b == nullptr || a->lengthInSamples != b->lengthInSamples)
        return 1000.0;
    const int n = static_cast<int>(a->lengthInSamples);
    juce::AudioBuffer<float> x(2, n), y(2, n);
    a->read(&x, 0, n, 0, true, true);
    b->read(&y, 0, n, 0, true, true);
    // With the 24000-sample tones this is the RMS of samples 12000 to 23999. Both channels carry
    // the same sine, so the left one is enough.
    return 20.0 * std::log10(y.getRMSLevel(0, n / 2, n / 2) / x.getRMSLevel(0, n / 2, n / 2));
}
} // namespace

// Through the built bundle, the equaliser shows the designed magnitudes of its bands.
TEST(HostEQ, RenderedTonesShowTheDesignedMagnitudes)
{
    struct Case
    {
        const char* band;
        int shape;
        double freq, q, gain_db, probe_hz;
    };
    const Case cases[] = {
        {"eqtop3", 3, 1000.0, 0.7, 6.0, 1000.0},  {"eqtop3", 3, 1000.0, 0.7, 6.0, 500.0},
        {"eqtop3", 3, 1000.0, 0.7, 6.0, 2000.0},  {"eqtop2", 2, 100.0, 0.7071, 6.0, 100.0},
        {"eqtop2", 2, 100.0, 0.7071, 6.0, 20000.0}, {"eqtop5", 4, 4000.0, 0.71, -9.0, 12000.0},
    };
    juce::TemporaryFile in(".wav"), out(".wav");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.band << " at " << c.probe_hz << " Hz");
        write_sine(in.getFile(), c.probe_hz, 24000);
        const juce::String b = c.band;
        // The gain text carries a " dB" suffix, while frequency and Q are plain numbers. Auto gain
        // is set off in every run.
        const auto run = Host_Run::run({"render", Host_Run::bundle(), "--in", in.getFile().getFullPathName(), "--out",
                                        out.getFile().getFullPathName(), "--set", "eqtopauto_gain_enabled=Off", "--set",
                                        b + "enabled=On", "--set", b + "freq=" + juce::String(c.freq), "--set",
                                        b + "q=" + juce::String(c.q), "--set", b + "gain=" + juce::String(c.gain_db) + " dB"});
        ASSERT_EQ(run.exit_code, 0) << run.output;
        // The design takes gain as a linear factor, so 6 dB becomes about 1.995 and -9 dB about
        // 0.355.
        const auto sections = Filter_Design::make_band_sections(c.shape, rate, c.freq, c.q, std::pow(10.0, c.gain_db / 20.0));
        ASSERT_TRUE(sections.has_value());
        EXPECT_NEAR(measured_db(in.getFile(), out.getFile()), Filter_Design::band_magnitude_db(*sections, rate, c.probe_hz),
                    0.05);
    }
}
