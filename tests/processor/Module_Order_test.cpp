#include "processor/Module_Order.h"

#include "support/Strip.h"
#include "support/Test_Module.h"

#include <gtest/gtest.h>

#include <thread>

TEST(ModuleOrder, MovesShiftTheModulesBetween)
{
    struct Case
    {
        Module_Order::Order start;
        int from, to;
        Module_Order::Order result;
    };
    const Case cases[] = {
        {{0, 1, 2, 3}, 3, 0, {3, 0, 1, 2}}, // gate to the front
        {{0, 1, 2, 3}, 0, 2, {1, 2, 0, 3}},
        {{0, 1, 2, 3}, 1, 1, {0, 1, 2, 3}},
        {{3, 0, 1, 2}, 0, 3, {0, 1, 2, 3}},
        {{2, 0, 3, 1}, 2, 1, {2, 3, 0, 1}},
        {{0, 1, 2, 3}, 0, 4, {0, 1, 2, 3}}, // out of range: nothing moves
    };
    for (const auto& c : cases)
    {
        Module_Order order;
        order.set(c.start);
        order.move(c.from, c.to);
        EXPECT_EQ(order.get(), c.result) << c.from << " -> " << c.to;
    }
}

TEST(ModuleOrder, OnlyPermutationsAreEverUsed)
{
    const Module_Order::Order invalid[] = {{0, 0, 1, 2}, {0, 1, 2, 4}, {-1, 0, 1, 2}, {3, 3, 3, 3}};
    for (const auto& order : invalid)
    {
        Module_Order o;
        o.set({3, 2, 1, 0});
        o.set(order);
        EXPECT_EQ(o.get(), Module_Order::default_order);
    }
}

// The audio thread reads the order once per block: while the message thread reorders, every
// block still runs each module exactly once. Reading the chain position by position would run a
// module twice and skip another whenever a move lands inside a block.
TEST(ModuleOrder, EveryBlockRunsEachModuleOnceWhileReordered)
{
    Strip strip;
    std::array<Test_Module*, 4> modules{};
    for (int slot = 0; slot < 4; ++slot)
    {
        const auto s = static_cast<Index::Modules>(slot);
        auto module = std::make_unique<Test_Module>(strip.processor.info(), s, 1.0f);
        modules[(size_t) slot] = module.get();
        strip.processor.set_module(s, std::move(module));
    }
    strip.processor.prepareToPlay(Strip::rate, Strip::block);

    std::atomic<bool> done{false};
    std::atomic<long> uneven_blocks{0};
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(strip.processor.getTotalNumInputChannels(), 16);
        juce::MidiBuffer midi;
        for (int b = 0; b < 50000; ++b)
        {
            buffer.clear();
            std::array<int, 4> before{};
            for (size_t m = 0; m < 4; ++m)
                before[m] = modules[m]->calls;
            strip.processor.processBlock(buffer, midi);
            for (size_t m = 0; m < 4; ++m)
                if (modules[m]->calls != before[m] + 1)
                    ++uneven_blocks;
        }
        done = true;
    });
    for (int i = 0; !done; ++i)
        strip.processor.info().module_order.move(i % 4, (i * 7 + 1) % 4);
    audio.join();
    EXPECT_EQ(uneven_blocks.load(), 0);
}
