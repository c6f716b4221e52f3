#pragma once

#include "ArtNetTimecode.h"
#include "engine/system/Ipv4Endpoint.h"
#include "engine/system/SpscQueue.h"
#include "engine/system/WakeupSignal.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

//==============================================================================
/** Sends ArtTimeCode packets at the moment they fall due, from a thread of its own.

    The audio thread hands over each timecode with the time it is due; push() allocates
    nothing, takes no lock and never waits. The sending thread sleeps while nothing is queued
    (no polling: an idle sender costs no CPU) and is woken by the push that ends the wait; it
    then sleeps until the packet is due and sends it. Pushes are expected in the order they
    fall due, as a running timecode makes them.

    A packet the thread reaches late is still sent: a desk counts frames, and one left out
    looks like a jump. It is dropped (and counted) only when it is more than a quarter of a
    frame late and the packet after it has fallen due as well, so a stall never turns into a
    burst of stale timecode on the network: only the newest goes out.

    Threads: setDestination(), setStreamId(), start() and stop() belong to the message thread
    (or one other thread that owns the sender); push() to the audio thread; the counters may
    be read anywhere.
*/
class ArtNetSender
{
public:
    using Clock = std::chrono::steady_clock;

    /** Room for `capacity` packets waiting to be sent. */
    explicit ArtNetSender (int capacity = 256);
    ~ArtNetSender();

    //==============================================================================
    /** Where packets go from now on: "HOST" or "HOST:PORT" (port 6454 when left out), HOST
        a dotted quad or a host name. A host name is looked up here, which can take seconds;
        so never on the audio thread. On failure the destination stays as it was and `error`
        gets a line that says why. A broadcast address is allowed.
    */
    bool setDestination (const juce::String& hostAndPort, juce::String& error);

    /** The same with an address already known. */
    void setDestination (Ipv4Endpoint) noexcept;

    /** No destination: packets that fall due count as unrouted. */
    void clearDestination() noexcept;

    /** Port 0 when there is none. */
    Ipv4Endpoint getDestination() const noexcept;

    /** The StreamId sent from now on, 0 to 255 (0 is Art-Net's master stream); clamped. */
    void setStreamId (int) noexcept;
    int getStreamId() const noexcept { return streamId.load (std::memory_order_relaxed); }

    //==============================================================================
    /** Opens the socket and starts the sending thread; does nothing if it runs. False when
        the system gives no socket.
    */
    bool start();

    /** Ends the sending thread; nothing is sent once this returns, and whatever was still
        queued is discarded.
    */
    void stop();

    bool isRunning() const noexcept { return thread.joinable(); }

    //==============================================================================
    /** Audio thread: queues `timecode` at `type` (0 to 3, see ArtNetTimecode), due at `due`.
        False when the queue is full (counted as overflowed) or the timecode is not a valid
        one at that type, such as a damaged frame read from tape (counted as rejected).
    */
    bool push (Clock::time_point due, const Timecode& timecode, int type) noexcept;

    //==============================================================================
    /** Counters for diagnostics and tests; each only grows. */
    juce::int64 getNumQueued() const noexcept { return numQueued.load(); }
    juce::int64 getNumSent() const noexcept { return numSent.load(); }
    juce::int64 getNumDroppedLate() const noexcept { return numDroppedLate.load(); }
    juce::int64 getNumOverflowed() const noexcept { return numOverflowed.load(); }
    juce::int64 getNumRejected() const noexcept { return numRejected.load(); }
    juce::int64 getNumUnrouted() const noexcept { return numUnrouted.load(); }
    juce::int64 getNumSendErrors() const noexcept { return numSendErrors.load(); }
    juce::int64 getNumDiscarded() const noexcept { return numDiscarded.load(); }

    /** How late a packet may be before a newer one that is due replaces it: a quarter of a
        frame at the type's real rate.
    */
    static Clock::duration getLatenessLimit (int type) noexcept;

private:
    //==============================================================================
    struct Item
    {
        Clock::time_point due;
        Timecode timecode;
        int type = 0;
    };

    void run();
    void send (const Item&);

    //==============================================================================
    SpscQueue<Item> queue;
    WakeupSignal wakeup;

    // Set by the sending thread just before it sleeps on an empty queue; a push that finds it
    // set clears it and wakes the thread. Pushes while the thread waits for a due time leave
    // it asleep: what they add falls due later.
    std::atomic<bool> sleepingOnEmptyQueue { false };

    std::thread thread;
    std::atomic<bool> stopRequested { false };
    std::unique_ptr<juce::DatagramSocket> socket; // the sending thread's alone while it runs
    Ipv4Endpoint lastDestination;                 // the sending thread's alone
    juce::String lastDestinationText;             // the sending thread's alone

    std::atomic<uint64_t> destination { 0 }; // Ipv4Endpoint::pack(); 0 for none
    std::atomic<int> streamId { 0 };

    std::atomic<juce::int64> numQueued { 0 }, numSent { 0 }, numDroppedLate { 0 }, numOverflowed { 0 },
        numRejected { 0 }, numUnrouted { 0 }, numSendErrors { 0 }, numDiscarded { 0 };

    JUCE_DECLARE_NON_COPYABLE (ArtNetSender)
};
