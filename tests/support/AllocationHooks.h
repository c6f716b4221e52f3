#pragma once

//==============================================================================
/** Every heap allocation of the process, reported as it happens, for the test programs that
    count what a thread allocates. Linking AllocationHooks.cpp replaces the process's allocator
    entry points (under a sanitizer, which owns malloc, it installs the sanitizer's malloc hook
    instead), so it goes only into a program of its own, never into the shared test support.
*/
namespace AllocationHooks
{
/** Called on the allocating thread for every allocation; it must not allocate. */
using Observer = void (*)() noexcept;

/** Reports allocations to `observer` from now on (nullptr: to nobody). Returns whether the
    hooks are in place, without which nothing can be counted.
*/
bool observe (Observer observer) noexcept;
} // namespace AllocationHooks
