#include "support/Allocation_Counter.h"
#include "support/Realtime_Context.h"
#include "support/Strip.h"
#include "support/Test_Module.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The audio thread as the VST3 wrapper runs it: each block's automation is applied on this
// thread right before processBlock (the wrapper's process call does so before it takes the
// callback lock), and both run inside the counted, real-time region. Changes are resolved to
// their parameters beforehand, as the wrapper holds its parameters; a change to the value the
// parameter already has is dropped, as the wrapper drops it.
class Audio_Thread
{
public:
    explicit Audio_Thread(Strip& s) : strip(s), buffer(s.processor.getTotalNumInputChannels(), Strip::block)
    {
        queued.reserve(512);
    }

    void automate(const juce::String& id, float plain)
    {
        auto* p = strip.processor.parameters().getParameter(id);
        queued.push_back({p, p->convertTo0to1(plain)});
    }

    // Something else the audio thread does before the next block (a reorder from the record).
    void also(std::function<void()> action) { extra = std::move(action); }

    // Runs `blocks` blocks, the queued automation delivered before the first; returns the
    // allocations and releases counted on this thread.
    long run(int blocks)
    {
        long total = 0;
        for (int b = 0; b < blocks; ++b)
        {
            fill();
            Count_Allocations counter;
            {
                Realtime_Scope audio_thread;
                for (const auto& change : queued)
                    if (change.parameter->getValue() != change.normalised)
                        change.parameter->setValueNotifyingHost(change.normalised);
                if (extra)
                    extra();
                strip.processor.processBlock(buffer, midi);
            }
            total += counter.allocations();
            queued.clear();
            extra = nullptr;
        }
        return total;
    }

private:
    struct Change
    {
        juce::RangedAudioParameter* parameter;
        float normalised;
    };

    void fill()
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < Strip::block; ++i)
                buffer.setSample(c, i, 0.5f * std::sin(0.01f * (float) (position + i) * (float) (c + 1)));
        position += Strip::block;
    }

    Strip& strip;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::vector<Change> queued;
    std::function<void()> extra;
    int position = 0;
};
} // namespace

// The counter must see what a careless audio callback would do: JUCE's containers allocate with
// the malloc family, not with operator new. Each allocation escapes through `seen`, or the
// compiler may leave out an allocation that is freed at once.
TEST(RealtimeSafety, CounterSeesEveryKindOfAllocation)
{
    static void* volatile seen = nullptr;
    if (!Allocation_Counter::available())
        GTEST_SKIP() << "this build's sanitizer reports allocations itself";
    void* outside = std::malloc(64);
    void* outside_too = std::malloc(64);
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"AudioBuffer constructed", [] { juce::AudioBuffer<float> b(2, 4096); }},
        {"Array grown", [] { juce::Array<float> a; for (int i = 0; i < 100; ++i) a.add((float) i); }},
        {"operator new", [] { auto p = std::make_unique<std::vector<float>>(100); }},
        {"over-aligned operator new", [] { struct alignas(64) Wide { float x[16]; }; auto p = std::make_unique<Wide>(); seen = p.get(); }},
        {"calloc", [] { seen = std::calloc(16, 4); std::free(seen); }},
        {"posix_memalign", [] { void* p = nullptr; if (posix_memalign(&p, 64, 256) == 0) std::free(p); }},
        {"free only", [&] { std::free(outside); }},
        {"realloc", [&] { outside_too = std::realloc(outside_too, 1 << 20); }},
    };
    for (const auto& [name, action] : cases)
    {
        SCOPED_TRACE(name);
        Count_Allocations counter;
        action();
        EXPECT_GT(counter.allocations(), 0);
    }
    std::free(outside_too);
}

// Every state the callback can be in, with every change delivered on the audio thread: steady,
// ramps, module and bypass-all fades, a reorder, oversampling switched either way, mono.
TEST(RealtimeSafety, AutomatedProcessBlockNeverAllocates)
{
    for (const bool oversampling : {false, true})
        for (const bool mono : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "oversampling " << oversampling << " mono " << mono);
            Strip strip(mono);
            for (const auto slot : {Index::Comp, Index::Gate})
                strip.processor.set_module(slot, std::make_unique<Test_Module>(strip.processor.info(), slot, 0.9f));
            strip.set(ID::EQ::Band::enabled(0, 2), 1.0f);
            strip.set("oversampling enabled", oversampling ? 1.0f : 0.0f);
            strip.processor.prepareToPlay(Strip::rate, Strip::block);
            Audio_Thread audio(strip);
            EXPECT_EQ(audio.run(4), 0) << "steady";

            for (const auto& [id, value] : {std::pair<const char*, float>{"input", 9.0f}, {"lr balance", -0.4f},
                                            {"width", 2.5f}, {"pan", 0.3f}, {"master out", -12.0f},
                                            {"compenabled", 0.0f}, {"eqbotenabled", 1.0f}, {"eqtopenabled", 0.0f},
                                            {"eqbotoutput", -6.0f}, {"eqtopauto_gain_enabled", 0.0f}})
                audio.automate(id, value);
            EXPECT_EQ(audio.run(4), 0) << "ramps and module fades";

            audio.automate("bypass", 0.0f);
            EXPECT_EQ(audio.run(40), 0) << "bypass-all fade and bypassed";
            audio.automate("bypass", 1.0f);
            audio.also([&] { strip.processor.info().module_order.move(0, 2); });
            EXPECT_EQ(audio.run(4), 0) << "bypass-all fade-in and reorder";
            audio.automate("oversampling enabled", oversampling ? 0.0f : 1.0f);
            EXPECT_EQ(audio.run(4), 0) << "oversampling switched while running";
            audio.automate("oversampling enabled", oversampling ? 1.0f : 0.0f);
            EXPECT_EQ(audio.run(4), 0) << "oversampling switched back";
        }
}

// Both equalisers with every shape and stereo mode, their bands automated every other block so
// they glide and fade all the time: designs, shelf solves and the automatic gain's integration
// all run on the audio thread.
TEST(RealtimeSafety, AutomatedGlidingEqualisersNeverAllocate)
{
    for (const bool oversampling : {false, true})
    {
        SCOPED_TRACE(testing::Message() << "oversampling " << oversampling);
        Strip strip;
        strip.set("oversampling enabled", oversampling ? 1.0f : 0.0f);
        strip.set("eqbotenabled", 1.0f);
        strip.processor.prepareToPlay(Strip::rate, Strip::block);
        Audio_Thread audio(strip);
        long allocations = 0;
        for (int step = 0; step < 24; ++step)
        {
            for (size_t e = 0; e < 2; ++e)
                for (size_t b = 0; b < 6; ++b)
                {
                    namespace Band = ID::EQ::Band;
                    const auto k = static_cast<float>((step + (int) b + 3 * (int) e) % 7);
                    audio.automate(Band::enabled(e, b), step % 5 == 4 && b == 0 ? 0.0f : 1.0f);
                    audio.automate(Band::shape(e, b), k);
                    audio.automate(Band::stereo_mode(e, b), static_cast<float>((step + (int) b) % 5));
                    audio.automate(Band::freq(e, b), 30.0f * std::pow(1.9f, k + (float) b));
                    audio.automate(Band::gain(e, b), step % 2 == 0 ? 9.0f : -12.0f);
                    audio.automate(Band::q(e, b), 0.3f + k);
                    audio.automate(Band::balance(e, b), 0.5f - 0.25f * k);
                    audio.automate(Band::listen(e, b), step % 6 == 5 && b == 3 ? 1.0f : 0.0f);
                }
            allocations += audio.run(2);
        }
        EXPECT_EQ(allocations, 0);
    }
}

// The compressor and the gate with their sidechain equalisers, every setting automated on the
// audio thread, listen mode and the modules switched either way, at both rates.
TEST(RealtimeSafety, AutomatedDynamicsNeverAllocate)
{
    for (const bool oversampling : {false, true})
    {
        SCOPED_TRACE(testing::Message() << "oversampling " << oversampling);
        Strip strip(false, true);
        strip.set("gateenabled", 1.0f);
        strip.set("oversampling enabled", oversampling ? 1.0f : 0.0f);
        strip.processor.prepareToPlay(Strip::rate, Strip::block);
        Audio_Thread audio(strip);
        long allocations = 0;
        std::array<float, 2> deepest_db{0.0f, 0.0f};
        for (int step = 0; step < 12; ++step)
        {
            const auto k = static_cast<float>(step % 4);
            for (const juce::String prefix : {"comp", "gate"})
            {
                const auto id = [&](const char* setting) { return prefix + setting; };
                audio.automate(id("threshold"), -10.0f - 12.0f * k);
                audio.automate(id("ratio"), 1.0f + 5.0f * k);
                audio.automate(id("attack"), 0.1f + 30.0f * k);
                audio.automate(id("release"), 10.0f + 400.0f * k);
                audio.automate(id("output"), 3.0f * k);
                audio.automate(id("mix"), 1.0f - 0.25f * k);
                audio.automate(id("ext_sc_mix"), 0.25f * k);
                audio.automate(id("lr_link"), 0.5f * k);
                audio.automate(id("final_output"), -2.0f * k);
                audio.automate(id("sc_eq_listen_enabled"), step % 5 == 4 ? 1.0f : 0.0f);
                for (size_t b = 0; b < 3; ++b)
                {
                    const auto sc = [&](const char* setting) { return prefix + "sc_eq" + band_number(b) + setting; };
                    audio.automate(sc("enabled"), 1.0f);
                    audio.automate(sc("freq"), 100.0f * std::pow(3.0f, k + (float) b));
                    audio.automate(sc("gain"), step % 2 == 0 ? 6.0f : -9.0f);
                    audio.automate(sc("q"), 0.5f + k);
                }
            }
            audio.automate("compenabled", step % 6 == 5 ? 0.0f : 1.0f);
            allocations += audio.run(2);
            for (size_t m = 0; m < 2; ++m)
                deepest_db[m] = std::min(deepest_db[m], strip.processor.info().gain_reduction_db[m][0].load());
        }
        EXPECT_EQ(allocations, 0);
        // Both modules did reduce: their whole path ran.
        EXPECT_LT(deepest_db[0], -0.1f);
        EXPECT_LT(deepest_db[1], -0.1f);
    }
}

// The distortion stage with every setting automated on the audio thread: each character in turn,
// the threshold, output and mix moving, the stage switched off and on (its reset draws new seeds),
// and bypass-all's reset, at both rates.
TEST(RealtimeSafety, AutomatedDistortionNeverAllocates)
{
    for (const bool oversampling : {false, true})
    {
        SCOPED_TRACE(testing::Message() << "oversampling " << oversampling);
        Strip strip;
        strip.set(ID::Distortion_Enabled, 1.0f);
        strip.set("oversampling enabled", oversampling ? 1.0f : 0.0f);
        strip.processor.prepareToPlay(Strip::rate, Strip::block);
        Audio_Thread audio(strip);
        long allocations = 0;
        float loudest_meter = 0.0f;
        for (int step = 0; step < 18; ++step)
        {
            const auto k = static_cast<float>(step % 4);
            audio.automate(ID::Distortion_Type, static_cast<float>(step % 3));
            audio.automate(ID::Distortion_Threshold, -6.0f - 12.0f * k);
            audio.automate(ID::Distortion_Output, 3.0f - 4.0f * k);
            audio.automate(ID::Distortion_Mix, 1.0f - 0.3f * k);
            audio.automate(ID::Distortion_Enabled, step % 7 == 6 ? 0.0f : 1.0f);
            audio.automate("bypass", step % 9 == 8 ? 0.0f : 1.0f);
            allocations += audio.run(2);
            loudest_meter = std::max(loudest_meter, strip.processor.info().distortion.meter.load());
        }
        EXPECT_EQ(allocations, 0);
        // The stage did run: its meter saw the signal driven by at least 6 dB.
        EXPECT_GT(loudest_meter, 0.9f);
    }
}
