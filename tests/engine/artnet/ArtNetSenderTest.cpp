#include "support/ArtNetLoopback.h"

#include "engine/artnet/ArtNetSender.h"

using namespace ArtNetLoopback;
using Clock = ArtNetSender::Clock;

namespace
{
/** A receiver on 127.0.0.1 that takes every stream from anyone. */
struct Listener
{
    Listener()
    {
        receiver.setStreamId (ArtNetReceiver::anyStream);
        receiver.setSenderHoldTime (std::chrono::milliseconds (0));
        EXPECT_TRUE (receiver.start (loopback, 0));
    }

    Ipv4Endpoint endpoint() const { return { 0x7f000001u, receiver.getBoundPort() }; }

    ArtNetReceiver receiver;
};

bool allHandled (const ArtNetSender& s, juce::int64 count)
{
    return s.getNumSent() + s.getNumDroppedLate() + s.getNumUnrouted() + s.getNumSendErrors() >= count;
}

/** Pushes `t` due at once until the sender has handled it other than by dropping it late,
    which a loaded machine may make it do.
*/
void pushUntilHandled (ArtNetSender& sender, Timecode t)
{
    for (;;)
    {
        const auto dropped = sender.getNumDroppedLate();
        const auto handled = sender.getNumSent() + dropped + sender.getNumUnrouted() + sender.getNumSendErrors();
        ASSERT_TRUE (sender.push (Clock::now(), t, 1));
        ASSERT_TRUE (waitFor ([&] { return allHandled (sender, handled + 1); }));

        if (sender.getNumDroppedLate() == dropped)
            return;
    }
}
} // namespace

//==============================================================================
TEST (ArtNetSender, SendsEveryFieldInOrderAndNothingBeforeItIsDue)
{
    struct Case
    {
        Timecode first;
        int type;
        int streamId;
    };

    // 29.97 drop-frame runs across a minute that leaves out frames 0 and 1.
    const Case cases[] = { { { 1, 2, 3, 20 }, 1, 0 }, { { 0, 0, 59, 20 }, 2, 9 } };

    for (const auto& c : cases)
    {
        Listener listener;
        ArtNetSender sender;
        sender.setDestination (listener.endpoint());
        sender.setStreamId (c.streamId);
        ASSERT_TRUE (sender.start());

        const auto frames = runOfFrames (c.first, c.type, 30);
        const auto period = ArtNetSender::getLatenessLimit (c.type) * 4;
        const auto start = Clock::now() + std::chrono::milliseconds (50);
        std::vector<Clock::time_point> due;

        for (size_t i = 0; i < frames.size(); ++i)
        {
            due.push_back (start + period * (int) i);
            ASSERT_TRUE (sender.push (due.back(), frames[i], c.type));
        }

        ASSERT_TRUE (waitFor ([&] { return allHandled (sender, (juce::int64) frames.size()); }));
        ASSERT_TRUE (waitFor ([&] { return listener.receiver.getNumRead() >= sender.getNumSent(); }));
        const auto arrivals = drainAll (listener.receiver);

        // Only a packet whose successor was due too can have been dropped (the machine's load
        // may stall the thread for that long); all the rest came, in order, each at or after
        // its due time.
        EXPECT_EQ (sender.getNumSent() + sender.getNumDroppedLate(), (juce::int64) frames.size());
        EXPECT_EQ ((juce::int64) arrivals.size(), sender.getNumSent());
        EXPECT_GT (arrivals.size(), 0u);
        EXPECT_EQ (sender.getNumSendErrors(), 0);

        size_t next = 0;

        for (const auto& a : arrivals)
        {
            while (next < frames.size() && frames[next] != a.frame.timecode)
                ++next;

            ASSERT_LT (next, frames.size()) << a.frame.timecode.toString() << " out of order or never pushed";
            EXPECT_EQ (a.frame.type, c.type);
            EXPECT_EQ (a.frame.streamId, c.streamId);
            EXPECT_GE (a.time, due[next]) << a.frame.timecode.toString() << " arrived before it was due";
            EXPECT_EQ (a.source.address, 0x7f000001u);
            ++next;
        }
    }
}

TEST (ArtNetSender, AfterAStallSendsOnlyTheNewestOfWhatIsDueAndALatePacketOtherwise)
{
    Listener listener;
    ArtNetSender sender;
    sender.setDestination (listener.endpoint());

    // As a stall leaves the queue: three packets overdue, the last of them least, and one
    // still to come.
    const auto now = Clock::now();
    const auto limit = ArtNetSender::getLatenessLimit (1);
    ASSERT_TRUE (sender.push (now - limit * 3, { 0, 0, 0, 1 }, 1));
    ASSERT_TRUE (sender.push (now - limit * 2, { 0, 0, 0, 2 }, 1));
    ASSERT_TRUE (sender.push (now - limit * 2 + std::chrono::milliseconds (1), { 0, 0, 0, 3 }, 1));
    ASSERT_TRUE (sender.push (now + std::chrono::milliseconds (200), { 0, 0, 0, 4 }, 1));
    ASSERT_TRUE (sender.start());

    ASSERT_TRUE (waitFor ([&] { return allHandled (sender, 4); }));
    ASSERT_TRUE (waitFor ([&] { return listener.receiver.getNumRead() >= sender.getNumSent(); }));
    const auto arrivals = drainAll (listener.receiver);

    // The first two are replaced by the one behind them. The third is late but nothing newer
    // is due, so it goes (unless the machine held the thread back until the fourth fell due);
    // the fourth always goes.
    EXPECT_GE (sender.getNumDroppedLate(), 2);
    EXPECT_LE (sender.getNumDroppedLate(), 3);
    EXPECT_EQ (sender.getNumSent() + sender.getNumDroppedLate(), 4);
    ASSERT_EQ ((juce::int64) arrivals.size(), sender.getNumSent());
    ASSERT_FALSE (arrivals.empty());
    EXPECT_EQ (arrivals.back().frame.timecode, (Timecode { 0, 0, 0, 4 }));

    for (const auto& a : arrivals)
        EXPECT_GE (a.frame.timecode.frames, 3) << "a replaced frame was sent";
}

TEST (ArtNetSender, RefusesWhatIsNotATimecodeAtItsTypeAndWhatDoesNotFit)
{
    ArtNetSender sender (4);

    struct Case
    {
        Timecode timecode;
        int type;
    };

    const Case invalid[] = {
        { { 0, 0, 0, 25 }, 1 },
        { { 0, 0, 0, 24 }, 0 },
        { { 24, 0, 0, 0 }, 3 },
        { { 0, 1, 0, 0 }, 2 },
        { { 0, 0, 0, 0 }, 4 },
        { { 0, 0, 0, 0 }, -1 },
    };

    for (const auto& c : invalid)
        EXPECT_FALSE (sender.push (Clock::now(), c.timecode, c.type)) << c.timecode.toString() << " type " << c.type;

    EXPECT_EQ (sender.getNumRejected(), 6);

    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (sender.push (Clock::now(), { 0, 0, 0, i }, 1));

    EXPECT_FALSE (sender.push (Clock::now(), { 0, 0, 0, 4 }, 1));
    EXPECT_EQ (sender.getNumOverflowed(), 1);
    EXPECT_EQ (sender.getNumQueued(), 4);

    sender.stop();
    EXPECT_EQ (sender.getNumDiscarded(), 4);
    EXPECT_EQ (sender.getNumSent(), 0);
}

TEST (ArtNetSender, FollowsADestinationChangeAndCountsWhatHasNowhereToGo)
{
    Listener first, second;
    ArtNetSender sender;
    ASSERT_TRUE (sender.start());

    // Nowhere to go yet: counted, not sent.
    pushUntilHandled (sender, { 0, 0, 0, 1 });
    EXPECT_EQ (sender.getNumUnrouted(), 1);
    EXPECT_EQ (sender.getNumSent(), 0);

    juce::String error;
    ASSERT_TRUE (sender.setDestination ("127.0.0.1:" + juce::String (first.receiver.getBoundPort()), error)) << error;
    pushUntilHandled (sender, { 0, 0, 0, 2 });
    ASSERT_TRUE (waitFor ([&] { return first.receiver.getNumRead() >= 1; }));

    sender.setDestination (second.endpoint());
    sender.setStreamId (300);
    pushUntilHandled (sender, { 0, 0, 0, 3 });
    ASSERT_TRUE (waitFor ([&] { return second.receiver.getNumRead() >= 1; }));

    const auto atFirst = drainAll (first.receiver);
    const auto atSecond = drainAll (second.receiver);
    ASSERT_EQ (atFirst.size(), 1u);
    ASSERT_EQ (atSecond.size(), 1u);
    EXPECT_EQ (atFirst[0].frame, (ArtNetTimecode::Frame { { 0, 0, 0, 2 }, 1, 0 }));
    EXPECT_EQ (atSecond[0].frame, (ArtNetTimecode::Frame { { 0, 0, 0, 3 }, 1, 255 }));

    // A refused destination leaves the last one in place.
    EXPECT_FALSE (sender.setDestination ("127.0.0.1:0", error));
    EXPECT_EQ (sender.getDestination(), second.endpoint());
}

TEST (ArtNetSender, WakesForAPushAfterIdlingAndStopsWhileWaitingForADueTime)
{
    Listener listener;
    ArtNetSender sender;
    sender.setDestination (listener.endpoint());

    for (int round = 0; round < 3; ++round)
    {
        ASSERT_TRUE (sender.start());
        std::this_thread::sleep_for (std::chrono::milliseconds (20)); // let it fall asleep

        ASSERT_TRUE (sender.push (Clock::now(), { 0, 0, 1, round }, 1));
        ASSERT_TRUE (waitFor ([&] { return allHandled (sender, round + 1); }));

        // Due in an hour: stop() must not wait for it.
        ASSERT_TRUE (sender.push (Clock::now() + std::chrono::hours (1), { 0, 0, 2, round }, 1));
        sender.stop();
        EXPECT_FALSE (sender.isRunning());
        EXPECT_EQ (sender.getNumDiscarded(), round + 1);
    }

    ASSERT_TRUE (waitFor ([&] { return listener.receiver.getNumRead() >= sender.getNumSent(); }));
    const auto arrivals = drainAll (listener.receiver);
    EXPECT_EQ ((juce::int64) arrivals.size(), sender.getNumSent());

    for (const auto& a : arrivals)
        EXPECT_EQ (a.frame.timecode.seconds, 1) << "a frame due in an hour was sent";
}
