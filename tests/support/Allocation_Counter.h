#pragma once

#include <atomic>

// Counts heap allocations made by the current thread while a Count_Allocations is alive.
namespace Allocation_Counter
{
extern thread_local bool counting;
extern std::atomic<long> count;
} // namespace Allocation_Counter

struct Count_Allocations
{
    Count_Allocations()
    {
        Allocation_Counter::count = 0;
        Allocation_Counter::counting = true;
    }
    ~Count_Allocations() { Allocation_Counter::counting = false; }
    long allocations() const { return Allocation_Counter::count; }
};
