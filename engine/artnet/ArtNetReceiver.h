#pragma once

#include "ArtNetTimecode.h"
#include "engine/system/Ipv4Endpoint.h"
#include "engine/system/SpscQueue.h"

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

//==============================================================================
/** Listens for ArtTimeCode packets and hands each good one, with its arrival time, to the
    audio thread.

    A thread of its own reads the socket, checks every packet (ArtNetTimecode::parse) and
    counts those it drops by reason. It keeps only the chosen stream, and only one sender:
    while the sender it follows has sent a good packet within the hold time (a second unless
    set), packets from any other address or port are ignored and counted; after that much
    silence the next sender to send a good packet is followed instead.

    What passes goes into a queue of fixed size that the audio thread drains; nothing from
    the network reaches anything else. Neither side allocates once start() has returned.

    Threads: start(), stop() and the settings belong to the message thread (or one other
    thread that owns the receiver); pop() and drain() to one consumer, normally the audio
    thread; the counters may be read anywhere.
*/
class ArtNetReceiver
{
public:
    using Clock = std::chrono::steady_clock;

    /** One packet taken: when it arrived, what it said and who sent it. */
    struct Arrival
    {
        Clock::time_point time;
        ArtNetTimecode::Frame frame;
        Ipv4Endpoint source;
    };

    /** For setStreamId(): take every stream. */
    static constexpr int anyStream = -1;

    /** Room for `capacity` packets not yet drained. */
    explicit ArtNetReceiver (int capacity = 256);
    ~ArtNetReceiver();

    //==============================================================================
    /** Binds a UDP socket to `bindAddress` (a dotted quad; "0.0.0.0" or empty for every
        interface) and `port` (0: one the system picks, see getBoundPort()), and starts
        reading. A receiver already running is stopped first, so this also rebinds. False,
        and nothing runs, when the address is not a dotted quad or the bind fails.
    */
    bool start (const juce::String& bindAddress, int port);

    /** Stops reading and closes the socket; returns promptly. Packets already queued stay
        there for the consumer.
    */
    void stop();

    bool isRunning() const noexcept { return thread.joinable(); }

    /** The port bound; -1 when stopped. */
    int getBoundPort() const noexcept { return boundPort.load(); }

    /** The stream to keep, 0 to 255 (0 is Art-Net's master stream, the default), or anyStream. */
    void setStreamId (int) noexcept;
    int getStreamId() const noexcept { return streamId.load (std::memory_order_relaxed); }

    /** How long the followed sender keeps the others out after its last good packet. */
    void setSenderHoldTime (std::chrono::milliseconds) noexcept;

    //==============================================================================
    /** Consumer: takes the oldest arrival; false when there is none. */
    bool pop (Arrival& result) noexcept { return queue.pop (result); }

    /** Consumer: hands every queued arrival, oldest first, to `f (const Arrival&)`. */
    template <typename Function>
    void drain (Function&& f) noexcept
    {
        Arrival a;

        while (queue.pop (a))
            f (static_cast<const Arrival&> (a));
    }

    //==============================================================================
    /** Counters for diagnostics and tests; each only grows, across starts. */
    juce::int64 getNumRead() const noexcept { return numRead.load(); }
    juce::int64 getNumTaken() const noexcept { return numTaken.load(); }
    juce::int64 getNumDropped (ArtNetTimecode::DropReason r) const noexcept { return numDropped[(size_t) r].load(); }
    juce::int64 getNumOtherStream() const noexcept { return numOtherStream.load(); }
    juce::int64 getNumOtherSender() const noexcept { return numOtherSender.load(); }
    juce::int64 getNumOverflowed() const noexcept { return numOverflowed.load(); }
    juce::int64 getNumReadErrors() const noexcept { return numReadErrors.load(); }

    /** How long the reading thread may take to notice stop(). */
    static constexpr std::chrono::milliseconds readTimeout { 50 };

private:
    //==============================================================================
    void run();
    void handlePacket (const uint8_t* data, int size, Ipv4Endpoint source, Clock::time_point arrival) noexcept;

    //==============================================================================
    SpscQueue<Arrival> queue;

    std::thread thread;
    std::atomic<bool> stopRequested { false };
    std::unique_ptr<juce::DatagramSocket> socket; // the reading thread's alone while it runs
    std::atomic<int> boundPort { -1 };

    std::atomic<int> streamId { 0 };
    std::atomic<juce::int64> holdNanoseconds { 1000000000 };

    // The sender followed, and when its last good packet came; the reading thread's alone.
    Ipv4Endpoint followed;
    Clock::time_point followedLastGood;
    bool following = false;

    std::atomic<juce::int64> numRead { 0 }, numTaken { 0 }, numOtherStream { 0 }, numOtherSender { 0 },
        numOverflowed { 0 }, numReadErrors { 0 };
    std::array<std::atomic<juce::int64>, ArtNetTimecode::numDropReasons> numDropped {};

    JUCE_DECLARE_NON_COPYABLE (ArtNetReceiver)
};
