#include "support/Allocation_Counter.h"

#include <cstddef>
#include <cstdlib>

thread_local bool Allocation_Counter::counting = false;
std::atomic<long> Allocation_Counter::count{0};
std::atomic<long long> Allocation_Counter::bytes{0};

namespace
{
// One allocation (size > 0) or release (size < 0) of a block of that usable size.
void note(const volatile void* p, long long size)
{
    if (p != nullptr && Allocation_Counter::counting)
    {
        Allocation_Counter::count.fetch_add(1, std::memory_order_relaxed);
        Allocation_Counter::bytes.fetch_add(size, std::memory_order_relaxed);
    }
}
} // namespace

#if ARDENTIS_SANITIZED_ALLOCATOR == 2
bool Allocation_Counter::available() { return false; }

#elif ARDENTIS_SANITIZED_ALLOCATOR == 1
// The sanitizers own malloc; their allocator calls these hooks for every allocation and release,
// whatever the entry point (malloc family, every operator new and delete).
#include <sanitizer/allocator_interface.h>

namespace
{
void on_malloc(const volatile void* p, std::size_t) { note(p, (long long) __sanitizer_get_allocated_size(const_cast<const void*>(p))); }
void on_free(const volatile void* p) { note(p, -(long long) __sanitizer_get_allocated_size(const_cast<const void*>(p))); }
const bool hooks_installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
} // namespace

bool Allocation_Counter::available() { return hooks_installed; }

#else
// glibc lets a program replace malloc; every allocation in the process, operator new, JUCE's
// HeapBlock and the plug-in's own libraries included, comes through here and goes on to glibc.
#include <malloc.h>

namespace
{
long long usable(void* p) { return p != nullptr ? (long long) malloc_usable_size(p) : 0; }
} // namespace

extern "C"
{
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size)
{
    void* p = __libc_malloc(size);
    note(p, usable(p));
    return p;
}

void* calloc(std::size_t n, std::size_t size)
{
    void* p = __libc_calloc(n, size);
    note(p, usable(p));
    return p;
}

void* realloc(void* old, std::size_t size)
{
    const long long before = usable(old);
    void* p = __libc_realloc(old, size);
    note(p != nullptr ? p : old, p != nullptr ? usable(p) - before : 0);
    return p;
}

void free(void* p)
{
    note(p, -usable(p));
    __libc_free(p);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    void* p = __libc_memalign(alignment, size);
    note(p, usable(p));
    return p;
}

void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }

int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return 22; // EINVAL
    void* p = memalign(alignment, size);
    if (p == nullptr)
        return 12; // ENOMEM
    *out = p;
    return 0;
}
}

bool Allocation_Counter::available() { return true; }
#endif
