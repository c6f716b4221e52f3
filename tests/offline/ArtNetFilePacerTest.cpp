/*
 * Checks when the pacer hands decoded frames to an Art-Net sender, so that a file read faster than
 * real time still goes out at its own speed. A frame's due time is the origin plus the position of
 * its first sample, which is worked out from its last sample and its rate. The tests check that
 * sum by itself, then a full run over loopback in which adding a frame blocks until it is nearly
 * due. The remaining tests cover a stop during the wait and an origin taken from the first frame
 * added.
 */
#include "offline/ArtNetFilePacer.h"
#include "support/ArtNetLoopback.h"

#include <gtest/gtest.h>

using namespace ArtNetLoopback;
using Clock = ArtNetFilePacer::Clock;

namespace
{
// At this rate a 25 fps frame is exactly 1920 samples long, while one at 30000/1001 fps takes
// 1601.6, which tests fractional positions.
constexpr double sampleRate = 48000.0;

// The sample field is set 100 past the end on purpose: a due time computed from it instead of
// endSample would be about 2 ms off and fail.
DecodedFrame frameEndingAt (juce::int64 endSample, Timecode t, FrameRate rate)
{
    DecodedFrame f;
    f.sample = endSample + 100;
    f.endSample = endSample;
    f.timecode = t;
    f.rate = rate;
    return f;
}

Clock::duration seconds (double s)
{
    // Fractional seconds do not convert to whole clock ticks implicitly; the cast drops the part
    // below one tick.
    return std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (s));
}
} // namespace

TEST (ArtNetFilePacer, PutsEachFrameAtItsFirstSampleAfterTheOrigin)
{
    struct Case
    {
        juce::int64 endSample;
        FrameRate rate;
        double dueSeconds;
    };

    // The end sample belongs to the frame, so its start is endSample + 1 minus the frame length.
    // For 3839 at 25 fps that is 3840 - 1920 = 1920 samples, or 0.04 s. For 1601 at 29.97 it is
    // 1602 - 1601.6 = 0.4 samples, about 8 microseconds, which the tolerance can still tell from
    // zero. The last row would start at -1819 and is held at the origin.
    const Case cases[] = {
        { 1919, { 25, false }, 0.0 },
        { 3839, { 25, false }, 0.04 },
        { 48000 + 1999, { 24, false }, 1.0 },
        { 1601, { 30, true }, (1602.0 - 48000.0 / (30000.0 / 1001.0)) / 48000.0 },
        { 1601, { 30, false, true }, (1602.0 - 48000.0 / (30000.0 / 1001.0)) / 48000.0 },
        { 100, { 25, false }, 0.0 }, // cut off at the start of the file
    };

    ArtNetSender sender;
    const auto origin = Clock::now();
    ArtNetFilePacer pacer (sender, sampleRate, origin);

    for (const auto& c : cases)
    {
        const auto due = pacer.dueTimeOf (frameEndingAt (c.endSample, {}, c.rate));
        ASSERT_TRUE (due.has_value()) << c.endSample;
        EXPECT_NEAR (std::chrono::duration<double> (*due - origin).count(), c.dueSeconds, 1.0e-6) << c.endSample;
    }

    // Without a decoder placement, the block's end stands for the frame's.
    auto unplaced = frameEndingAt (-1, {}, { 25, false });
    // An endSample of -1 marks the missing placement, and 3840 - 1920 again gives 0.04 s.
    unplaced.sample = 3840;
    EXPECT_NEAR (std::chrono::duration<double> (*pacer.dueTimeOf (unplaced) - origin).count(), 0.04, 1.0e-6);

    EXPECT_FALSE (pacer.dueTimeOf (frameEndingAt (1919, {}, {})).has_value()) << "rate not known yet";
    EXPECT_FALSE (pacer.dueTimeOf (frameEndingAt (1919, {}, { 50, false })).has_value()) << "no Art-Net type";
}

TEST (ArtNetFilePacer, SendsAFileAtItsOwnPaceAndHoldsTheReaderBack)
{
    ArtNetReceiver receiver;
    receiver.setStreamId (ArtNetReceiver::anyStream);
    ASSERT_TRUE (receiver.start (loopback, 0));

    ArtNetSender sender (16);
    sender.setDestination ({ 0x7f000001u, receiver.getBoundPort() });
    ASSERT_TRUE (sender.start());

    // A second of 25 fps, the first two frames read before the rate was known; far more than
    // the sender's queue holds if the reader were not held back.
    const auto timecodes = runOfFrames ({ 10, 0, 0, 0 }, 1, 27);
    std::vector<DecodedFrame> frames;

    for (size_t i = 0; i < timecodes.size(); ++i)
        frames.push_back (frameEndingAt ((juce::int64) (i + 1) * 1920 - 1, timecodes[i], i < 2 ? FrameRate {} : FrameRate { 25, false }));

    // The origin lies slightly ahead, which leaves time to set up before the first typed frame,
    // number 2, falls due 80 ms after it.
    const auto origin = Clock::now() + std::chrono::milliseconds (50);
    ArtNetFilePacer pacer (sender, sampleRate, origin);

    for (const auto& f : frames)
    {
        ASSERT_TRUE (pacer.add (f, {}));

        if (const auto due = pacer.dueTimeOf (f))
        {
            // The check comes after add returns, so it shows that add did the waiting. Frames
            // without a rate have no due time and pass straight through.
            EXPECT_GE (Clock::now(), *due - ArtNetFilePacer::lookAhead) << f.timecode.toString() << " handed over too early";
        }
    }

    ASSERT_TRUE (pacer.finish ({}));
    EXPECT_EQ (pacer.getNumWithoutType(), 2);
    EXPECT_EQ (pacer.getNumQueued(), 25);
    EXPECT_EQ (sender.getNumOverflowed(), 0);
    // A busy machine can make the sender drop a frame as late, so the two counts are checked as a
    // sum. Once finish returns, the 25 queued frames are accounted for one way or the other.
    EXPECT_EQ (sender.getNumSent() + sender.getNumDroppedLate(), 25);

    ASSERT_TRUE (waitFor ([&] { return receiver.getNumRead() >= sender.getNumSent(); }));
    const auto arrivals = drainAll (receiver);
    EXPECT_EQ ((juce::int64) arrivals.size(), sender.getNumSent());
    size_t next = 2;

    for (const auto& a : arrivals)
    {
        // Skips frames the sender dropped. The index only moves forward, so a repeated or
        // reordered frame finds no match and runs off the end, which the next check catches.
        while (next < frames.size() && frames[next].timecode != a.frame.timecode)
            ++next;

        ASSERT_LT (next, frames.size()) << a.frame.timecode.toString() << " out of order";
        EXPECT_GE (a.time, origin + seconds ((double) next * 0.04)) << a.frame.timecode.toString() << " arrived early";
        EXPECT_EQ (a.frame.type, 1);
        ++next;
    }
}

TEST (ArtNetFilePacer, StopsWaitingWhenTold)
{
    ArtNetSender sender;
    // With the origin an hour away the frame cannot be due, so only the stop function can end the
    // wait.
    ArtNetFilePacer pacer (sender, sampleRate, Clock::now() + std::chrono::hours (1));

    EXPECT_FALSE (pacer.add (frameEndingAt (1919, { 1, 0, 0, 0 }, { 25, false }), [] { return true; }));
    EXPECT_EQ (pacer.getNumQueued(), 0);
    EXPECT_EQ (sender.getNumQueued(), 0);

    EXPECT_TRUE (pacer.add (frameEndingAt (1919, { 1, 0, 0, 0 }, {}), [] { return true; })) << "nothing to wait for";
    EXPECT_FALSE (pacer.finish ([] { return true; }));
}

TEST (ArtNetFilePacer, TakesItsOriginFromTheFirstFrameWhenGivenNone)
{
    ArtNetSender sender;
    ArtNetFilePacer pacer (sender, sampleRate);
    const auto firstFrame = frameEndingAt (1919, { 1, 0, 0, 0 }, {});
    const auto laterFrame = frameEndingAt (48000 + 1919, { 1, 0, 1, 0 }, { 25, false });
    EXPECT_FALSE (pacer.dueTimeOf (laterFrame).has_value());

    const auto before = Clock::now();
    // This frame has no rate and is not sent, but adding it still fixes the origin.
    EXPECT_TRUE (pacer.add (firstFrame, {}));
    const auto after = Clock::now();

    const auto due = pacer.dueTimeOf (laterFrame);
    ASSERT_TRUE (due.has_value());
    // The later frame starts at sample 48000, one second in. The origin was taken somewhere
    // between the two clock readings, so the due time must lie between them plus one second.
    EXPECT_GE (*due, before + std::chrono::seconds (1));
    EXPECT_LE (*due, after + std::chrono::seconds (1));
}
