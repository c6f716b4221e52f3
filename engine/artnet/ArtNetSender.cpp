/*
 * Queues timecodes with their due times and writes each as an Art-Net packet to the current
 * destination. push() checks and queues; send() is the callback given to the sending object, and
 * reads the destination and stream ID afresh for every item. Those two settings are atomics, so a
 * change also applies to items already queued.
 */
#include "ArtNetSender.h"
#include "engine/timecode/TimecodeArithmetic.h"

//==============================================================================
ArtNetSender::ArtNetSender (int capacity) : sending (capacity) {}

// Stops the sending before the members that send() uses are destroyed.
ArtNetSender::~ArtNetSender()
{
    stop();
}

bool ArtNetSender::setDestination (const juce::String& hostAndPort, juce::String& error)
{
    const auto endpoint = Ipv4Endpoint::resolve (hostAndPort, ArtNetTimecode::defaultPort, error);

    // A text that does not resolve leaves the previous destination in force.
    if (! endpoint.has_value())
        return false;

    setDestination (*endpoint);
    return true;
}

void ArtNetSender::setDestination (Ipv4Endpoint endpoint) noexcept
{
    // Address and port share one atomic value, so send() cannot pair a new address with an old
    // port. Zero stands for no destination.
    destination.store (endpoint.port > 0 ? endpoint.pack() : 0, std::memory_order_relaxed);
}

void ArtNetSender::clearDestination() noexcept
{
    destination.store (0, std::memory_order_relaxed);
}

Ipv4Endpoint ArtNetSender::getDestination() const noexcept
{
    return Ipv4Endpoint::unpack (destination.load (std::memory_order_relaxed));
}

void ArtNetSender::setStreamId (int id) noexcept
{
    streamId.store (juce::jlimit (0, 255, id), std::memory_order_relaxed);
}

//==============================================================================
bool ArtNetSender::start()
{
    // Broadcast allowed, since consoles often take timecode from the subnet's broadcast
    // address.
    return sending.start (true, [this] (juce::DatagramSocket& socket, const Item& item) { send (socket, item); });
}

void ArtNetSender::stop()
{
    // Items still queued at a stop are added to a running total that lasts across starts.
    numDiscarded += sending.stop();
}

//==============================================================================
bool ArtNetSender::push (Clock::time_point due, const Timecode& timecode, int type) noexcept
{
    // Checked against the rate its type stands for, so frame 27 is refused at 25 fps before it
    // takes up room in the queue.
    if (! TimecodeArithmetic::isValid (timecode, ArtNetTimecode::toFrameRate (type)))
    {
        numRejected.fetch_add (1, std::memory_order_relaxed);
        return false;
    }

    return sending.push ({ due, timecode, type });
}

ArtNetSender::Clock::duration ArtNetSender::getLatenessLimit (int type) noexcept
{
    const auto fps = ArtNetTimecode::toFrameRate (type).realFramesPerSecond();
    // A quarter of a frame: 10 ms at 25 fps. A rate of zero gives no allowance and avoids the
    // division.
    return std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (fps > 0.0 ? 0.25 / fps : 0.0));
}

//==============================================================================
void ArtNetSender::send (juce::DatagramSocket& socket, const Item& item)
{
    const auto to = getDestination();

    // Without a destination the item is used up and counted, not kept for later.
    if (to.port <= 0)
    {
        numUnrouted.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    // The socket keeps the address it looked up for the last destination text, so the same
    // text is handed over as long as the destination stays.
    if (to != lastDestination || lastDestinationText.isEmpty())
    {
        lastDestination = to;
        lastDestinationText = to.addressText();
    }

    const auto packet = ArtNetTimecode::build (item.timecode, item.type, streamId.load (std::memory_order_relaxed));

    // A partial write counts as an error too, and the packet is not tried again.
    if (socket.write (lastDestinationText, to.port, packet.data(), (int) packet.size()) == (int) packet.size())
        numSent.fetch_add (1, std::memory_order_relaxed);
    else
        numSendErrors.fetch_add (1, std::memory_order_relaxed);
}
