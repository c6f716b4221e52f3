#pragma once

#include "engine/system/SendingThreadPriority.h"
#include "engine/system/SpscQueue.h"
#include "engine/system/WakeupSignal.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

//==============================================================================
/** How a thread that sleeps while its queue is empty is woken: a push wakes it only once it
    has said that it sleeps, so a busy queue costs no system call. The fences that make this
    safe live in one place.
*/
class EmptyQueueWakeup
{
public:
    /** Producer, after every push; never blocks. */
    void pushed() noexcept;

    /** Consumer: sleeps until woken unless `stillEmpty()`, asked once the wish to sleep is
        visible to the producer, says there is something to do.
    */
    template <typename Check>
    void sleepWhileEmpty (Check&& stillEmpty) noexcept
    {
        announceSleep();

        if (stillEmpty())
            signal.wait();

        sleeping.store (false, std::memory_order_relaxed);
    }

    /** Consumer: sleeps until woken or until `deadline`. */
    void sleepUntil (WakeupSignal::Clock::time_point deadline) noexcept { signal.waitUntil (deadline); }

    /** Any thread: wakes the consumer whatever it sleeps for. */
    void notify() noexcept { signal.notify(); }

private:
    void announceSleep() noexcept;

    WakeupSignal signal;

    // Set by the consumer just before it sleeps on an empty queue; a push that finds it set
    // clears it and wakes the consumer. Pushes while it sleeps until a due time leave it
    // asleep: what they add falls due later.
    std::atomic<bool> sleeping { false };
};

//==============================================================================
/** Datagrams sent at the moment they fall due, from a thread of their own: what the Art-Net
    and OSC senders share.

    The audio thread hands over each item with the time it is due; push() allocates nothing,
    takes no lock and never waits. The sending thread sleeps while nothing is queued (no
    polling: an idle sender costs no CPU) and is woken by the push that ends the wait; it then
    sleeps until the item is due and hands it to the owner's send function with its socket.
    Pushes are expected in the order they fall due, as a running timecode makes them.

    An item the thread reaches late is still sent: a receiver counts frames, and one left out
    looks like a jump. It is dropped (and counted) only when it is later than its
    `latenessLimit()` and the item after it has fallen due as well, so a stall never turns into
    a burst of stale timecode on the network: only the newest goes out.

    `Item` is trivially copyable, with a `Clock::time_point due` and a
    `Clock::duration latenessLimit() const`. Threads: start() and stop() belong to the owning
    thread; push() to the audio thread; the counters may be read anywhere.
*/
template <typename Item>
class DueTimeSender
{
public:
    using Clock = std::chrono::steady_clock;
    using SendFunction = std::function<void (juce::DatagramSocket&, const Item&)>;

    explicit DueTimeSender (int capacity) : queue (capacity) {}
    ~DueTimeSender() { stop(); }

    /** Opens a socket (one that may broadcast, where asked) and starts the thread, which hands
        every item that falls due to `send`; does nothing while it runs. False when the system
        gives no socket.
    */
    bool start (bool broadcast, SendFunction send)
    {
        if (thread.joinable())
            return true;

        // Unbound: the system picks the source port at the first send.
        socket = std::make_unique<juce::DatagramSocket> (broadcast);

        if (socket->getRawSocketHandle() < 0)
        {
            socket.reset();
            return false;
        }

        sendDue = std::move (send);
        stopRequested = false;
        thread = std::thread ([this] { run(); });
        return true;
    }

    /** Ends the thread; nothing is sent once this returns. Returns how many items were still
        queued, now discarded.
    */
    int stop()
    {
        if (thread.joinable())
        {
            stopRequested = true;
            wakeup.notify();
            thread.join();
        }

        socket.reset();

        // The consumer is gone, so clearing from here cannot race it.
        return queue.clear();
    }

    bool isRunning() const noexcept { return thread.joinable(); }

    /** Audio thread: false when the queue is full (counted as overflowed). */
    bool push (const Item& item) noexcept
    {
        if (! queue.push (item))
        {
            numOverflowed.fetch_add (1, std::memory_order_relaxed);
            return false;
        }

        numQueued.fetch_add (1, std::memory_order_relaxed);
        wakeup.pushed();
        return true;
    }

    /** Counters for diagnostics and tests; each only grows. */
    juce::int64 getNumQueued() const noexcept { return numQueued.load(); }
    juce::int64 getNumDroppedLate() const noexcept { return numDroppedLate.load(); }
    juce::int64 getNumOverflowed() const noexcept { return numOverflowed.load(); }

private:
    void run()
    {
        raiseSendingThreadPriority (false);

        while (! stopRequested.load (std::memory_order_relaxed))
        {
            const auto* item = queue.peek();

            if (item == nullptr)
            {
                wakeup.sleepWhileEmpty ([this] { return queue.peek() == nullptr && ! stopRequested.load (std::memory_order_relaxed); });
                continue;
            }

            const auto now = Clock::now();

            if (item->due > now)
            {
                // Woken early only by stop(), or by a push that raced the flag above; either way
                // the loop looks again.
                wakeup.sleepUntil (item->due);
                continue;
            }

            const auto* next = queue.peekAt (1);

            if (now - item->due > item->latenessLimit() && next != nullptr && next->due <= now)
                numDroppedLate.fetch_add (1, std::memory_order_relaxed);
            else
                sendDue (*socket, *item);

            queue.discardFront();
        }
    }

    SpscQueue<Item> queue;
    EmptyQueueWakeup wakeup;

    std::thread thread;
    std::atomic<bool> stopRequested { false };
    std::unique_ptr<juce::DatagramSocket> socket; // the sending thread's alone while it runs
    SendFunction sendDue;                         // set while the thread is stopped

    std::atomic<juce::int64> numQueued { 0 }, numDroppedLate { 0 }, numOverflowed { 0 };

    JUCE_DECLARE_NON_COPYABLE (DueTimeSender)
};
