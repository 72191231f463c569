/*
 * Renders constant-magnitude square waves through the compressor or the gate via the command-line
 * host and checks the gain each one settles on. For each case, run_cases writes the main input
 * and, when the case has one, a key file. It switches on only the module under test and joins each
 * setting to that module's ID stem. It then compares the last output sample with the input
 * magnitude on each channel. The three temporary files are shared by every case of one call and
 * are rewritten before each use.
 */
#include "Host_Run.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

// The compressor and the gate through the built bundle and the command-line host, with the key
// from a sidechain file: the settled gains of constant magnitudes.
namespace
{
constexpr double rate = 48000.0;
constexpr int length = 48000;

// Converts decibels to linear amplitude: -15 dB gives about 0.178 and -6 dB about 0.501.
float from_db(double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }

// A square wave at half the rate, so that every sample has the channel's magnitude.
void write_square(const juce::File& file, const std::vector<float>& magnitudes)
{
    // There is one channel per magnitude, so a key given with a single value is written as a mono
    // file.
    const int channels = static_cast<int>(magnitudes.size());
    juce::AudioBuffer<float> audio(channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample(c, i, i % 2 == 0 ? magnitudes[(size_t) c] : -magnitudes[(size_t) c]);
    Host_Run::write_wav(file, audio, rate);
}

struct Case
{
    const char* name;
    juce::StringArray settings;
    std::array<float, 2> main;
    // No key file when empty; one magnitude is a mono key.
    std::vector<float> key;
    std::array<float, 2> expected_gain;
};

void run_cases(const char* module, const std::vector<Case>& cases)
{
    juce::TemporaryFile in(".wav"), key(".wav"), out(".wav");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        write_square(in.getFile(), {c.main[0], c.main[1]});
        juce::StringArray args{"render", Host_Run::bundle(), "--in", in.getFile().getFullPathName(),
                               "--out", out.getFile().getFullPathName()};
        // Both module switches are always set, so the module not under test is off whatever its
        // default is.
        for (const juce::String other : {"comp", "gate"})
            args.addArray({"--set", other + "enabled=" + (other == module ? "On" : "Off")});
        // Settings are stems joined to the module prefix, so "threshold=-20" becomes
        // "compthreshold=-20".
        for (const auto& setting : c.settings)
            args.addArray({"--set", juce::String(module) + setting});
        if (!c.key.empty())
        {
            write_square(key.getFile(), c.key);
            args.addArray({"--sidechain", key.getFile().getFullPathName()});
        }
        const auto run = Host_Run::run(args);
        ASSERT_EQ(run.exit_code, 0) << run.output;
        const auto audio = Host_Run::read_wav(out.getFile());
        ASSERT_EQ(audio.getNumSamples(), length);
        for (int ch = 0; ch < 2; ++ch)
        {
            // The last of the 48000 samples is read so the detector has had the whole second to
            // settle. Dividing by the input magnitude gives the linear gain.
            const float gain = std::abs(audio.getSample(ch, length - 1)) / c.main[(size_t) ch];
            // The tolerance is 0.2 % of the expected gain, floored at 0.1, so an expected gain of
            // 0 still allows 2e-4.
            EXPECT_NEAR(gain, c.expected_gain[(size_t) ch], 2e-3f * std::max(c.expected_gain[(size_t) ch], 0.1f))
                << "channel " << ch;
        }
    }
}
} // namespace

TEST(HostDynamics, CompressorSettlesOnItsCurveAndHearsItsKey)
{
    // 0 dBFS is 20 dB over a -20 dB threshold. At ratio 4 only 5 dB of that remains, so the gain
    // is -15 dB.
    const float minus_15 = from_db(-15.0);
    run_cases("comp", {
        {"ratio 1 never reduces", {"threshold=-40", "ratio=1"}, {1.0f, 1.0f}, {}, {1.0f, 1.0f}},
        {"0 dBFS at -20 dB, ratio 4: 15 dB", {"threshold=-20", "ratio=4"}, {1.0f, 1.0f}, {}, {minus_15, minus_15}},
        {"1 dB over, in the knee: 1.74 dB", {"threshold=-20", "ratio=4"}, {from_db(-19.0), from_db(-19.0)}, {},
         {from_db(-1.7402), from_db(-1.7402)}},
        {"external key, none connected", {"threshold=-20", "ext_sc_mix=100%"}, {1.0f, 1.0f}, {}, {1.0f, 1.0f}},
        {"external stereo key", {"threshold=-20", "ext_sc_mix=100%"}, {0.01f, 0.01f}, {1.0f, 1.0f}, {minus_15, minus_15}},
        {"external mono key feeds both", {"threshold=-20", "ext_sc_mix=100%"}, {0.01f, 0.01f}, {1.0f}, {minus_15, minus_15}},
        {"external key on the right, unlinked", {"threshold=-20", "ext_sc_mix=100%", "lr_link=0%"}, {0.01f, 0.01f},
         {0.0f, 1.0f}, {1.0f, minus_15}},
        {"cross-linked, signal on the left", {"threshold=-20", "lr_link=200%"}, {1.0f, 0.01f}, {}, {1.0f, minus_15}},
        {"mix 0: the dry input times the final output", {"threshold=-20", "mix=0%", "final_output=-6"}, {1.0f, 0.5f}, {},
         {from_db(-6.0), from_db(-6.0)}},
        {"listening, no sidechain band: the input itself", {"threshold=-60", "sc_eq_listen_enabled=On"}, {1.0f, 1.0f}, {},
         {1.0f, 1.0f}},
    });
}

// The gate hears a silent key where silence matters, so that its gain shows on a signal.
TEST(HostDynamics, GateFollowsItsExpansionLaw)
{
    // -26.0206 dB lies 6.0206 dB below the -20 dB threshold, which is a factor of 2. Ratio 2
    // doubles that shortfall, giving a gain of -6.02 dB, or 0.5. Ratio 4 quadruples it, giving
    // -18.06 dB, or 0.125.
    const float six_under = from_db(-26.0206);
    run_cases("gate", {
        {"ratio 1 is unity for a silent key", {"threshold=-20", "ratio=1", "ext_sc_mix=100%"}, {0.5f, 0.5f}, {0.0f, 0.0f},
         {1.0f, 1.0f}},
        {"ratio 2 closes fully on a silent key", {"threshold=-20", "ratio=2", "ext_sc_mix=100%"}, {0.5f, 0.5f},
         {0.0f, 0.0f}, {0.0f, 0.0f}},
        {"6 dB under, ratio 2", {"threshold=-20", "ratio=2"}, {six_under, six_under}, {}, {0.5f, 0.5f}},
        {"6 dB under, ratio 4", {"threshold=-20", "ratio=4"}, {six_under, six_under}, {}, {0.125f, 0.125f}},
    });
}
