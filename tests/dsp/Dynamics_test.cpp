#include "dsp/Gate_Law.h"
#include "dsp/Levels.h"
#include "support/Strip.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace
{
constexpr int block = Strip::block;

// The compressor or the gate of a prepared strip, run on its own: blocks of a constant magnitude
// (a square wave, so that every sample's level is the same) with an optional external key.
struct Dynamics_Bench
{
    Strip strip;
    Index::Modules slot;
    juce::AudioBuffer<float> main{2, block}, key{2, block};

    explicit Dynamics_Bench(Index::Modules which) : slot(which)
    {
        // On from the start, with no fade-in to wait for.
        set("enabled", 1.0f);
        strip.processor.prepareToPlay(Strip::rate, block);
        key.clear();
    }

    juce::String id(const char* setting) const
    {
        return slot == Index::Comp ? ID::Comp::setting(setting)(0) : ID::Gate::setting(setting);
    }
    void set(const char* setting, float plain) { strip.set(id(setting), plain); }
    float value(const char* setting) { return strip.processor.parameters().getRawParameterValue(id(setting))->load(); }

    static float square(int i, float magnitude) { return i % 2 == 0 ? magnitude : -magnitude; }

    // Runs `seconds` of the magnitudes given; the last block stays in `main`.
    void run(double seconds, float left, float right, float key_left = 0.0f, float key_right = 0.0f)
    {
        const int blocks = static_cast<int>(std::ceil(seconds * Strip::rate / block));
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < block; ++i)
            {
                main.setSample(0, i, square(i, left));
                main.setSample(1, i, square(i, right));
                key.setSample(0, i, square(i, key_left));
                key.setSample(1, i, square(i, key_right));
            }
            juce::dsp::AudioBlock<float> m(main), k(key);
            auto* module = strip.processor.module(slot);
            module->process(m, k);
            module->end_block();
        }
    }

    // The gain the last sample of channel c got.
    float gain(int c, float magnitude) const { return std::abs(main.getSample(c, block - 1)) / magnitude; }

    float published_reduction()
    {
        const auto& gr = slot == Index::Comp ? ID::Comp_Gain_Reduction : ID::Gate_Gain_Reduction;
        return strip.processor.parameters().getParameter(gr)->getValue();
    }
};

float db_to_gain(double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }

// The soft knee's reduction at `over` dB above the threshold, for a ratio.
double knee_reduction_db(double over, double ratio)
{
    const double knee = 24.0 - 21.0 * std::log2(ratio) / std::log2(20.0);
    const double slope = 1.0 - 1.0 / ratio;
    if (over <= -knee / 2)
        return 0.0;
    if (over < knee / 2)
        return slope * (over + knee / 2) * (over + knee / 2) / (2 * knee);
    return slope * over;
}
} // namespace

// Settled gains of the compressor at constant levels, against the static curve.
TEST(Compressor, SettlesOnTheStaticCurve)
{
    struct Case
    {
        std::string name;
        float threshold_db, ratio, level_db, expected_reduction_db;
    };
    const Case cases[] = {
        {"ratio 1 never reduces", -40.0f, 1.0f, 0.0f, 0.0f},
        {"0 dBFS at -20 dB, ratio 4: 15 dB", -20.0f, 4.0f, 0.0f, 15.0f},
        {"1 dB over, inside the knee: about 1.74 dB", -20.0f, 4.0f, -19.0f, 1.7402f},
        {"well under the knee: nothing", -20.0f, 4.0f, -40.0f, 0.0f},
        {"ratio 20, 10 dB over", -30.0f, 20.0f, -20.0f, static_cast<float>(knee_reduction_db(10.0, 20.0))},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Dynamics_Bench comp(Index::Comp);
        comp.set("threshold", c.threshold_db);
        comp.set("ratio", c.ratio);
        const float magnitude = db_to_gain(c.level_db);
        comp.run(1.0, magnitude, magnitude);
        const float expected = db_to_gain(-c.expected_reduction_db);
        EXPECT_NEAR(comp.gain(0, magnitude), expected, 1e-3f * expected);
        EXPECT_NEAR(comp.gain(1, magnitude), expected, 1e-3f * expected);
        // The host's meter: the block's smallest gain, within one step of the parameter.
        EXPECT_NEAR(comp.published_reduction(), expected, 1.0f / 4800.0f);
    }
}

// Attack and release shorter than a microsecond jump straight to the static curve; the
// parameters cannot go that low, so the listeners are called as a host-side change would.
TEST(Compressor, TimesUnderAMicrosecondAreInstant)
{
    for (const bool attack : {true, false})
    {
        SCOPED_TRACE(attack ? "attack" : "release");
        Dynamics_Bench comp(Index::Comp);
        comp.set("threshold", -20.0f);
        auto* module = comp.strip.processor.module(Index::Comp);
        using namespace Index::Listener_Kind;
        module->getParameterListener(0, 0, attack ? Index::Listener_Kind::attack : release)
            ->parameterChanged({}, 0.0005f);
        // From rest to loud (attack) or from loud to quiet (release), within one block.
        if (!attack)
            comp.run(1.0, 1.0f, 1.0f);
        const float magnitude = attack ? 1.0f : 0.01f;
        comp.run(1.0 / 48000.0 * block, magnitude, magnitude);
        const float expected = attack ? db_to_gain(-15.0) : 1.0f;
        EXPECT_NEAR(comp.main.getSample(0, 0) / magnitude, expected, 1e-4f);
    }
}

// The detector's inputs: link, cross-link and the external key.
TEST(Compressor, DetectorHearsTheLinkAndTheKey)
{
    struct Case
    {
        std::string name;
        float lr_link, ext_sc_mix, left, right, key_left, key_right;
        float expected_left_db, expected_right_db;
    };
    const Case cases[] = {
        // Cross-linked: each channel reacts to the other only.
        {"cross-link, signal on the left", 2.0f, 0.0f, 1.0f, 0.01f, 0.0f, 0.0f, 0.0f, -15.0f},
        {"no link, signal on the left", 0.0f, 0.0f, 1.0f, 0.01f, 0.0f, 0.0f, -15.0f, 0.0f},
        // Fully external with a silent key: nothing reaches the detector.
        {"external, key silent", 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"external, loud key", 1.0f, 1.0f, 0.01f, 0.01f, 1.0f, 1.0f, -15.0f, -15.0f},
        {"external, key on the right only, unlinked", 0.0f, 1.0f, 0.01f, 0.01f, 0.0f, 1.0f, 0.0f, -15.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Dynamics_Bench comp(Index::Comp);
        comp.set("threshold", -20.0f);
        comp.set("lr_link", c.lr_link);
        comp.set("ext_sc_mix", c.ext_sc_mix);
        comp.run(1.0, c.left, c.right, c.key_left, c.key_right);
        EXPECT_NEAR(comp.gain(0, c.left), db_to_gain(c.expected_left_db), 2e-3f);
        EXPECT_NEAR(comp.gain(1, c.right), db_to_gain(c.expected_right_db), 2e-3f);
    }
}

// "mix" 0 is the dry input times the final output; "output" only acts on the compressed part.
TEST(Compressor, MixZeroIsTheDryInputTimesTheFinalOutput)
{
    Dynamics_Bench comp(Index::Comp);
    comp.set("threshold", -20.0f);
    comp.set("mix", 0.0f);
    comp.set("output", 12.0f);
    comp.set("final_output", -6.0f);
    comp.run(1.0, 1.0f, 0.5f);
    EXPECT_NEAR(comp.gain(0, 1.0f), db_to_gain(-6.0), 1e-4f);
    EXPECT_NEAR(comp.gain(1, 0.5f), db_to_gain(-6.0), 1e-4f);
}

// Listening plays the input through the sidechain equaliser alone: no compression, no gains.
TEST(Compressor, ListenPlaysTheSidechainEqualisedInput)
{
    Dynamics_Bench comp(Index::Comp);
    comp.set("threshold", -60.0f);
    comp.set("final_output", -12.0f);
    comp.strip.set(ID::Comp::sc_eq("gain")(1), -12.0f);
    comp.strip.set(ID::Comp::sc_eq("freq")(1), 12000.0f);
    comp.strip.set(ID::Comp::sc_eq("enabled")(1), 1.0f);
    comp.set("sc_eq_listen_enabled", 1.0f);
    // The square wave's fundamental is at 24 kHz, where the 12 kHz peak of -12 dB still takes
    // some level off; the listen mode must show that and nothing else.
    comp.run(1.0, 0.5f, 0.5f);
    const float heard = comp.gain(0, 0.5f);
    EXPECT_LT(heard, 0.99f);
    EXPECT_GT(heard, db_to_gain(-12.5));

    comp.set("sc_eq_listen_enabled", 0.0f);
    comp.run(1.0, 0.5f, 0.5f);
    EXPECT_LT(comp.gain(0, 0.5f), db_to_gain(-12.0 - 20.0));
}

TEST(Gate, SettlesOnTheExpansionLaw)
{
    struct Case
    {
        std::string name;
        float ratio, level_db, expected_gain;
    };
    // Threshold -20 dB; the level detector holds a constant magnitude exactly.
    const Case cases[] = {
        {"ratio 1 is unity even for silence", 1.0f, -200.0f, 1.0f},
        {"ratio 2 closes fully on silence", 2.0f, -200.0f, 0.0f},
        {"6 dB under, ratio 2", 2.0f, -26.0206f, 0.5f},
        {"6 dB under, ratio 4", 4.0f, -26.0206f, 0.125f},
        {"over the threshold is unity", 4.0f, -10.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Dynamics_Bench gate(Index::Gate);
        gate.set("threshold", -20.0f);
        gate.set("ratio", c.ratio);
        const float magnitude = c.level_db < -150.0f ? 0.0f : db_to_gain(c.level_db);
        gate.run(2.0, magnitude, magnitude);
        // In silence the output is 0 whatever the gain: the published meter tells the gain.
        const float gain = magnitude == 0.0f ? gate.published_reduction() : gate.gain(0, magnitude);
        EXPECT_NEAR(gain, c.expected_gain, 1e-3f);
        EXPECT_NEAR(gate.published_reduction(), c.expected_gain, 1.0f / 4800.0f);
    }
}

// The meter and the host's reduction return to rest when a module stops running.
TEST(Dynamics, ReductionReturnsToRestWhenTheModuleStops)
{
    for (const auto slot : {Index::Comp, Index::Gate})
    {
        SCOPED_TRACE(slot == Index::Comp ? "compressor" : "gate");
        Dynamics_Bench bench(slot);
        bench.set("threshold", -20.0f);
        bench.run(0.5, slot == Index::Comp ? 1.0f : 0.01f, slot == Index::Comp ? 1.0f : 0.01f);
        EXPECT_LT(bench.published_reduction(), 0.5f);
        const auto& meter = bench.strip.processor.info().gain_reduction_db[slot == Index::Comp ? 0 : 1];
        EXPECT_LT(meter[0].load(), -6.0f);

        bench.set("enabled", 0.0f);
        bench.run(0.5, 1.0f, 1.0f);
        EXPECT_EQ(bench.published_reduction(), 1.0f);
        EXPECT_EQ(meter[0].load(), 0.0f);
    }
}

// A fresh instance shows no reduction rather than the parameter's default.
TEST(Dynamics, FreshInstanceReportsNoReduction)
{
    VelquinAudioProcessor processor;
    for (const auto* id : {&ID::Comp_Gain_Reduction, &ID::Gate_Gain_Reduction})
        EXPECT_EQ(processor.parameters().getParameter(*id)->getValue(), 1.0f) << *id;
}

// Both gain computers against their formulas written out sample by sample in double precision
// with the library's logarithm and power: a tone whose level sweeps up and down over 90 dB, in and
// out of the knee and the threshold, with attack and release at work.
TEST(Dynamics, GainsMatchTheFormulasInDoublePrecision)
{
    // The settings as the parameters hold them, which may be a rounding step off what was set.
    double threshold, ratio, attack, release;
    const auto coefficient = [](double ms) { return std::exp((-1.0 / Strip::rate) / (ms / 1000.0)); };
    const auto follow = [&](double& e, double x) { e = (e - x) * (e < x ? attack : release) + x; };

    double envelope = 0.0, level = 0.0;
    const auto compressor = [&](double x) {
        const double level_db = std::max(20.0 * std::log10(std::max(x, 1e-5)), -100.0);
        follow(envelope, knee_reduction_db(level_db - threshold, ratio));
        return std::pow(10.0, -envelope / 20.0);
    };
    const double level_release = std::exp(-2.0 * std::numbers::pi * 20.0 / Strip::rate);
    const auto gate = [&](double x) {
        level = x * x > level ? x * x : (level - x * x) * level_release + x * x;
        follow(envelope, std::sqrt(level));
        const double linear_threshold = std::pow(10.0, threshold / 20.0);
        return envelope > linear_threshold ? 1.0 : std::pow(envelope / linear_threshold, ratio - 1.0);
    };
    struct Case
    {
        const char* name;
        Index::Modules slot;
        std::function<double(double)> reference;
    };
    const Case cases[] = {{"compressor", Index::Comp, compressor}, {"gate", Index::Gate, gate}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Dynamics_Bench bench(c.slot);
        bench.set("threshold", -30.0f);
        bench.set("ratio", 3.0f);
        bench.set("attack", 1.0f);
        bench.set("release", 50.0f);
        threshold = bench.value("threshold");
        ratio = bench.value("ratio");
        attack = coefficient(bench.value("attack"));
        release = coefficient(bench.value("release"));
        envelope = level = 0.0;

        double worst = 0.0, lowest = 1.0;
        for (int b = 0; b < 100; ++b)
        {
            std::array<float, block> input;
            for (int i = 0; i < block; ++i)
            {
                // 997 Hz, its level up and down between -84 and +6 dB about once a second.
                const int t = b * block + i;
                const double phase = std::fmod(t / 24000.0, 2.0);
                const double level_db = -84.0 + 90.0 * (phase < 1.0 ? phase : 2.0 - phase);
                input[(size_t) i] = static_cast<float>(std::pow(10.0, level_db / 20.0) *
                                                       std::sin(2.0 * std::numbers::pi * 997.0 * t / Strip::rate));
                for (int ch = 0; ch < 2; ++ch)
                    bench.main.setSample(ch, i, input[(size_t) i]);
            }
            juce::dsp::AudioBlock<float> m(bench.main), k(bench.key);
            bench.strip.processor.module(c.slot)->process(m, k);
            for (int i = 0; i < block; ++i)
            {
                const double x = input[(size_t) i];
                const double expected = c.reference(std::abs(x));
                lowest = std::min(lowest, expected);
                if (std::abs(x) < 1e-30)
                    continue;
                for (int ch = 0; ch < 2; ++ch)
                    worst = std::max(worst, std::abs(bench.main.getSample(ch, i) / x - expected) / expected);
            }
        }
        EXPECT_LT(worst, 1e-6);
        // The sweep took it deep into its work: 36 dB over -30 at ratio 3 asks for 24 dB; 54 dB
        // under it, 108 dB of expansion.
        EXPECT_LT(lowest, c.slot == Index::Comp ? 0.1 : 1e-4);
    }
}

// The gate's law compiled for each instruction set gives the same gains bit for bit, over
// envelopes from silence through the threshold to far above it, for ratios 1 to 20.
TEST(Gate, LawIsTheSameInEveryInstructionSet)
{
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no avx2 here";
    std::vector<double> envelopes{0.0};
    for (double db = -160.0; db <= 20.0; db += 0.37)
        envelopes.push_back(std::pow(10.0, db / 20.0));
    for (const double ratio : {1.0, 1.5, 4.0, 20.0})
    {
        SCOPED_TRACE(ratio);
        const double threshold = 0.05;
        const Gate_Law law{threshold, 1.0 / threshold, ratio - 1.0, ratio == 1.0 ? 1.0 : 0.0};
        std::vector<float> baseline(envelopes.size()), wide(envelopes.size());
        gate_law_sse2(law, envelopes.data(), baseline.data(), envelopes.size());
        gate_law_avx2(law, envelopes.data(), wide.data(), envelopes.size());
        EXPECT_EQ(baseline, wide);
    }
}
