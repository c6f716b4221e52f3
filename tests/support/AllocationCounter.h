#pragma once

#include "AllocationHooks.h"

#include <juce_core/juce_core.h>

#include <atomic>

//==============================================================================
/** Counts every allocation of the process while `counting` is set, for the test programs of
    their own that link AllocationHooks.cpp and count what the audio thread's side allocates.
*/
namespace AllocationCounter
{
inline std::atomic<bool> counting { false };
inline std::atomic<int> allocations { 0 };

inline void noteAllocation() noexcept
{
    if (counting.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
}

/** Puts the counter behind the hooks; whether they are in place. */
inline bool install() noexcept
{
    return AllocationHooks::observe (noteAllocation);
}

/** How many allocations an allocation made on purpose shows: at least one, or the counting
    of every other test of the program proves nothing.
*/
inline int countAnAllocationMadeOnPurpose()
{
    allocations = 0;
    counting = true;
    juce::String ("something long enough to need the heap, whatever the library").hashCode();
    counting = false;
    return allocations.load();
}
} // namespace AllocationCounter
