#include "processor/Module_Order.h"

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

// A reader on another thread never sees a partly shifted order while moves run.
TEST(ModuleOrder, ReadersSeeWholePermutations)
{
    Module_Order order;
    std::atomic<bool> done{false};
    std::atomic<long> broken{0}, reads{0};
    std::thread reader([&] {
        while (!done)
        {
            if (!Module_Order::is_permutation(order.get()))
                ++broken;
            ++reads;
        }
    });
    for (int i = 0; i < 200000; ++i)
        order.move(i % 4, (i * 7 + 1) % 4);
    done = true;
    reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(broken.load(), 0);
}
