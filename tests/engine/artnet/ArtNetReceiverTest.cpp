#include "support/ArtNetLoopback.h"

#include <array>
#include <cstddef>
#include <iterator>

using namespace ArtNetLoopback;
using ArtNetTimecode::DropReason;

namespace
{
// The defaults, stream 0 and type 1 (25 frames per second), match what a receiver with no stream
// chosen accepts, so a plain good() packet is expected to be taken.
ArtNetTimecode::Packet good (Timecode t, int streamId = 0, int type = 1)
{
    return ArtNetTimecode::build (t, type, streamId);
}

// Writes the byte first and resizes afterwards, so `at` must lie inside the 19-byte packet even
// when `size` is smaller. Passing the value already there, such as 'A' at 0, leaves the contents
// alone and changes the length at most.
std::vector<uint8_t> changed (ArtNetTimecode::Packet p, size_t at, uint8_t value, size_t size = ArtNetTimecode::packetSize)
{
    std::vector<uint8_t> bytes (p.begin(), p.end());
    bytes[at] = value;
    bytes.resize (size);
    return bytes;
}

std::vector<Timecode> timecodesOf (const std::vector<ArtNetReceiver::Arrival>& arrivals)
{
    std::vector<Timecode> result;

    for (const auto& a : arrivals)
        result.push_back (a.frame.timecode);

    return result;
}

// `count` is the total over the receiver's life, refused packets included, not the number since
// the last wait. A failed ASSERT returns from this helper alone, and the calling test carries on
// to its own checks.
void waitUntilRead (const ArtNetReceiver& receiver, juce::int64 count)
{
    ASSERT_TRUE (waitFor ([&] { return receiver.getNumRead() >= count; }))
        << "read " << receiver.getNumRead() << " of " << count << " packets";
}
} // namespace

//==============================================================================
TEST (ArtNetReceiver, CountsEachBadPacketByItsReasonAndQueuesOnlyTheGoodOne)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        DropReason reason;
    };

    // Byte 9 is the high byte of the OpCode, 11 the low byte of the version, 14 the frames, 17 the
    // hours and 18 the type. The last row is built at type 2, drop-frame, where minute 1 has no
    // frame 0.
    const auto base = good ({ 1, 2, 3, 4 });
    const Case cases[] = {
        { "not Art-Net", changed (base, 0, 'a'), DropReason::notArtNet },
        { "too short", changed (base, 0, 'A', 18), DropReason::tooShort },
        { "ArtDmx", changed (base, 9, 0x50), DropReason::otherOpCode },
        { "version 13", changed (base, 11, 13), DropReason::oldProtocol },
        { "type 4", changed (base, 18, 4), DropReason::unknownType },
        { "frame 25 at 25", changed (base, 14, 25), DropReason::fieldOutOfRange },
        { "hour 24", changed (base, 17, 24), DropReason::fieldOutOfRange },
        { "no such drop-frame label", changed (good ({ 0, 1, 0, 0 }, 0, 2), 0, 'A'), DropReason::missingDropFrameLabel },
    };

    ArtNetReceiver receiver;
    ASSERT_TRUE (receiver.start (loopback, 0));
    RawSender sender;
    // Indexed by reason, since a reason may occur more than once: fieldOutOfRange is in two rows,
    // so its slot ends at 2.
    std::array<juce::int64, ArtNetTimecode::numDropReasons> expected {};

    for (const auto& c : cases)
    {
        sender.send (receiver.getBoundPort(), c.bytes);
        ++expected[(size_t) c.reason];
    }

    sender.send (receiver.getBoundPort(), good ({ 5, 6, 7, 8 }, 3)); // another stream
    sender.send (receiver.getBoundPort(), good ({ 9, 10, 11, 12 }));
    // Eight bad packets, one for another stream and one good one make ten reads.
    waitUntilRead (receiver, (juce::int64) std::size (cases) + 2);

    for (int r = 1; r < ArtNetTimecode::numDropReasons; ++r)
        EXPECT_EQ (receiver.getNumDropped ((DropReason) r), expected[(size_t) r]) << ArtNetTimecode::describe ((DropReason) r);

    EXPECT_EQ (receiver.getNumOtherStream(), 1);
    EXPECT_EQ (receiver.getNumTaken(), 1);

    const auto arrivals = drainAll (receiver);
    ASSERT_EQ (arrivals.size(), 1u);
    EXPECT_EQ (arrivals[0].frame, (ArtNetTimecode::Frame { { 9, 10, 11, 12 }, 1, 0 }));
    EXPECT_EQ (arrivals[0].source, (Ipv4Endpoint { 0x7f000001u, sender.getPort() }));
    EXPECT_LE (arrivals[0].time, ArtNetReceiver::Clock::now());
}

TEST (ArtNetReceiver, KeepsTheChosenStreamOrEveryStream)
{
    ArtNetReceiver receiver;
    receiver.setStreamId (7);
    ASSERT_TRUE (receiver.start (loopback, 0));
    RawSender sender;

    // The remainder keeps the frame number valid at 25 frames per second: stream 255 carries frame
    // 5. Without it the packet would be dropped for its timecode and never count as another
    // stream.
    for (const auto stream : { 0, 7, 8, 7, 255 })
        sender.send (receiver.getBoundPort(), good ({ 0, 0, 0, stream % 25 }, stream));

    waitUntilRead (receiver, 5);
    EXPECT_EQ (timecodesOf (drainAll (receiver)), (std::vector<Timecode> { { 0, 0, 0, 7 }, { 0, 0, 0, 7 } }));
    EXPECT_EQ (receiver.getNumOtherStream(), 3);

    // Changed on a running receiver, and only after all five packets were read, so none of them
    // can be judged by the new setting.
    receiver.setStreamId (ArtNetReceiver::anyStream);
    sender.send (receiver.getBoundPort(), good ({ 0, 0, 0, 1 }, 200));
    waitUntilRead (receiver, 6);
    const auto arrivals = drainAll (receiver);
    ASSERT_EQ (arrivals.size(), 1u);
    EXPECT_EQ (arrivals[0].frame.streamId, 200);
}

TEST (ArtNetReceiver, IgnoresASecondSenderWhileTheFirstHoldsAndFollowsItOnceTheFirstFallsSilent)
{
    ArtNetReceiver receiver;
    // Long enough that no stall of the test can end it early.
    receiver.setSenderHoldTime (std::chrono::hours (1));
    ASSERT_TRUE (receiver.start (loopback, 0));
    const auto port = receiver.getBoundPort();
    RawSender first, second;

    first.send (port, good ({ 1, 0, 0, 0 }));
    // The first sender must be the one followed before its rival sends anything.
    waitUntilRead (receiver, 1);
    second.send (port, good ({ 2, 0, 0, 0 }));
    second.send (port, good ({ 2, 0, 0, 1 }, 4));               // another stream is no rival
    second.send (port, changed (good ({ 2, 0, 0, 2 }), 18, 9)); // nor is a bad packet
    first.send (port, good ({ 1, 0, 0, 1 }));
    // Five packets from two sockets: two taken, one rival, one for another stream and one bad.
    waitUntilRead (receiver, 5);

    auto arrivals = drainAll (receiver);
    EXPECT_EQ (timecodesOf (arrivals), (std::vector<Timecode> { { 1, 0, 0, 0 }, { 1, 0, 0, 1 } }));

    for (const auto& a : arrivals)
        EXPECT_EQ (a.source.port, first.getPort());

    EXPECT_EQ (receiver.getNumOtherSender(), 1);
    EXPECT_EQ (receiver.getNumOtherStream(), 1);
    EXPECT_EQ (receiver.getNumDropped (DropReason::unknownType), 1);

    // After more silence than the hold time the next good packet wins, from whoever it comes.
    receiver.setSenderHoldTime (std::chrono::milliseconds (50));
    // Sleeps for twice the hold time, so the first sender's claim has surely lapsed when the
    // second sends.
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    second.send (port, good ({ 2, 0, 0, 3 }));
    waitUntilRead (receiver, 6);

    // Back to an hour only once the second sender's packet was read. Set earlier, the long hold
    // could still protect the first sender; left at 50 ms, the second could lose its claim before
    // the first one's packet is refused.
    receiver.setSenderHoldTime (std::chrono::hours (1));
    first.send (port, good ({ 1, 0, 0, 2 }));
    second.send (port, good ({ 2, 0, 0, 4 }));
    waitUntilRead (receiver, 8);

    arrivals = drainAll (receiver);
    EXPECT_EQ (timecodesOf (arrivals), (std::vector<Timecode> { { 2, 0, 0, 3 }, { 2, 0, 0, 4 } }));

    for (const auto& a : arrivals)
        EXPECT_EQ (a.source.port, second.getPort());

    // Counters run on through the change of sender: one rival packet from each side.
    EXPECT_EQ (receiver.getNumOtherSender(), 2);
}

TEST (ArtNetReceiver, AFloodOfRandomPacketsLeavesTheQueueBoundedAndTheFollowedStreamIntact)
{
    constexpr int streamId = 5, floodSize = 20000, floodPerFrame = 100, capacity = 64;
    ArtNetReceiver receiver (capacity);
    receiver.setStreamId (streamId);
    receiver.setSenderHoldTime (std::chrono::hours (1));
    ASSERT_TRUE (receiver.start (loopback, 0));
    const auto port = receiver.getBoundPort();

    RawSender followed, flood;
    // 20000 / 100 + 200 = 400 frames. The first 200 go out amid the flood, one per hundred flood
    // packets; the other 200 are kept for the overflow check at the end.
    const auto frames = runOfFrames ({ 10, 0, 0, 0 }, 1, floodSize / floodPerFrame + 200);
    // A fixed seed gives the same flood on each run, so a failure can be repeated.
    juce::Random random (29);

    // What the receiver should make of each flood packet, worked out by the parser alone.
    std::array<juce::int64, ArtNetTimecode::numDropReasons> expectedDrops {};
    juce::int64 expectedOtherStream = 0, expectedOtherSender = 0, sent = 0;
    std::vector<Timecode> taken;

    // Makes one flood packet and books its expected fate in the same step, so each call must be
    // followed by exactly one send.
    auto floodPacket = [&] {
        std::vector<uint8_t> bytes;

        switch (random.nextInt (4))
        {
            case 0: // noise
                // 0 to 39 bytes, so an empty datagram is possible too. It must count as read like
                // the others, or catchUp() would wait in vain.
                bytes.resize ((size_t) random.nextInt (40));
                for (auto& b : bytes)
                    b = (uint8_t) random.nextInt (256);
                break;

            case 1: // any fields at all
            {
                // The ranges reach past the valid ones, with hours up to 29, frames up to 34 and
                // types up to 5, while streams 0 to 7 include the followed one. Good and bad
                // packets both come out of this.
                const auto p = ArtNetTimecode::build ({ random.nextInt (30), random.nextInt (70), random.nextInt (70), random.nextInt (35) },
                                                      random.nextInt (6), random.nextInt (8));
                bytes.assign (p.begin(), p.end());
                break;
            }

            case 2: // a good frame of the followed stream from a rival sender
            {
                const auto p = good (frames[(size_t) random.nextInt ((int) frames.size())], streamId);
                bytes.assign (p.begin(), p.end());
                break;
            }

            default: // a good frame with one byte damaged, maybe cut short
            {
                const auto p = good ({ 3, 4, 5, 6 }, streamId);
                bytes.assign (p.begin(), p.end());
                // The new byte may equal the old one or still be valid, as a different second
                // would be, so the outcome can't be assumed here.
                bytes[(size_t) random.nextInt ((int) bytes.size())] = (uint8_t) random.nextInt (256);
                // The end of the range is excluded: 1 to 19 bytes, where 19 leaves the packet
                // whole.
                bytes.resize ((size_t) random.nextInt ({ 1, 20 }));
                break;
            }
        }

        // Mirrors the receiver's order: validity first, then stream, then sender. A valid packet
        // for stream 5 from this socket must always count as a rival, because the followed sender
        // goes first and its hold lasts an hour.
        const auto result = ArtNetTimecode::parse (bytes.data(), bytes.size());

        if (! result.isValid())
            ++expectedDrops[(size_t) result.dropReason];
        else if (result.frame.streamId != streamId)
            ++expectedOtherStream;
        else
            ++expectedOtherSender;

        return bytes;
    };

    // As fast as the receiver reads: a window of packets at a time, so that none is lost in
    // the socket's buffer and every one can be accounted for.
    auto catchUp = [&] {
        waitUntilRead (receiver, sent);
        receiver.drain ([&] (const ArtNetReceiver::Arrival& a) { taken.push_back (a.frame.timecode); });
    };

    size_t nextFrame = 0;

    for (int i = 0; i < floodSize; ++i)
    {
        // The followed frame leads each window of 101 packets. At i = 0 this makes its sender the
        // one followed before the flood begins.
        if (i % floodPerFrame == 0)
        {
            followed.send (port, good (frames[nextFrame++], streamId));
            ++sent;
        }

        flood.send (port, floodPacket());
        ++sent;

        if (i % floodPerFrame == floodPerFrame - 1)
            catchUp();
    }

    catchUp();
    EXPECT_EQ (taken, std::vector<Timecode> (frames.begin(), frames.begin() + (std::ptrdiff_t) nextFrame));

    for (int r = 1; r < ArtNetTimecode::numDropReasons; ++r)
        EXPECT_EQ (receiver.getNumDropped ((DropReason) r), expectedDrops[(size_t) r]) << ArtNetTimecode::describe ((DropReason) r);

    EXPECT_EQ (receiver.getNumOtherStream(), expectedOtherStream);
    EXPECT_EQ (receiver.getNumOtherSender(), expectedOtherSender);
    EXPECT_GT (expectedOtherSender, 1000) << "the flood should hold plenty of rival frames";
    EXPECT_EQ (receiver.getNumReadErrors(), 0);

    // Now nobody drains: the queue fills to its room and counts the rest, oldest kept.
    const auto takenBefore = receiver.getNumTaken();
    const auto firstUndrained = nextFrame;

    // Pausing at every 50th frame protects the socket's buffer only. Nothing is drained, so the
    // receiver's own queue still overflows.
    while (nextFrame < frames.size())
    {
        followed.send (port, good (frames[nextFrame++], streamId));
        ++sent;

        if (nextFrame % 50 == 0)
            waitUntilRead (receiver, sent);
    }

    waitUntilRead (receiver, sent);
    EXPECT_EQ (receiver.getNumTaken() - takenBefore, capacity);
    // 200 frames sent and 64 queued leave 136 counted as overflowed.
    EXPECT_EQ (receiver.getNumOverflowed(), (juce::int64) (frames.size() - firstUndrained) - capacity);
    EXPECT_EQ (timecodesOf (drainAll (receiver)),
               std::vector<Timecode> (frames.begin() + (std::ptrdiff_t) firstUndrained, frames.begin() + (std::ptrdiff_t) firstUndrained + capacity));
}

TEST (ArtNetReceiver, BindsOnlyWhenStartedRebindsAndStopsOnItsWay)
{
    RawSender sender;

    {
        ArtNetReceiver receiver;
        EXPECT_FALSE (receiver.isRunning());
        EXPECT_EQ (receiver.getBoundPort(), -1);

        // Refused without binding anything.
        for (const auto* address : { "localhost", "127.0.0.256", "127.0.0", "::1" })
        {
            // Only a complete dotted IPv4 address is accepted: host names, a part above 255, three
            // parts and IPv6 are all refused.
            EXPECT_FALSE (receiver.start (address, 0)) << address;
            EXPECT_FALSE (receiver.isRunning()) << address;
        }

        EXPECT_FALSE (receiver.start (loopback, 65536));
        EXPECT_FALSE (receiver.start (loopback, -1));

        ASSERT_TRUE (receiver.start (loopback, 0));
        const auto firstPort = receiver.getBoundPort();
        EXPECT_GT (firstPort, 0);
        sender.send (firstPort, good ({ 0, 0, 0, 1 }));
        // The packet must be read before the restart, since one still waiting in the old socket
        // would be lost with it.
        waitUntilRead (receiver, 1);

        // Starting again rebinds; the arrival queued before stays for the consumer.
        ASSERT_TRUE (receiver.start (loopback, 0));
        const auto secondPort = receiver.getBoundPort();
        EXPECT_GT (secondPort, 0);
        sender.send (secondPort, good ({ 0, 0, 0, 2 }));
        // The read count carries on across a restart, so this waits for 2 and not for 1.
        waitUntilRead (receiver, 2);
        EXPECT_EQ (timecodesOf (drainAll (receiver)), (std::vector<Timecode> { { 0, 0, 0, 1 }, { 0, 0, 0, 2 } }));

        receiver.stop();
        EXPECT_FALSE (receiver.isRunning());
        EXPECT_EQ (receiver.getBoundPort(), -1);
        // Stopping a receiver that is already stopped must be accepted.
        receiver.stop();

        // A port given is the port bound.
        ASSERT_TRUE (receiver.start (loopback, secondPort));
        EXPECT_EQ (receiver.getBoundPort(), secondPort);
        sender.send (secondPort, good ({ 0, 0, 0, 3 }));
        waitUntilRead (receiver, 3);
        EXPECT_EQ (timecodesOf (drainAll (receiver)), (std::vector<Timecode> { { 0, 0, 0, 3 } }));

        // Leaves scope running: the destructor stops it.
    }
}
