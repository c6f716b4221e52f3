#pragma once

#include "OscCommands.h"
#include "engine/system/SpscQueue.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <thread>
#include <vector>

//==============================================================================
/** Listens for OSC commands on one address and UDP port, on a thread of its own.

    Each datagram is checked against the senders allowed, its size, then read strictly
    (OscPacket) and as commands (OscCommands); what passes is queued with the sender's address
    and port, for replies and subscriptions. Whatever fails is dropped and counted by reason,
    and nothing else happens: a flood of garbage costs a read and a count per datagram.

    Threads: start() and stop() belong to one owning thread (the message thread); drain() to
    one consumer thread; the counters may be read anywhere.
*/
class OscReceiver
{
public:
    explicit OscReceiver (int capacity = 256);
    ~OscReceiver();

    /** Binds to `address` (a dotted quad such as "127.0.0.1") and `port` and starts the thread, taking only
        datagrams from `allowFrom` (dotted quads; empty for any sender). Restarts if running.
        False, with nothing running, when the address or port cannot be bound.
    */
    bool start (const juce::String& address, int port, const std::vector<uint32_t>& allowFrom);
    void stop();
    bool isRunning() const noexcept { return thread.joinable(); }

    /** The port bound, useful after start() with port 0; 0 when not running. */
    int getBoundPort() const noexcept { return boundPort.load(); }

    /** Consumer: hands each queued command to `fn`, oldest first. */
    template <typename Fn>
    void drain (Fn&& fn)
    {
        while (const auto* c = queue.peek())
        {
            const auto command = *c;
            queue.discardFront();
            fn (command);
        }
    }

    /** For a command that the consumer refuses where it runs (a rate without its frames). */
    void countDropped (OscCommands::Drop) noexcept;

    /** Hands one datagram to the checks as if it had arrived; the thread's own path. */
    void handleDatagram (const uint8_t* data, size_t size, uint32_t senderAddress, int senderPort) noexcept;

    juce::int64 getNumRead() const noexcept { return numRead.load(); }
    juce::int64 getNumTaken() const noexcept { return numTaken.load(); }
    juce::int64 getNumDropped (OscCommands::Drop d) const noexcept { return dropped[(size_t) d].load(); }

private:
    void run();
    bool isAllowed (uint32_t) const noexcept;

    SpscQueue<OscCommand> queue;
    std::unique_ptr<juce::DatagramSocket> socket;
    std::vector<uint32_t> allowed; // written only while the thread is stopped
    std::thread thread;
    std::atomic<bool> stopRequested { false };
    std::atomic<int> boundPort { 0 };

    std::atomic<juce::int64> numRead { 0 }, numTaken { 0 };
    std::array<std::atomic<juce::int64>, (size_t) OscCommands::Drop::numDrops> dropped {};

    JUCE_DECLARE_NON_COPYABLE (OscReceiver)
};
