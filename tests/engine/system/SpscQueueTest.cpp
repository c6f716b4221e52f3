/*
 * Tests a bounded queue between one producer and one consumer thread, and a signal that lets one
 * thread sleep until another wakes it. Each is first checked on a single thread, where the outcome
 * is exact, and then between two threads. The threaded tests finish only if nothing is lost, so a
 * lost item or wake-up shows as a hang rather than a failed check.
 */
#include "engine/system/SpscQueue.h"
#include "engine/system/WakeupSignal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST (SpscQueue, KeepsOrderRefusesWhenFullAndTakesAgainOnceDrained)
{
    // The capacity is rounded up, here from 5 to 8.
    SpscQueue<int> queue (5);
    ASSERT_EQ (queue.getCapacity(), 8);

    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE (queue.push (i));

    EXPECT_FALSE (queue.push (99));
    EXPECT_EQ (queue.size(), 8);

    int value = -1;

    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE (queue.pop (value));
        EXPECT_EQ (value, i);
    }

    // Wraps around the end of its storage.
    for (int i = 8; i < 11; ++i)
        EXPECT_TRUE (queue.push (i));

    // Full again: 8 pushed, 3 popped, 3 pushed. The queue now holds 3 to 10.
    EXPECT_FALSE (queue.push (99));
    ASSERT_NE (queue.peek(), nullptr);
    EXPECT_EQ (*queue.peek(), 3);

    // Looks behind the oldest across the wrap, and no further than what is queued.
    for (size_t i = 0; i < 8; ++i)
    {
        ASSERT_NE (queue.peekAt (i), nullptr);
        EXPECT_EQ (*queue.peekAt (i), 3 + (int) i);
    }

    EXPECT_EQ (queue.peekAt (8), nullptr);
    queue.discardFront();
    // Dropping the 3 leaves 4 to 10, and clear returns how many it removed.
    EXPECT_EQ (queue.clear(), 7);
    EXPECT_EQ (queue.peek(), nullptr);
    EXPECT_FALSE (queue.pop (value));
    EXPECT_EQ (queue.size(), 0);
}

TEST (SpscQueue, LosesAndReordersNothingBetweenTwoThreads)
{
    constexpr int count = 200000;
    // Far smaller than the number of items, so the producer has to wait for space and the
    // positions wrap many times.
    SpscQueue<int> queue (16);
    std::vector<int> received;
    received.reserve (count);

    std::thread consumer ([&] {
        int value = 0;

        while ((int) received.size() < count)
        {
            if (queue.pop (value))
                received.push_back (value);
            else
                std::this_thread::yield();
        }
    });

    for (int i = 0; i < count; ++i)
        while (! queue.push (i))
            std::this_thread::yield();

    // Only after the join may this thread read the vector the consumer filled.
    consumer.join();

    // Counted, so that one slip gives one failure and not thousands.
    int outOfPlace = 0;

    for (int i = 0; i < count; ++i)
        outOfPlace += received[(size_t) i] != i ? 1 : 0;

    EXPECT_EQ (outOfPlace, 0);
}

//==============================================================================
TEST (WakeupSignal, KeepsANotificationGivenBeforeTheWait)
{
    WakeupSignal signal;
    signal.notify();
    signal.wait(); // would hang if the notification were lost

    signal.notify();
    EXPECT_TRUE (signal.waitUntil (WakeupSignal::Clock::now() + std::chrono::hours (1)));
}

TEST (WakeupSignal, ATimedWaitEndsAtItsDeadlineWithoutANotification)
{
    WakeupSignal signal;
    const auto deadline = WakeupSignal::Clock::now() + std::chrono::milliseconds (20);

    EXPECT_FALSE (signal.waitUntil (deadline));
    EXPECT_GE (WakeupSignal::Clock::now(), deadline) << "a wait never ends early";
    // A deadline already past returns false without a notification.
    EXPECT_FALSE (signal.waitUntil (WakeupSignal::Clock::now() - std::chrono::seconds (1)));
}

TEST (WakeupSignal, WakesASleepingThreadEveryTime)
{
    WakeupSignal ping, pong;
    std::atomic<int> rounds { 0 };

    std::thread sleeper ([&] {
        for (int i = 0; i < 1000; ++i)
        {
            ping.wait();
            ++rounds;
            pong.notify();
        }
    });

    for (int i = 0; i < 1000; ++i)
    {
        ping.notify();
        // Waiting for the answer keeps a second ping from being given before the first is taken.
        pong.wait();
    }

    sleeper.join();
    EXPECT_EQ (rounds.load(), 1000);
}
