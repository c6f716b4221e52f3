#pragma once

#include "OscFormat.h"
#include "engine/system/DueTimeSender.h"
#include "engine/system/Ipv4Endpoint.h"

#include <array>
#include <atomic>
#include <chrono>

//==============================================================================
/** Sends a frame's OSC message at the moment its edge falls due, from a thread of its own,
    to the destination and to every subscriber; and, from the owning thread, the state, the
    rate and replies.

    The audio thread hands over each frame with its due time (see DueTimeSender: push()
    allocates nothing, takes no lock and never waits). A frame reached late is still sent
    unless it is more than a quarter of a frame late and the next one is due as well: only the
    newer goes.

    Threads: configure(), start(), stop(), the destination, the subscribers, sendToAll() and
    sendTo() belong to the owning thread (the message thread); push() to the audio thread.
*/
class OscTimecodeSender
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int maxSubscribers = 8;

    explicit OscTimecodeSender (int capacity = 256);
    ~OscTimecodeSender();

    /** The address and format of the frames; only while stopped. */
    void configure (const juce::String& address, OscTimecodeFormat);

    bool start();
    void stop();
    bool isRunning() const noexcept { return sending.isRunning(); }

    /** Port 0 for none: frames then go to the subscribers alone. */
    void setDestination (Ipv4Endpoint) noexcept;
    Ipv4Endpoint getDestination() const noexcept { return Ipv4Endpoint::unpack (destination.load()); }

    /** False when every slot is taken; adding one already there keeps it. */
    bool addSubscriber (Ipv4Endpoint) noexcept;
    void removeSubscriber (Ipv4Endpoint) noexcept;
    int getNumSubscribers() const noexcept;

    /** Audio thread: queues the frame's message, due at `due`. */
    bool push (Clock::time_point due, const Timecode&, int rateCode) noexcept;

    /** Owning thread, at once: to the destination and every subscriber, or to one address. */
    void sendToAll (const OscPacket::Writer&);
    void sendTo (Ipv4Endpoint, const OscPacket::Writer&);

    juce::int64 getNumQueued() const noexcept { return sending.getNumQueued(); }
    juce::int64 getNumSent() const noexcept { return numSent.load(); }
    juce::int64 getNumDroppedLate() const noexcept { return sending.getNumDroppedLate(); }
    juce::int64 getNumOverflowed() const noexcept { return sending.getNumOverflowed(); }
    juce::int64 getNumSendErrors() const noexcept { return numSendErrors.load(); }

private:
    struct Item
    {
        Clock::time_point due;
        Timecode timecode;
        int rateCode = 0;

        /** A quarter of a frame at the rate code's count. */
        Clock::duration latenessLimit() const noexcept
        {
            const auto fps = rateCode == 0 ? 24.0 : rateCode == 1 ? 25.0 : 30.0;
            return std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (0.25 / fps));
        }
    };

    void send (juce::DatagramSocket&, const OscPacket::Writer&);

    DueTimeSender<Item> sending;
    juce::DatagramSocket ownerSocket { false }; // the owning thread's
    juce::String address { "/timecode" };
    OscTimecodeFormat format = OscTimecodeFormat::string;

    std::atomic<uint64_t> destination { 0 };
    std::array<std::atomic<uint64_t>, maxSubscribers> subscribers {};

    std::atomic<juce::int64> numSent { 0 }, numSendErrors { 0 };

    JUCE_DECLARE_NON_COPYABLE (OscTimecodeSender)
};
