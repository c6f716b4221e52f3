#include "ArtNetReceiver.h"

#if JUCE_WINDOWS
    #include <winsock2.h>
    #include <ws2tcpip.h>
#else
    #include <cerrno>
    #include <fcntl.h>
    #include <netinet/in.h>
    #include <sys/socket.h>
#endif

namespace
{
// The socket is read directly rather than through juce::DatagramSocket::read(), which makes
// a string of the sender's address for every packet; here the address stays a number.
void makeNonBlocking (int handle)
{
#if JUCE_WINDOWS
    u_long on = 1;
    ioctlsocket ((SOCKET) handle, FIONBIO, &on);
#else
    fcntl (handle, F_SETFL, fcntl (handle, F_GETFL) | O_NONBLOCK);
#endif
}

constexpr int nothingWaiting = -1, readError = -2;

/** The size of the next datagram, nothingWaiting or readError. */
int receiveDatagram (int handle, uint8_t* buffer, int size, Ipv4Endpoint& source)
{
    sockaddr_in from {};
#if JUCE_WINDOWS
    int fromSize = (int) sizeof (from);
    const auto n = recvfrom ((SOCKET) handle, (char*) buffer, size, 0, (sockaddr*) &from, &fromSize);

    if (n < 0)
        return WSAGetLastError() == WSAEWOULDBLOCK ? nothingWaiting : readError;
#else
    socklen_t fromSize = sizeof (from);
    const auto n = recvfrom (handle, buffer, (size_t) size, 0, (sockaddr*) &from, &fromSize);

    if (n < 0)
        return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? nothingWaiting : readError;
#endif

    source = { ntohl (from.sin_addr.s_addr), ntohs (from.sin_port) };
    return (int) n;
}

// Reading stops to look at stop() after this many packets in a row.
constexpr int maxPacketsPerWake = 256;
} // namespace

//==============================================================================
ArtNetReceiver::ArtNetReceiver (int capacity) : queue (capacity) {}

ArtNetReceiver::~ArtNetReceiver()
{
    stop();
}

bool ArtNetReceiver::start (const juce::String& bindAddress, int port)
{
    stop();

    const auto address = bindAddress.isEmpty() ? juce::String ("0.0.0.0") : bindAddress;

    if (! Ipv4Endpoint::parseDottedQuad (address).has_value() || port < 0 || port > 65535)
        return false;

    auto s = std::make_unique<juce::DatagramSocket> (false);

    if (s->getRawSocketHandle() < 0 || ! s->bindToPort (port, address))
        return false;

    makeNonBlocking (s->getRawSocketHandle());
    boundPort = s->getBoundPort();
    socket = std::move (s);
    following = false;
    stopRequested = false;
    thread = std::thread ([this] { run(); });
    return true;
}

void ArtNetReceiver::stop()
{
    // The thread is joined before the socket closes, so it never reads a closed handle.
    if (thread.joinable())
    {
        stopRequested = true;
        thread.join();
    }

    socket.reset();
    boundPort = -1;
}

void ArtNetReceiver::setStreamId (int id) noexcept
{
    streamId.store (id == anyStream ? anyStream : juce::jlimit (0, 255, id), std::memory_order_relaxed);
}

void ArtNetReceiver::setSenderHoldTime (std::chrono::milliseconds hold) noexcept
{
    holdNanoseconds.store (std::chrono::duration_cast<std::chrono::nanoseconds> (hold).count(), std::memory_order_relaxed);
}

//==============================================================================
void ArtNetReceiver::run()
{
    const auto rawSocket = socket->getRawSocketHandle();

    // Larger than any Art-Net packet; a longer datagram is cut, which parse() allows.
    uint8_t buffer[1536];

    while (! stopRequested.load (std::memory_order_relaxed))
    {
        if (socket->waitUntilReady (true, (int) readTimeout.count()) == 0)
            continue;

        // A failed wait (an error left on the socket, which the wait clears) still reads, so
        // the loop does not spin; it ends at the first empty read.
        for (int i = 0; i < maxPacketsPerWake; ++i)
        {
            Ipv4Endpoint source;
            const auto size = receiveDatagram (rawSocket, buffer, (int) sizeof (buffer), source);
            const auto arrival = Clock::now();

            if (size == nothingWaiting)
                break;

            if (size == readError)
            {
                numReadErrors.fetch_add (1, std::memory_order_relaxed);
                break;
            }

            handlePacket (buffer, size, source, arrival);

            // Counted once the packet is fully dealt with: whoever sees it counted finds it
            // queued or counted as dropped.
            numRead.fetch_add (1, std::memory_order_release);
        }
    }
}

void ArtNetReceiver::handlePacket (const uint8_t* data, int size, Ipv4Endpoint source, Clock::time_point arrival) noexcept
{
    const auto result = ArtNetTimecode::parse (data, (size_t) size);

    if (! result.isValid())
    {
        numDropped[(size_t) result.dropReason].fetch_add (1, std::memory_order_relaxed);
        return;
    }

    const auto wanted = streamId.load (std::memory_order_relaxed);

    if (wanted != anyStream && result.frame.streamId != wanted)
    {
        numOtherStream.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    const auto hold = std::chrono::nanoseconds (holdNanoseconds.load (std::memory_order_relaxed));

    if (following && source != followed && arrival - followedLastGood < hold)
    {
        numOtherSender.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    following = true;
    followed = source;
    followedLastGood = arrival;

    if (queue.push ({ arrival, result.frame, source }))
        numTaken.fetch_add (1, std::memory_order_relaxed);
    else
        numOverflowed.fetch_add (1, std::memory_order_relaxed);
}
