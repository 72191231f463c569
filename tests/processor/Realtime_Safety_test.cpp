#include "support/Allocation_Counter.h"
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
