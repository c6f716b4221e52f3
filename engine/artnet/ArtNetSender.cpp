#include "ArtNetSender.h"
#include "engine/system/SendingThreadPriority.h"
#include "engine/timecode/TimecodeArithmetic.h"

//==============================================================================
ArtNetSender::ArtNetSender (int capacity) : queue (capacity) {}

ArtNetSender::~ArtNetSender()
{
    stop();
}

bool ArtNetSender::setDestination (const juce::String& hostAndPort, juce::String& error)
{
    const auto endpoint = Ipv4Endpoint::resolve (hostAndPort, ArtNetTimecode::defaultPort, error);

    if (! endpoint.has_value())
        return false;

    setDestination (*endpoint);
    return true;
}

void ArtNetSender::setDestination (Ipv4Endpoint endpoint) noexcept
{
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
    if (thread.joinable())
        return true;

    // Broadcast allowed, since consoles often take timecode from the subnet's broadcast
    // address. Unbound: the system picks the source port at the first send.
    socket = std::make_unique<juce::DatagramSocket> (true);

    if (socket->getRawSocketHandle() < 0)
    {
        socket.reset();
        return false;
    }

    stopRequested = false;
    thread = std::thread ([this] { run(); });
    return true;
}

void ArtNetSender::stop()
{
    if (thread.joinable())
    {
        stopRequested = true;
        wakeup.notify();
        thread.join();
    }

    socket.reset();

    // The consumer is gone, so clearing from here cannot race it.
    numDiscarded += queue.clear();
}

//==============================================================================
bool ArtNetSender::push (Clock::time_point due, const Timecode& timecode, int type) noexcept
{
    if (! TimecodeArithmetic::isValid (timecode, ArtNetTimecode::toFrameRate (type)))
    {
        numRejected.fetch_add (1, std::memory_order_relaxed);
        return false;
    }

    if (! queue.push ({ due, timecode, type }))
    {
        numOverflowed.fetch_add (1, std::memory_order_relaxed);
        return false;
    }

    numQueued.fetch_add (1, std::memory_order_relaxed);

    // Pairs with the fence in run(): either the thread sees this item when it looks again
    // after raising its flag, or this sees the flag and wakes it. notify() never blocks.
    std::atomic_thread_fence (std::memory_order_seq_cst);

    if (sleepingOnEmptyQueue.load (std::memory_order_relaxed) && sleepingOnEmptyQueue.exchange (false))
        wakeup.notify();

    return true;
}

ArtNetSender::Clock::duration ArtNetSender::getLatenessLimit (int type) noexcept
{
    const auto fps = ArtNetTimecode::toFrameRate (type).realFramesPerSecond();
    return std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (fps > 0.0 ? 0.25 / fps : 0.0));
}

//==============================================================================
void ArtNetSender::run()
{
    raiseSendingThreadPriority (false);

    while (! stopRequested.load (std::memory_order_relaxed))
    {
        const auto* item = queue.peek();

        if (item == nullptr)
        {
            sleepingOnEmptyQueue.store (true, std::memory_order_relaxed);
            std::atomic_thread_fence (std::memory_order_seq_cst);

            if (queue.peek() == nullptr && ! stopRequested.load (std::memory_order_relaxed))
                wakeup.wait();

            sleepingOnEmptyQueue.store (false, std::memory_order_relaxed);
            continue;
        }

        const auto now = Clock::now();

        if (item->due > now)
        {
            // Woken early only by stop(), or by a push that raced the flag above; either way
            // the loop looks again.
            wakeup.waitUntil (item->due);
            continue;
        }

        const auto* next = queue.peekAt (1);

        if (now - item->due > getLatenessLimit (item->type) && next != nullptr && next->due <= now)
            numDroppedLate.fetch_add (1, std::memory_order_relaxed);
        else
            send (*item);

        queue.discardFront();
    }
}

void ArtNetSender::send (const Item& item)
{
    const auto to = getDestination();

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

    if (socket->write (lastDestinationText, to.port, packet.data(), (int) packet.size()) == (int) packet.size())
        numSent.fetch_add (1, std::memory_order_relaxed);
    else
        numSendErrors.fetch_add (1, std::memory_order_relaxed);
}
