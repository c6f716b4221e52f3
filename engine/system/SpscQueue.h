#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <type_traits>
#include <vector>

//==============================================================================
/** A single-producer, single-consumer queue of plain values whose room is reserved when it
    is made, so that a real-time thread on either side can use it without allocating, locking
    or waiting. One thread may push and one other thread may pop; neither may do both.
*/
template <typename Item>
class SpscQueue
{
public:
    static_assert (std::is_trivially_copyable<Item>::value, "items are copied in and out as they stand");

    /** Room for at least `minimumCapacity` items (rounded up to a power of two). */
    explicit SpscQueue (int minimumCapacity)
    {
        size_t capacity = 2;

        while (capacity < (size_t) juce::jmax (2, minimumCapacity))
            capacity *= 2;

        items.resize (capacity);
        mask = capacity - 1;
    }

    /** Producer side. False, and nothing is queued, when the queue is full. */
    bool push (const Item& item) noexcept
    {
        const auto w = written.load (std::memory_order_relaxed);

        if (w - read.load (std::memory_order_acquire) >= items.size())
            return false;

        items[w & mask] = item;
        written.store (w + 1, std::memory_order_release);
        return true;
    }

    /** Consumer side: the oldest item, left in the queue. Null when the queue is empty. */
    const Item* peek() const noexcept
    {
        const auto r = read.load (std::memory_order_relaxed);

        if (r == written.load (std::memory_order_acquire))
            return nullptr;

        return &items[r & mask];
    }

    /** Consumer side: the item `index` places behind the oldest (0 is peek()), left in the
        queue. Null when fewer are queued.
    */
    const Item* peekAt (size_t index) const noexcept
    {
        const auto r = read.load (std::memory_order_relaxed);

        if (written.load (std::memory_order_acquire) - r <= index)
            return nullptr;

        return &items[(r + index) & mask];
    }

    /** Consumer side: takes the oldest item into `result`; false when the queue is empty. */
    bool pop (Item& result) noexcept
    {
        if (const auto* item = peek())
        {
            result = *item;
            discardFront();
            return true;
        }

        return false;
    }

    /** Consumer side: drops the item that peek() returned. */
    void discardFront() noexcept
    {
        const auto r = read.load (std::memory_order_relaxed);

        if (r != written.load (std::memory_order_acquire))
            read.store (r + 1, std::memory_order_release);
    }

    /** Consumer side: drops everything queued so far; returns how many items that was. */
    int clear() noexcept
    {
        const auto r = read.load (std::memory_order_relaxed);
        const auto w = written.load (std::memory_order_acquire);
        read.store (w, std::memory_order_release);
        return (int) (w - r);
    }

    /** Either side: how many items are queued; only a hint while the other side is busy. */
    int size() const noexcept
    {
        // Read first: it never passes written, so the difference cannot go below zero.
        const auto r = read.load (std::memory_order_acquire);
        return (int) (written.load (std::memory_order_acquire) - r);
    }

    int getCapacity() const noexcept { return (int) items.size(); }

private:
    std::vector<Item> items;
    size_t mask = 0;

    // Counters that only grow; their difference is the number of items queued. Each sits on a
    // cache line of its own so that producer and consumer do not fight over one.
    alignas (64) std::atomic<size_t> written { 0 };
    alignas (64) std::atomic<size_t> read { 0 };

    JUCE_DECLARE_NON_COPYABLE (SpscQueue)
};
