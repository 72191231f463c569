#include "processor/Parameter_IDs.h"
#include "support/Allocation_Counter.h"
#include "support/Realtime_Context.h"
#include "vst3/Vst3_Host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

// The built bundle in a raw VST3 host: automation arrives through the host's parameter queues and
// every block runs on a thread of its own, inside the real-time scope and the allocation counter.
namespace
{
using Vst3::Plugin;
using Steinberg::int32;

// The oversampler's latency at 48 kHz and 512-sample blocks, as the host must learn it.
constexpr Steinberg::uint32 oversampling_latency = 38;

struct Lane
{
    std::string id;
    int period; // blocks between moves
};

std::vector<Lane> automated_lanes()
{
    std::vector<Lane> lanes;
    for (std::size_t e = 0; e < 2; ++e)
    {
        for (std::size_t b : {0u, 2u, 5u})
            for (const auto& id : {ID::EQ::Band::freq(e, b), ID::EQ::Band::gain(e, b), ID::EQ::Band::q(e, b),
                                   ID::EQ::Band::shape(e, b), ID::EQ::Band::enabled(e, b)})
                lanes.push_back({id.toStdString(), 3});
        lanes.push_back({ID::EQ::enabled(e).toStdString(), 20});
    }
    lanes.push_back({ID::Bypass.toStdString(), 45});
    lanes.push_back({ID::Oversampling_Enabled.toStdString(), 60});
    return lanes;
}

// The lane's value at its `move`th move: discrete parameters step through their values, the
// others sweep most of their range.
double lane_value(int move, int32 step_count, double phase)
{
    if (step_count > 0)
        return static_cast<double>(move % (step_count + 1)) / step_count;
    return 0.5 + 0.45 * std::sin(0.7 * move + phase);
}

// Runs `work` on a new thread, as a host's audio thread.
void on_audio_thread(const std::function<void()>& work) { std::thread(work).join(); }

// One block as the audio thread runs it; returns the heap allocations made inside it.
long run_block(Plugin& plugin, Vst3::Parameter_Changes& changes, Steinberg::tresult& result)
{
    Count_Allocations counter;
    Realtime_Scope realtime;
    result = plugin.process(changes);
    return counter.allocations();
}

// A new thread's first touch of the plug-in's thread-local data makes glibc allocate that thread's
// storage block once. The wrapper touches it only for a value that changes, so a host's parameter
// flushes (no audio) move the parameter away and back before the counted blocks.
void touch_thread_storage(Plugin& plugin, Steinberg::Vst::ParamID id, double value)
{
    for (const double v : {value < 0.5 ? 1.0 : 0.0, value})
    {
        Vst3::Parameter_Changes changes;
        changes.add(id, 0, v);
        Realtime_Scope realtime;
        plugin.flush(changes);
    }
}

float peak(const Plugin& plugin)
{
    float result = 0.0f;
    for (const auto& channel : plugin.output())
        for (float sample : channel)
            result = std::isfinite(sample) ? std::max(result, std::abs(sample)) : INFINITY;
    return result;
}

class Vst3Host : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(plugin.error, "");
        ASSERT_TRUE(plugin.start_processing()) << plugin.error;
    }

    // The controller's description of a parameter (the derived ID must name a real parameter).
    Steinberg::Vst::ParameterInfo info_of(const std::string& id)
    {
        Steinberg::Vst::ParameterInfo info{};
        EXPECT_TRUE(plugin.parameter_info(Plugin::vst_id(id), info)) << id << " is unknown to the controller";
        return info;
    }

    Plugin plugin{ARDENTIS_VST3_PATH};
};
} // namespace

// Hosts and their validators expect every program a plug-in lists to have a name.
TEST_F(Vst3Host, TheOneProgramHasAName)
{
    EXPECT_EQ(plugin.program_names(), std::vector<std::string>{"Default"});
}

// Bands of both equalisers, module enables, bypass and oversampling all move while the host runs
// 300 blocks: the wrapper and the strip must not allocate in any of them.
TEST_F(Vst3Host, AutomationNeverAllocates)
{
    struct Automated
    {
        Steinberg::Vst::ParamID id;
        int32 steps;
        int period;
        double value;
    };
    std::vector<Automated> automated;
    for (const auto& lane : automated_lanes())
    {
        const auto info = info_of(lane.id);
        automated.push_back({info.id, info.stepCount, lane.period, info.defaultNormalizedValue});
    }
    ASSERT_FALSE(HasFailure());

    long allocations = 0;
    int first_allocating_block = -1;
    on_audio_thread([&] {
        touch_thread_storage(plugin, automated.front().id, automated.front().value);
        Vst3::Parameter_Changes changes;
        for (int b = 0; b < 300; ++b)
        {
            changes.clear();
            for (size_t i = 0; i < automated.size(); ++i)
            {
                auto& a = automated[i];
                if (b % a.period != 0)
                    continue;
                // A host's ramp: from where the lane was to its next value across the block.
                const double next = lane_value(b / a.period + 1, a.steps, (double) i);
                changes.add(a.id, 0, a.value);
                changes.add(a.id, Plugin::block / 2, 0.5 * (a.value + next));
                changes.add(a.id, Plugin::block - 1, next);
                a.value = next;
            }
            Steinberg::tresult result = Steinberg::kResultFalse;
            const long in_block = run_block(plugin, changes, result);
            if (in_block > 0 && first_allocating_block < 0)
                first_allocating_block = b;
            allocations += in_block;
            ASSERT_EQ(result, Steinberg::kResultOk) << "block " << b;
            ASSERT_TRUE(std::isfinite(peak(plugin))) << "block " << b;
        }
    });
    EXPECT_EQ(allocations, 0) << "first in block " << first_allocating_block;
}

// The master fader, automated to its floor, silences the output; automated back to 0 dB, the tone
// returns: the queues reach the strip and their last point wins.
TEST_F(Vst3Host, AutomationReachesTheStrip)
{
    const auto master = info_of(ID::MasterOut.toStdString()).id;
    const double zero_db = 100.0 / 124.0;
    on_audio_thread([&] {
        Vst3::Parameter_Changes changes;
        Steinberg::tresult result = Steinberg::kResultFalse;
        for (const auto& [first, last, silent] : {std::tuple{zero_db, 0.0, true}, std::tuple{0.0, zero_db, false}})
        {
            SCOPED_TRACE(testing::Message() << "master out to " << last);
            changes.clear();
            changes.add(master, 0, first);
            changes.add(master, Plugin::block - 1, last);
            for (int b = 0; b < 40; ++b)
            {
                run_block(plugin, changes, result);
                ASSERT_EQ(result, Steinberg::kResultOk);
                changes.clear();
            }
            if (silent)
                EXPECT_EQ(peak(plugin), 0.0f);
            else
                EXPECT_GT(peak(plugin), 0.1f);
        }
    });
}

// Automation switches oversampling on: the host hears of the new latency through
// restartComponent, on a thread other than the audio thread, and then reads the oversampler's.
TEST_F(Vst3Host, HostLearnsTheOversamplingLatency)
{
    const auto oversampling = info_of(ID::Oversampling_Enabled.toStdString()).id;
    EXPECT_EQ(plugin.latency(), 0u);

    std::atomic<bool> stop{false};
    std::thread::id audio_thread;
    std::thread audio([&] {
        audio_thread = std::this_thread::get_id();
        Vst3::Parameter_Changes changes;
        Steinberg::tresult result = Steinberg::kResultFalse;
        // A host keeps calling back at the block rate while the message thread catches up.
        for (int b = 0; !stop && b < 400; ++b)
        {
            changes.clear();
            if (b == 4)
                changes.add(oversampling, 0, 1.0);
            run_block(plugin, changes, result);
            EXPECT_EQ(result, Steinberg::kResultOk);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const auto restart_thread = plugin.handler.wait_for(Steinberg::Vst::kLatencyChanged, std::chrono::seconds(3));
    stop = true;
    audio.join();

    ASSERT_NE(restart_thread, std::thread::id{}) << "no restartComponent(kLatencyChanged)";
    EXPECT_NE(restart_thread, audio_thread) << "the host heard of the latency on its audio thread";
    EXPECT_EQ(plugin.latency(), oversampling_latency);
}

// The host's gain-reduction query answers the sum of the compressor's and the gate's reductions, as
// their meters report them through the output parameter changes, and 0 once processing is
// bypassed, by the strip's own bypass or by the host's.
TEST_F(Vst3Host, HostReadsTheGainReduction)
{
    double db = 1.0;
    ASSERT_TRUE(plugin.gain_reduction_db(db)) << "the controller does not answer the gain-reduction query";
    EXPECT_EQ(db, 0.0) << "a fresh instance";

    Steinberg::Vst::ParamID host_bypass = 0;
    ASSERT_TRUE(plugin.host_bypass(host_bypass));
    const auto id = [&](const juce::String& parameter) { return info_of(parameter.toStdString()).id; };
    // Thresholds run linearly from -60 to 0 dB; the wrapper's controller normalises nothing.
    const auto threshold = [](double level_db) { return (level_db + 60.0) / 60.0; };
    const auto comp_meter = id(ID::Comp_Gain_Reduction), gate_meter = id(ID::Gate_Gain_Reduction);
    struct Bypass
    {
        const char* name;
        Steinberg::Vst::ParamID id;
        double processing, bypassed;
    };
    // The strip's own switch is on (1) while it processes.
    const Bypass bypasses[] = {{"bypass all", id(ID::Bypass), 1.0, 0.0}, {"host bypass", host_bypass, 0.0, 1.0}};
    for (const auto& [name, bypass, processing, bypassed] : bypasses)
    {
        SCOPED_TRACE(name);
        on_audio_thread([&] {
            // The tones peak at -10.5 dB: a -40 dB threshold compresses them to about -30 dB, and
            // the gate after it, at -24 dB, takes more.
            Vst3::Parameter_Changes changes;
            for (const auto& other : bypasses)
                changes.add(other.id, 0, other.processing);
            changes.add(id(ID::Comp::setting("enabled")(0)), 0, 1.0);
            changes.add(id(ID::Comp::setting("threshold")(0)), 0, threshold(-40.0));
            changes.add(id(ID::Gate::setting("enabled")), 0, 1.0);
            changes.add(id(ID::Gate::setting("threshold")), 0, threshold(-24.0));
            double comp = 1.0, gate = 1.0;
            Steinberg::tresult result = Steinberg::kResultFalse;
            for (int b = 0; b < 40; ++b)
            {
                run_block(plugin, changes, result);
                ASSERT_EQ(result, Steinberg::kResultOk);
                changes.clear();
                plugin.output_value(comp_meter, comp);
                plugin.output_value(gate_meter, gate);
            }
            ASSERT_LT(comp, 0.5);
            ASSERT_LT(gate, 0.9);
            ASSERT_GT(gate, 0.1);
            ASSERT_TRUE(plugin.gain_reduction_db(db));
            // The host is told of a change once it moves the parameter by a step of its range
            // (1/4800): within a step of each gain.
            EXPECT_NEAR(db, 20.0 * std::log10(comp) + 20.0 * std::log10(gate),
                        20.0 * std::log10(1.0 + 1.0 / (4800.0 * comp)) + 20.0 * std::log10(1.0 + 1.0 / (4800.0 * gate)));

            changes.add(bypass, 0, bypassed);
            // Past bypass-all's fade-out.
            for (int b = 0; b < 40; ++b)
            {
                run_block(plugin, changes, result);
                changes.clear();
                plugin.output_value(comp_meter, comp);
                plugin.output_value(gate_meter, gate);
            }
            EXPECT_EQ(comp, 1.0);
            EXPECT_EQ(gate, 1.0);
            ASSERT_TRUE(plugin.gain_reduction_db(db));
            EXPECT_EQ(db, 0.0);
        });
    }
}

// The host's component handler offers the context-info extension. The controller answers the
// handler query; a notification on the host's audio thread allocates nothing there, and the
// plug-in reads the channel's name and colour soon after, on a thread of its own.
TEST_F(Vst3Host, ContextNotificationReadsTheChannel)
{
    auto* context = plugin.context_handler();
    ASSERT_NE(context, nullptr) << "the controller does not answer the context-info handler query";

    std::thread::id audio_thread;
    long allocations = -1;
    on_audio_thread([&] {
        audio_thread = std::this_thread::get_id();
        Count_Allocations counter;
        {
            Realtime_Scope realtime;
            context->notifyContextInfoChange("");
        }
        allocations = counter.allocations();
    });
    EXPECT_EQ(allocations, 0);

    for (const char* key : {"name", "color"})
    {
        SCOPED_TRACE(key);
        const auto reader = plugin.handler.channel.wait_for_read(key, std::chrono::seconds(3));
        EXPECT_NE(reader, std::thread::id{}) << "never read";
        EXPECT_NE(reader, audio_thread);
    }
    context->release();
}
