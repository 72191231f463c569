#pragma once

#include <atomic>

// Counts heap allocations and releases made by the current thread while a Count_Allocations is
// alive: every malloc-family call and every operator new and delete, in the tests' own code and
// in the libraries they load.
namespace Allocation_Counter
{
extern thread_local bool counting;
extern std::atomic<long> count;
// Net bytes the allocator handed out (usable sizes: what it gave, not what was asked).
extern std::atomic<long long> bytes;
// False where the counter cannot see the allocator (a sanitizer without allocation hooks).
bool available();
} // namespace Allocation_Counter

// Where a sanitizer owns malloc the counter listens to its allocator instead of replacing malloc.
// The real-time sanitizer intercepts malloc without calling those hooks: it reports allocations on
// the audio thread itself, and the counter stands down.
#if defined(__has_feature)
#if __has_feature(realtime_sanitizer)
#define ARDENTIS_SANITIZED_ALLOCATOR 2
#elif __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ARDENTIS_SANITIZED_ALLOCATOR 1
#endif
#endif
#if !defined(ARDENTIS_SANITIZED_ALLOCATOR) && (defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__))
#define ARDENTIS_SANITIZED_ALLOCATOR 1
#endif
#ifndef ARDENTIS_SANITIZED_ALLOCATOR
#define ARDENTIS_SANITIZED_ALLOCATOR 0
#endif

struct Count_Allocations
{
    Count_Allocations()
    {
        Allocation_Counter::count = 0;
        Allocation_Counter::bytes = 0;
        Allocation_Counter::counting = true;
    }
    ~Count_Allocations() { Allocation_Counter::counting = false; }
    long allocations() const { return Allocation_Counter::count; }
    long long net_bytes() const { return Allocation_Counter::bytes; }
};
