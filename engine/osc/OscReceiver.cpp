#include "OscReceiver.h"

#include "engine/system/Ipv4Endpoint.h"

#include <algorithm>

OscReceiver::OscReceiver (int capacity) : queue (capacity) {}

OscReceiver::~OscReceiver()
{
    stop();
}

bool OscReceiver::start (const juce::String& address, int port, const std::vector<uint32_t>& allowFrom)
{
    stop();

    // The framework binds every interface for an empty address and the broadcast address for
    // one it cannot read: only the address asked for will do.
    if (! Ipv4Endpoint::parseDottedQuad (address).has_value())
        return false;

    socket = std::make_unique<juce::DatagramSocket> (false);

    if (socket->getRawSocketHandle() < 0 || ! socket->bindToPort (port, address))
    {
        socket.reset();
        return false;
    }

    allowed = allowFrom;
    boundPort = socket->getBoundPort();
    stopRequested = false;
    thread = std::thread ([this] { run(); });
    return true;
}

void OscReceiver::stop()
{
    if (thread.joinable())
    {
        stopRequested = true;
        thread.join();
    }

    socket.reset();
    boundPort = 0;
}

void OscReceiver::countDropped (OscCommands::Drop d) noexcept
{
    dropped[(size_t) d].fetch_add (1, std::memory_order_relaxed);
}

bool OscReceiver::isAllowed (uint32_t address) const noexcept
{
    return allowed.empty() || std::find (allowed.begin(), allowed.end(), address) != allowed.end();
}

void OscReceiver::run()
{
    // Room for the largest datagram there is, so that an oversize one is read whole and
    // counted as such: Windows fails a read into less room and drops the datagram unread.
    std::vector<uint8_t> buffer (65536);
    juce::String senderText;
    int senderPort = 0;

    while (! stopRequested.load (std::memory_order_relaxed))
    {
        // The wait's timeout is how soon stop() is seen.
        if (socket->waitUntilReady (true, 100) != 1)
            continue;

        const auto n = socket->read (buffer.data(), (int) buffer.size(), false, senderText, senderPort);

        if (n < 0)
            continue;

        const auto sender = Ipv4Endpoint::parseDottedQuad (senderText);
        handleDatagram (buffer.data(), (size_t) n, sender.value_or (0), senderPort);
    }
}

void OscReceiver::handleDatagram (const uint8_t* data, size_t size, uint32_t senderAddress, int senderPort) noexcept
{
    numRead.fetch_add (1, std::memory_order_relaxed);

    if (! isAllowed (senderAddress))
        return countDropped (OscCommands::Drop::sender);

    if (size > (size_t) OscCommands::maxPacketSize)
        return countDropped (OscCommands::Drop::oversize);

    const auto packet = OscPacket::parse (data, size);

    if (! packet.isValid())
        return countDropped (OscCommands::Drop::malformed);

    for (int i = 0; i < packet.numMessages; ++i)
    {
        OscCommand command;
        const auto drop = OscCommands::decode (packet.messages[(size_t) i], command);

        if (drop != OscCommands::Drop::none)
        {
            countDropped (drop);
            continue;
        }

        command.senderAddress = senderAddress;
        command.senderPort = senderPort;

        if (queue.push (command))
            numTaken.fetch_add (1, std::memory_order_relaxed);
        else
            countDropped (OscCommands::Drop::overflowed);
    }
}
