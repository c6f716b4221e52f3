#pragma once

// What the Art-Net network tests share. Everything goes to and from 127.0.0.1 only, on ports
// the system picks.

#include "engine/artnet/ArtNetReceiver.h"
#include "engine/timecode/TimecodeArithmetic.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace ArtNetLoopback
{
constexpr const char* loopback = "127.0.0.1";

/** A sender of raw datagrams from a port of its own on 127.0.0.1, so that each one is a
    different source to a receiver.
*/
class RawSender
{
public:
    RawSender() { EXPECT_TRUE (socket.bindToPort (0, loopback)); }

    int getPort() const { return socket.getBoundPort(); }

    void send (int port, const void* data, size_t size)
    {
        EXPECT_EQ (socket.write (loopback, port, data, (int) size), (int) size);
    }

    void send (int port, const ArtNetTimecode::Packet& packet) { send (port, packet.data(), packet.size()); }

    void send (int port, const std::vector<uint8_t>& bytes) { send (port, bytes.data(), bytes.size()); }

private:
    juce::DatagramSocket socket;
};

/** Waits until `condition` holds. Only a stuck run takes long; the bound turns that into a
    failure instead of a hang, and says nothing about how fast anything should be.
*/
template <typename Condition>
bool waitFor (Condition&& condition, std::chrono::seconds limit = std::chrono::seconds (20))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return true;
}

/** Everything queued so far, oldest first. */
inline std::vector<ArtNetReceiver::Arrival> drainAll (ArtNetReceiver& receiver)
{
    std::vector<ArtNetReceiver::Arrival> result;
    receiver.drain ([&] (const ArtNetReceiver::Arrival& a) { result.push_back (a); });
    return result;
}

/** `count` consecutive frames from `first` at `type`. */
inline std::vector<Timecode> runOfFrames (Timecode first, int type, int count)
{
    std::vector<Timecode> result;

    for (int i = 0; i < count; ++i)
    {
        result.push_back (first);
        first = TimecodeArithmetic::next (first, ArtNetTimecode::toFrameRate (type));
    }

    return result;
}
} // namespace ArtNetLoopback
