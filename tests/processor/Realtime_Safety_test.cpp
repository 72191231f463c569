#include "support/Allocation_Counter.h"
#include "support/Realtime_Context.h"
#include "support/Strip.h"
#include "support/Test_Module.h"

#include <gtest/gtest.h>

namespace
{
// Runs `blocks` blocks and counts the heap allocations made inside processBlock.
long allocations_while_processing(Strip& strip, int blocks)
{
    juce::AudioBuffer<float> buffer(strip.processor.getTotalNumInputChannels(), Strip::block);
    juce::MidiBuffer midi;
    long total = 0;
    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < Strip::block; ++i)
                buffer.setSample(c, i, std::sin(0.01f * (float) (b * Strip::block + i) * (float) (c + 1)));
        Count_Allocations counter;
        Realtime_Scope realtime;
        strip.processor.processBlock(buffer, midi);
        total += counter.allocations();
    }
    return total;
}
} // namespace

TEST(RealtimeSafety, CounterSeesAllocations)
{
    Count_Allocations counter;
    auto p = std::make_unique<std::vector<float>>(100);
    EXPECT_GE(counter.allocations(), 2);
}

// Every state the callback can be in: steady, ramps, module and bypass-all fades, reorders,
// oversampling on and off, mono.
TEST(RealtimeSafety, ProcessBlockNeverAllocates)
{
    for (const bool oversampling : {false, true})
        for (const bool mono : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "oversampling " << oversampling << " mono " << mono);
            Strip strip(mono);
            for (int slot = 0; slot < 4; ++slot)
                strip.processor.set_module(static_cast<Index::Modules>(slot),
                                           std::make_unique<Test_Module>(strip.processor.info(),
                                                                         static_cast<Index::Modules>(slot), 0.9f));
            strip.set("oversampling enabled", oversampling ? 1.0f : 0.0f);
            strip.processor.prepareToPlay(Strip::rate, Strip::block);
            EXPECT_EQ(allocations_while_processing(strip, 4), 0) << "steady";

            strip.set("input", 9.0f);
            strip.set("lr balance", -0.4f);
            strip.set("width", 2.5f);
            strip.set("pan", 0.3f);
            strip.set("master out", -12.0f);
            strip.set("compenabled", 0.0f);
            strip.set("eqbotenabled", 1.0f);
            EXPECT_EQ(allocations_while_processing(strip, 4), 0) << "ramps and module fades";

            strip.set("bypass", 0.0f);
            EXPECT_EQ(allocations_while_processing(strip, 40), 0) << "bypass-all fade and bypassed";
            strip.set("bypass", 1.0f);
            strip.processor.info().module_order.move(0, 2);
            EXPECT_EQ(allocations_while_processing(strip, 4), 0) << "bypass-all fade-in and reorder";
            strip.set("oversampling enabled", oversampling ? 0.0f : 1.0f);
            EXPECT_EQ(allocations_while_processing(strip, 4), 0) << "oversampling switched while running";
        }
}

// Both equalisers with every shape and stereo mode, gliding and fading all the time.
TEST(RealtimeSafety, GlidingEqualisersNeverAllocate)
{
    for (const bool oversampling : {false, true})
    {
        SCOPED_TRACE(testing::Message() << "oversampling " << oversampling);
        Strip strip;
        strip.set("oversampling enabled", oversampling ? 1.0f : 0.0f);
        strip.set("eqbotenabled", 1.0f);
        strip.processor.prepareToPlay(Strip::rate, Strip::block);
        long allocations = 0;
        for (int step = 0; step < 24; ++step)
        {
            for (size_t e = 0; e < 2; ++e)
                for (size_t b = 0; b < 6; ++b)
                {
                    const auto k = static_cast<float>((step + (int) b + 3 * (int) e) % 7);
                    strip.set(ID::EQ::Band::enabled(e, b), step % 5 == 4 && b == 0 ? 0.0f : 1.0f);
                    strip.set(ID::EQ::Band::shape(e, b), k);
                    strip.set(ID::EQ::Band::stereo_mode(e, b), static_cast<float>((step + (int) b) % 5));
                    strip.set(ID::EQ::Band::freq(e, b), 30.0f * std::pow(1.9f, k + (float) b));
                    strip.set(ID::EQ::Band::gain(e, b), step % 2 == 0 ? 9.0f : -12.0f);
                    strip.set(ID::EQ::Band::q(e, b), 0.3f + k);
                    strip.set(ID::EQ::Band::balance(e, b), 0.5f - 0.25f * k);
                    strip.set(ID::EQ::Band::listen(e, b), step % 6 == 5 && b == 3 ? 1.0f : 0.0f);
                }
            allocations += allocations_while_processing(strip, 2);
        }
        EXPECT_EQ(allocations, 0);
    }
}
