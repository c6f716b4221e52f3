#include "DueTimeSender.h"

void EmptyQueueWakeup::pushed() noexcept
{
    // Pairs with the fence in announceSleep(): either the consumer sees the item just pushed
    // when it looks again after raising its flag, or this sees the flag and wakes it.
    std::atomic_thread_fence (std::memory_order_seq_cst);

    if (sleeping.load (std::memory_order_relaxed) && sleeping.exchange (false))
        signal.notify();
}

void EmptyQueueWakeup::announceSleep() noexcept
{
    sleeping.store (true, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_seq_cst);
}
