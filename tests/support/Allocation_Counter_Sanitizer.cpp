#include "support/Allocation_Counter.h"

#include <sanitizer/allocator_interface.h>

#include <cstddef>

// The address and thread sanitizers bring their own allocator, operator new and delete, so the
// counter cannot replace them; it listens to every allocation through the allocator's hook instead
// (malloc, calloc, realloc, aligned and C++ allocations alike).
thread_local bool Allocation_Counter::counting = false;
std::atomic<long> Allocation_Counter::count{0};

namespace
{
void on_allocation(const volatile void*, std::size_t)
{
    if (Allocation_Counter::counting)
        ++Allocation_Counter::count;
}

void on_free(const volatile void*) {}

// Installed before main, on the main thread, as the allocator requires.
struct Install_Hooks
{
    Install_Hooks() { __sanitizer_install_malloc_and_free_hooks(on_allocation, on_free); }
} install_hooks;
} // namespace
