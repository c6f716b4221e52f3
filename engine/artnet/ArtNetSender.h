#pragma once

#include "ArtNetTimecode.h"
#include "engine/system/DueTimeSender.h"
#include "engine/system/Ipv4Endpoint.h"

#include <atomic>
#include <chrono>

//==============================================================================
/** Sends ArtTimeCode packets at the moment they fall due, from a thread of its own (see
    DueTimeSender: push() allocates nothing, takes no lock and never waits). A packet reached
    late is still sent, since a desk counts frames; it is dropped only when it is more than a
    quarter of a frame late and the packet after it has fallen due as well.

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

    bool isRunning() const noexcept { return sending.isRunning(); }

    //==============================================================================
    /** Audio thread: queues `timecode` at `type` (0 to 3, see ArtNetTimecode), due at `due`.
        False when the queue is full (counted as overflowed) or the timecode is not a valid
        one at that type, such as a damaged frame read from tape (counted as rejected).
    */
    bool push (Clock::time_point due, const Timecode& timecode, int type) noexcept;

    //==============================================================================
    /** Counters for diagnostics and tests; each only grows. */
    juce::int64 getNumQueued() const noexcept { return sending.getNumQueued(); }
    juce::int64 getNumSent() const noexcept { return numSent.load(); }
    juce::int64 getNumDroppedLate() const noexcept { return sending.getNumDroppedLate(); }
    juce::int64 getNumOverflowed() const noexcept { return sending.getNumOverflowed(); }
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

        Clock::duration latenessLimit() const noexcept { return getLatenessLimit (type); }
    };

    void send (juce::DatagramSocket&, const Item&);

    //==============================================================================
    DueTimeSender<Item> sending;
    Ipv4Endpoint lastDestination;     // the sending thread's alone
    juce::String lastDestinationText; // the sending thread's alone

    std::atomic<uint64_t> destination { 0 }; // Ipv4Endpoint::pack(); 0 for none
    std::atomic<int> streamId { 0 };

    std::atomic<juce::int64> numSent { 0 }, numRejected { 0 }, numUnrouted { 0 }, numSendErrors { 0 }, numDiscarded { 0 };

    JUCE_DECLARE_NON_COPYABLE (ArtNetSender)
};
