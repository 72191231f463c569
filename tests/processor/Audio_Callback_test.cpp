#include "support/Strip.h"
#include "support/Test_Module.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
const auto tone = Strip::sine(440.0f, 0.5f);
const auto zero = [](int) { return 0.0f; };
const auto one = [](int) { return 1.0f; };

Test_Module& install(Strip& strip, Index::Modules slot, float gain, bool on = true)
{
    auto module = std::make_unique<Test_Module>(strip.processor.info(), slot, gain, on);
    auto& ref = *module;
    strip.processor.set_module(slot, std::move(module));
    strip.processor.prepareToPlay(Strip::rate, Strip::block);
    return ref;
}

// Mix of the processed signal in a block of a DC input of 1 through a module of gain 0.
std::vector<float> wet_mix(const juce::AudioBuffer<float>& out)
{
    std::vector<float> mix;
    for (int i = 0; i < out.getNumSamples(); ++i)
        mix.push_back(1.0f - out.getSample(0, i));
    return mix;
}
} // namespace

TEST(ModuleChain, ModulesRunInTheInstancesOrder)
{
    Strip strip;
    std::vector<int> ran;
    for (int slot = 0; slot < 4; ++slot)
        install(strip, static_cast<Index::Modules>(slot), 1.0f).on_process = [&ran, slot](auto&) { ran.push_back(slot); };

    strip.run(tone, tone);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3}));

    ran.clear();
    strip.processor.info().module_order.move(3, 0); // gate to the front
    strip.run(tone, tone);
    EXPECT_EQ(ran, (std::vector<int>{3, 0, 1, 2}));
}

TEST(ModuleChain, SwitchingAModuleOffFadesThenSkipsIt)
{
    Strip strip(false, true);
    auto& module = install(strip, Index::Comp, 0.0f);
    strip.run(one, one);
    ASSERT_EQ(module.calls, 1);

    strip.set("compenabled", 0.0f);
    std::vector<float> mix;
    for (int b = 0; b < 30; ++b)
    {
        const auto block = wet_mix(strip.run(one, one));
        mix.insert(mix.end(), block.begin(), block.end());
    }
    // Exponential with a 34 ms time constant: e^-1 of the way after 1632 samples.
    EXPECT_NEAR(mix[1631], std::exp(-1.0f), 0.01f);
    EXPECT_EQ(mix.back(), 0.0f);
    const int calls = module.calls;
    strip.run(one, one);
    EXPECT_EQ(module.calls, calls) << "a module that is off and settled is not run";

    // Back on: cleared first, then faded in from dry.
    const int resets = module.resets;
    strip.set("compenabled", 1.0f);
    EXPECT_EQ(module.resets, resets + 1);
    const auto in = wet_mix(strip.run(one, one));
    EXPECT_GT(in.front(), 0.0f);
    EXPECT_LT(in.back(), 0.5f);
    const auto settled = wet_mix(strip.run_blocks(30, one, one));
    EXPECT_EQ(settled.back(), 1.0f);
}

TEST(ModuleChain, AModuleOffAtPrepareIsNotRun)
{
    Strip strip;
    auto& module = install(strip, Index::EQ2, 0.0f, false);
    const auto out = strip.run(tone, tone);
    EXPECT_EQ(module.calls, 0);
    EXPECT_FLOAT_EQ(out.getSample(0, 100), tone(100));
}

TEST(BypassAll, FadesToTheDrySignalThenStopsTheChainWhileFixedStagesAct)
{
    Strip strip;
    auto& module = install(strip, Index::EQ1, 0.0f);
    strip.set("width", 0.0f);
    strip.run_blocks(60, one, zero);

    strip.set("bypass", 0.0f);
    // Width 0 halves a one-sided input whatever the chain does.
    std::vector<float> mix;
    for (int b = 0; b < 30; ++b)
    {
        const auto out = strip.run(one, zero);
        for (int i = 0; i < out.getNumSamples(); ++i)
            mix.push_back(out.getSample(0, i) / 0.5f);
    }
    EXPECT_NEAR(mix[1631], 1.0f - std::exp(-1.0f), 0.01f);
    EXPECT_FLOAT_EQ(mix.back(), 1.0f);
    const int calls = module.calls;
    strip.run(one, zero);
    EXPECT_EQ(module.calls, calls);
    EXPECT_FALSE(strip.processor.info().processing_enabled);

    // Back on: every module is cleared before the fade-in.
    const int resets = module.resets;
    strip.set("bypass", 1.0f);
    EXPECT_EQ(module.resets, resets + 1);
    const auto wet = strip.run_blocks(30, one, zero);
    EXPECT_FLOAT_EQ(wet.getSample(0, 511), 0.0f);
}

TEST(Oversampling, ReportsTheOversamplersIntegerLatencyAndRunsTheChainAtFourTimesTheRate)
{
    Strip strip;
    auto& module = install(strip, Index::Gate, 1.0f);
    EXPECT_EQ(strip.processor.getLatencySamples(), 0);

    strip.set("oversampling enabled", 1.0f);
    const int latency = strip.processor.getLatencySamples();
    EXPECT_GT(latency, 0);
    EXPECT_DOUBLE_EQ(module.changed_rate, 4 * Strip::rate);
    EXPECT_DOUBLE_EQ(strip.processor.info().processing_sample_rate, 4 * Strip::rate);

    size_t seen = 0;
    module.on_process = [&](auto& block) { seen = block.getNumSamples(); };
    // A unit impulse comes out as a band-limited pulse delayed by the reported latency.
    juce::AudioBuffer<float> out(2, 0);
    std::vector<float> response;
    for (int b = 0; b < 2; ++b)
    {
        const auto block = strip.run([](int i) { return i == 0 ? 1.0f : 0.0f; }, zero);
        for (int i = 0; i < block.getNumSamples(); ++i)
            response.push_back(block.getSample(0, i));
    }
    EXPECT_EQ(seen, 4u * Strip::block);
    const auto peak = std::max_element(response.begin(), response.end()) - response.begin();
    EXPECT_NEAR(static_cast<int>(peak), latency, 1);

    strip.set("oversampling enabled", 0.0f);
    EXPECT_EQ(strip.processor.getLatencySamples(), 0);
    EXPECT_DOUBLE_EQ(module.changed_rate, Strip::rate);
}

TEST(Meters, PeaksFallByTheReleaseFactorThenDropToTheFloor)
{
    Strip strip;
    auto& info = strip.processor.info();
    EXPECT_FLOAT_EQ(info.input_level_db[0], -120.0f) << "unset until processing runs";

    strip.run([](int) { return 0.5f; }, [](int) { return 0.25f; });
    EXPECT_NEAR(info.input_level_db[0], -6.0206f, 1e-3f);
    EXPECT_NEAR(info.output_level_db[1], -12.0412f, 1e-3f);
    EXPECT_FLOAT_EQ(info.sidechain_level_db[0], -100.0f);

    strip.run(zero, zero);
    EXPECT_NEAR(info.input_level_db[0], -6.0206f + 20.0f * std::log10(std::pow(0.99992f, 512.0f)), 1e-3f);

    // 0.5 falls below 0.001 after about 77700 samples; then the meter reads the floor at once.
    strip.run_blocks(150, zero, zero);
    EXPECT_GT(info.input_level_db[0], -60.1f);
    strip.run_blocks(5, zero, zero);
    EXPECT_FLOAT_EQ(info.input_level_db[0], -100.0f);
}

// Automation arrives on the audio thread, where telling the host is not allowed: the new latency
// reaches the host at the message thread's next tick, and only from there.
TEST(Oversampling, ASwitchOnTheAudioThreadIsReportedFromTheMessageThread)
{
    struct Latency_Listener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged(juce::AudioProcessor* p, const ChangeDetails& details) override
        {
            if (!details.latencyChanged)
                return;
            reported.push_back(p->getLatencySamples());
            on_message_thread = on_message_thread && juce::MessageManager::existsAndIsCurrentThread();
        }
        std::vector<int> reported;
        bool on_message_thread = true;
    };

    Strip strip;
    Latency_Listener host;
    strip.processor.addListener(&host);
    for (const float on : {1.0f, 0.0f})
    {
        SCOPED_TRACE(on);
        std::thread audio([&] { strip.set("oversampling enabled", on); });
        audio.join();
        EXPECT_TRUE(host.reported.empty() || host.reported.back() != (on != 0.0f ? 38 : 0)) << "told from the audio thread";
        EXPECT_DOUBLE_EQ(strip.processor.info().processing_sample_rate, (on != 0.0f ? 4 : 1) * Strip::rate);

        strip.processor.latency().report_pending();
        ASSERT_FALSE(host.reported.empty());
        EXPECT_EQ(host.reported.back(), on != 0.0f ? 38 : 0);
        EXPECT_EQ(strip.processor.getLatencySamples(), on != 0.0f ? 38 : 0);
    }
    EXPECT_TRUE(host.on_message_thread);
    EXPECT_EQ(host.reported.size(), 2u);
    strip.processor.removeListener(&host);
}

// At 4x the key's oversampler rests while nothing reads the key. When the compressor reads it
// again it must hear the key as it is now, not the loud key its filters held when it stopped.
TEST(Oversampling, AKeyReadAgainCarriesNothingFromBefore)
{
    Strip strip(false, true);
    strip.set(ID::Oversampling_Enabled, 1.0f);
    strip.set(ID::Comp::setting("threshold")(0), -20.0f);
    // Instant times: the gain follows the key sample by sample.
    auto* comp = strip.processor.module(Index::Comp);
    for (const auto kind : {Index::Listener_Kind::attack, Index::Listener_Kind::release})
        comp->getParameterListener(0, 0, kind)->parameterChanged({}, 0.0005f);

    juce::AudioBuffer<float> buffer(4, Strip::block);
    juce::MidiBuffer midi;
    // Main quiet; the key (channels 2 and 3) a square wave of `key` magnitude.
    const auto run = [&](int blocks, float ext_sc_mix, float key) {
        strip.set(ID::Comp::setting("ext_sc_mix")(0), ext_sc_mix);
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < Strip::block; ++i)
                for (int c = 0; c < 4; ++c)
                    buffer.setSample(c, i, (c < 2 ? 0.01f : key) * (i % 2 == 0 ? 1.0f : -1.0f));
            strip.processor.processBlock(buffer, midi);
        }
    };
    const auto deepest_reduction_db = [&] {
        const auto& db = strip.processor.info().gain_reduction_db[0];
        return std::min(db[0].load(), db[1].load());
    };

    run(10, 1.0f, 1.0f);
    ASSERT_LT(deepest_reduction_db(), -10.0f) << "the loud key must have been heard";
    // Not read, while the key falls silent: a running oversampler would have flushed it out.
    run(10, 0.0f, 0.0f);
    run(1, 1.0f, 0.0f);
    EXPECT_EQ(deepest_reduction_db(), 0.0f);
}
