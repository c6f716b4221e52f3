/*
 * Formats queued timecode frames as OSC messages and sends them to one destination and a small
 * table of subscribers. push() queues a frame, `sending` passes it to the callback made in
 * start(), and send() writes it out; sendToAll() joins the same path with the owner's socket.
 * Destination and subscribers are packed into atomics, where 0 means none, so they can change
 * while frames go out. configure() must come before start().
 */
#include "OscTimecodeSender.h"

OscTimecodeSender::OscTimecodeSender (int capacity) : sending (capacity) {}

OscTimecodeSender::~OscTimecodeSender()
{
    stop();
}

void OscTimecodeSender::configure (const juce::String& newAddress, OscTimecodeFormat newFormat)
{
    jassert (! isRunning());
    address = newAddress;
    format = newFormat;
}

bool OscTimecodeSender::start()
{
    // The address is put into the form the messages are built from once, not for every frame.
    auto sendFrame = [this, messageAddress = std::string (address.toRawUTF8())] (juce::DatagramSocket& socket, const Item& item) {
        // `format` is read through `this` for each frame, so it must not change while the sender
        // runs; the address is the lambda's own copy.
        send (socket, OscFormat::timecodeMessage (messageAddress, format, item.timecode, item.rateCode));
    };

    return sending.start (false, std::move (sendFrame));
}

void OscTimecodeSender::stop()
{
    sending.stop();
}

void OscTimecodeSender::setDestination (Ipv4Endpoint endpoint) noexcept
{
    // Without a port the whole value becomes 0, which send() skips.
    destination.store (endpoint.port > 0 ? endpoint.pack() : 0);
}

bool OscTimecodeSender::addSubscriber (Ipv4Endpoint endpoint) noexcept
{
    if (endpoint.port <= 0)
        return false;

    const auto packed = endpoint.pack();

    // The whole table is searched before a free slot is used: a removal may have left a gap ahead
    // of an existing entry, and filling it would send that subscriber everything twice.
    for (auto& s : subscribers)
        if (s.load() == packed)
            return true;

    for (auto& s : subscribers)
    {
        if (s.load() == 0)
        {
            s.store (packed);
            return true;
        }
    }

    return false;
}

void OscTimecodeSender::removeSubscriber (Ipv4Endpoint endpoint) noexcept
{
    for (auto& s : subscribers)
        if (s.load() == endpoint.pack())
            s.store (0);
}

int OscTimecodeSender::getNumSubscribers() const noexcept
{
    int n = 0;

    for (const auto& s : subscribers)
        n += s.load() != 0 ? 1 : 0;

    return n;
}

bool OscTimecodeSender::push (Clock::time_point due, const Timecode& timecode, int rateCode) noexcept
{
    return sending.push ({ due, timecode, rateCode });
}

void OscTimecodeSender::sendToAll (const OscPacket::Writer& message)
{
    send (ownerSocket, message);
}

void OscTimecodeSender::sendTo (Ipv4Endpoint to, const OscPacket::Writer& message)
{
    if (to.port > 0 && message.isValid())
        if (ownerSocket.write (to.addressText(), to.port, message.data(), (int) message.size()) != (int) message.size())
            numSendErrors.fetch_add (1, std::memory_order_relaxed);
}

// Can run on two threads at once, so each caller brings its own socket and the shared counters are
// atomic.
void OscTimecodeSender::send (juce::DatagramSocket& through, const OscPacket::Writer& message)
{
    if (! message.isValid())
        return;

    // A subscriber that is the destination too hears each message once.
    const auto to = destination.load (std::memory_order_relaxed);
    auto write = [&] (uint64_t packed) {
        const auto endpoint = Ipv4Endpoint::unpack (packed);
        char text[16];
        std::snprintf (text, sizeof (text), "%u.%u.%u.%u", (unsigned) (endpoint.address >> 24), (unsigned) ((endpoint.address >> 16) & 0xff),
                       (unsigned) ((endpoint.address >> 8) & 0xff), (unsigned) (endpoint.address & 0xff));

        if (through.write (juce::String (text), endpoint.port, message.data(), (int) message.size()) == (int) message.size())
            numSent.fetch_add (1, std::memory_order_relaxed);
        else
            numSendErrors.fetch_add (1, std::memory_order_relaxed);
    };

    if (to != 0)
        write (to);

    // Each slot is loaded once, so the value tested is the value sent to even if the slot is
    // cleared meanwhile.
    for (const auto& s : subscribers)
        if (const auto packed = s.load (std::memory_order_relaxed); packed != 0 && packed != to)
            write (packed);
}
