// The OSC receiver and sender over 127.0.0.1 only, on ports the system picks.

#include "OscTestSupport.h"
#include "support/ArtNetLoopback.h"

#include "engine/osc/OscReceiver.h"
#include "engine/osc/OscTimecodeSender.h"

#include <gtest/gtest.h>

using namespace OscTestSupport;
using ArtNetLoopback::RawSender;
using ArtNetLoopback::waitFor;
using OscCommands::Drop;

namespace
{
constexpr uint32_t loopbackAddress = 0x7f000001;

std::vector<OscCommand> drainAll (OscReceiver& receiver)
{
    std::vector<OscCommand> result;
    receiver.drain ([&] (const OscCommand& c) { result.push_back (c); });
    return result;
}

/** A socket on 127.0.0.1 that reads what is sent to it. */
struct Listener
{
    // Port 0 lets the system pick a free port, so two listeners in one test never collide.
    // endpoint() then asks the socket which port it got.
    Listener() { EXPECT_TRUE (socket.bindToPort (0, "127.0.0.1")); }

    Ipv4Endpoint endpoint() const { return { loopbackAddress, socket.getBoundPort() }; }

    // Waits up to 20 seconds for one datagram. A timeout or a failed wait gives an empty vector,
    // which Parsed reads as no messages, so the caller's check on numMessages fails instead of the
    // test hanging.
    std::vector<uint8_t> next()
    {
        std::vector<uint8_t> bytes (2048);

        if (socket.waitUntilReady (true, 20000) != 1)
            return {};

        // The last argument tells the read not to wait until the whole buffer is full, since one
        // datagram is far shorter than 2048 bytes. A failed read returns a negative number, which
        // jmax turns into an empty result.
        const auto n = socket.read (bytes.data(), (int) bytes.size(), false);
        bytes.resize ((size_t) juce::jmax (0, n));
        return bytes;
    }

    juce::DatagramSocket socket;
};
} // namespace

TEST (OscReceiver, QueuesCommandsWithTheirSenderAndCountsWhatItDrops)
{
    OscReceiver receiver;
    // The empty list of allowed senders lets any sender in, as the commands taken from this client
    // show.
    ASSERT_TRUE (receiver.start ("127.0.0.1", 0, {}));
    const auto port = receiver.getBoundPort();
    ASSERT_GT (port, 0);

    RawSender client;
    const auto query = bytesOf (OscPacket::Writer ("/ticklane/query", ""));
    const auto generate = bytesOf (OscPacket::Writer ("/ticklane/generate", "i").addInt (1));

    // Seven datagrams in all: this one and the bundle are good and carry three commands between
    // them, and each of the other five is dropped for a reason of its own. Sending them from one
    // socket gives them all the same sender port.
    client.send (port, query);
    client.send (port, bundleOf ({ generate, query }));
    client.send (port, std::vector<uint8_t> { 1, 2, 3 });
    client.send (port, bytesOf (OscPacket::Writer ("/ticklane/generate", "s").addString ("1")));
    client.send (port, bytesOf (OscPacket::Writer ("/ticklane/eject", "")));
    // The address and the type are right here and the hour is out of range, so the packet gets
    // past the type check and is counted as an invalid value.
    client.send (port, bytesOf (OscPacket::Writer ("/ticklane/start", "s").addString ("25:00:00:00")));

    // Larger than any command: dropped before it is read as OSC.
    auto oversize = bytesOf (OscPacket::Writer ("/ticklane/query", ""));
    oversize.resize ((size_t) OscCommands::maxPacketSize + 4, 0);
    client.send (port, oversize);

    // Waits on the datagrams read, not on the commands queued, because a dropped datagram leaves
    // nothing in the queue to wait for. Reads count datagrams while getNumTaken counts commands,
    // hence 7 here and 3 below.
    ASSERT_TRUE (waitFor ([&] { return receiver.getNumRead() >= 7; }));

    const auto commands = drainAll (receiver);
    ASSERT_EQ (commands.size(), 3u);
    EXPECT_EQ (commands[0].kind, OscCommand::Kind::query);
    EXPECT_EQ (commands[1].kind, OscCommand::Kind::generate);
    EXPECT_EQ (commands[2].kind, OscCommand::Kind::query);
    EXPECT_EQ (commands[0].senderAddress, loopbackAddress);
    EXPECT_EQ (commands[0].senderPort, client.getPort());

    EXPECT_EQ (receiver.getNumTaken(), 3);
    EXPECT_EQ (receiver.getNumDropped (Drop::malformed), 1);
    EXPECT_EQ (receiver.getNumDropped (Drop::wrongTypes), 1);
    EXPECT_EQ (receiver.getNumDropped (Drop::unknownAddress), 1);
    EXPECT_EQ (receiver.getNumDropped (Drop::invalidValue), 1);
    EXPECT_EQ (receiver.getNumDropped (Drop::oversize), 1);
    receiver.stop();
    EXPECT_EQ (receiver.getBoundPort(), 0);
}

TEST (OscReceiver, TakesOnlyTheSendersAllowedAndCountsTheOverflow)
{
    // A queue this small overflows under the ten undrained queries sent later. The checks don't
    // rely on its exact room, just on taken and overflowed adding up to ten.
    OscReceiver receiver (4);
    ASSERT_TRUE (receiver.start ("127.0.0.1", 0, { 0x7f000002 }));

    RawSender client;
    const auto query = bytesOf (OscPacket::Writer ("/ticklane/query", ""));
    client.send (receiver.getBoundPort(), query);
    ASSERT_TRUE (waitFor ([&] { return receiver.getNumRead() >= 1; }));
    EXPECT_EQ (receiver.getNumDropped (Drop::sender), 1);
    EXPECT_TRUE (drainAll (receiver).empty());

    // Started again without a stop, now with the client's address allowed. The counters carry on
    // from the first run, so the wait below is for 11 reads: the one refused and ten more.
    ASSERT_TRUE (receiver.start ("127.0.0.1", 0, { 0x7f000002, loopbackAddress }));

    // Nobody drains: the queue's room is taken and the rest is counted.
    for (int i = 0; i < 10; ++i)
        client.send (receiver.getBoundPort(), query);

    ASSERT_TRUE (waitFor ([&] { return receiver.getNumRead() >= 11; }));
    EXPECT_EQ (receiver.getNumTaken() + receiver.getNumDropped (Drop::overflowed), 10);
    EXPECT_GT (receiver.getNumDropped (Drop::overflowed), 0);
    EXPECT_EQ ((juce::int64) drainAll (receiver).size(), receiver.getNumTaken());
}

TEST (OscReceiver, RefusesAnAddressItCannotBind)
{
    // Neither may end up listening on every interface or on the broadcast address.
    for (const char* address : { "127.0.0.256", "", "localhost" })
    {
        // A fresh receiver for each address, so that no port or running state is left from the one
        // before.
        OscReceiver receiver;
        EXPECT_FALSE (receiver.start (address, 0, {})) << address;
        EXPECT_FALSE (receiver.isRunning()) << address;
        EXPECT_EQ (receiver.getBoundPort(), 0) << address;
    }
}

//==============================================================================
TEST (OscTimecodeSender, SendsEachFrameToTheDestinationAndEverySubscriberOnce)
{
    Listener destination, subscriber;
    OscTimecodeSender sender;
    sender.configure ("/tc", OscTimecodeFormat::fields);
    sender.setDestination (destination.endpoint());
    // Adding the same subscriber twice succeeds but is held once. The destination may subscribe as
    // well, which gives two subscribers and still just two places to send to.
    EXPECT_TRUE (sender.addSubscriber (subscriber.endpoint()));
    EXPECT_TRUE (sender.addSubscriber (subscriber.endpoint()));
    EXPECT_TRUE (sender.addSubscriber (destination.endpoint()));
    EXPECT_EQ (sender.getNumSubscribers(), 2);
    ASSERT_TRUE (sender.start());

    const auto now = OscTimecodeSender::Clock::now();
    const Timecode frames[] = { { 1, 0, 0, 0 }, { 1, 0, 0, 1 }, { 1, 0, 0, 2 } };

    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (sender.push (now + std::chrono::milliseconds (10 * i), frames[i], MtcRateCode::fps25));

    for (auto* listener : { &destination, &subscriber })
    {
        for (const auto& expected : frames)
        {
            const Parsed p (listener->next());
            ASSERT_EQ (p.numMessages, 1);
            ASSERT_EQ (p.messages[0].types, "iiiii");
            const auto& a = p.messages[0].arguments;
            EXPECT_EQ ((Timecode { a[0].intValue, a[1].intValue, a[2].intValue, a[3].intValue }), expected);
        }
    }

    // Three frames to two endpoints make 6; a second copy to the destination would make 9. The
    // counter is waited for because a datagram can arrive before the sender has counted it.
    ASSERT_TRUE (waitFor ([&] { return sender.getNumSent() >= 6; }));
    sender.removeSubscriber (subscriber.endpoint());
    sender.removeSubscriber (destination.endpoint());
    EXPECT_EQ (sender.getNumSubscribers(), 0);

    // Straight away from the owning thread, to the destination alone now.
    sender.sendToAll (OscFormat::stateMessage (TimecodeClock::State::locked));
    const Parsed state (destination.next());
    ASSERT_EQ (state.numMessages, 1);
    EXPECT_EQ (state.messages[0].arguments[0].text, "locked");
    sender.stop();
    // The six timecode messages and the one state message, which went to a single endpoint.
    EXPECT_EQ (sender.getNumSent(), 7);
}

TEST (OscTimecodeSender, LetsAStaleFrameGoWhenTheNextIsDueToo)
{
    Listener destination;
    OscTimecodeSender sender;
    sender.configure ("/timecode", OscTimecodeFormat::string);
    sender.setDestination (destination.endpoint());

    // Queued before the thread runs, both long overdue: only the newer is sent.
    const auto past = OscTimecodeSender::Clock::now() - std::chrono::seconds (1);
    sender.push (past, { 0, 0, 0, 0 }, MtcRateCode::fps25);
    // One frame later at 25 fps, so still 960 ms overdue when the sender starts.
    sender.push (past + std::chrono::milliseconds (40), { 0, 0, 0, 1 }, MtcRateCode::fps25);
    ASSERT_TRUE (sender.start());

    const Parsed p (destination.next());
    ASSERT_EQ (p.numMessages, 1);
    EXPECT_EQ (p.messages[0].arguments[0].text, "00:00:00:01");
    ASSERT_TRUE (waitFor ([&] { return sender.getNumSent() + sender.getNumDroppedLate() >= 2; }));
    EXPECT_EQ (sender.getNumDroppedLate(), 1);
}
