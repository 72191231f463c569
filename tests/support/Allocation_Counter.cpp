#include "support/Allocation_Counter.h"

#include <cstddef>
#include <cstdlib>

thread_local bool Allocation_Counter::counting = false;
std::atomic<long> Allocation_Counter::count{0};

namespace
{
void note(const volatile void* p)
{
    if (p != nullptr && Allocation_Counter::counting)
        Allocation_Counter::count.fetch_add(1, std::memory_order_relaxed);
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
void on_malloc(const volatile void* p, std::size_t) { note(p); }
void on_free(const volatile void* p) { note(p); }
const bool hooks_installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
} // namespace

bool Allocation_Counter::available() { return hooks_installed; }

#else
// glibc lets a program replace malloc; every allocation in the process, operator new, JUCE's
// HeapBlock and the plug-in's own libraries included, comes through here and goes on to glibc.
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
    note(p);
    return p;
}

void* calloc(std::size_t n, std::size_t size)
{
    void* p = __libc_calloc(n, size);
    note(p);
    return p;
}

void* realloc(void* old, std::size_t size)
{
    void* p = __libc_realloc(old, size);
    note(p != nullptr ? p : old);
    return p;
}

void free(void* p)
{
    note(p);
    __libc_free(p);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    void* p = __libc_memalign(alignment, size);
    note(p);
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
