#include "AllocationHooks.h"

#include <atomic>
#include <cstddef>

namespace
{
std::atomic<AllocationHooks::Observer> observer { nullptr };

void noteAllocation() noexcept
{
    if (auto* o = observer.load (std::memory_order_relaxed))
        o();
}
} // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers own malloc; they report every allocation, operator new included, to a hook.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, size_t),
                                                          void (*) (const volatile void*));

namespace
{
void mallocHook (const volatile void*, size_t) { noteAllocation(); }
void freeHook (const volatile void*) {}

bool installHooks() noexcept
{
    // The sanitizers refuse a malloc hook without a free hook.
    return __sanitizer_install_malloc_and_free_hooks (mallocHook, freeHook) != 0;
}
} // namespace
#else
// Everything ends in malloc, calloc or realloc; glibc lets a program supply these and keeps
// its own under other names.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);

    void* malloc (size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }
    void* calloc (size_t count, size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }
    void* realloc (void* block, size_t size)
    {
        noteAllocation();
        return __libc_realloc (block, size);
    }
}

namespace
{
bool installHooks() noexcept { return true; }
} // namespace
#endif

bool AllocationHooks::observe (Observer o) noexcept
{
    // Installed on first use, whatever order the program's static objects are made in.
    static const bool installed = installHooks();
    observer.store (o, std::memory_order_relaxed);
    return installed;
}
