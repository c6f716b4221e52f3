#include "offline/LtcFileStart.h"

#include <gtest/gtest.h>

namespace
{
/** Frames from `first` on at `rate`, the first starting at `firstStart`, `period` samples apart. */
std::vector<DecodedFrame> run (Timecode first, const FrameRate& rate, double firstStart, double period, int count)
{
    std::vector<DecodedFrame> frames;
    auto t = first;

    for (int i = 0; i < count; ++i)
    {
        DecodedFrame f;
        f.timecode = t;
        f.endSample = (juce::int64) std::llround (firstStart + (i + 1) * period) - 1;
        frames.push_back (f);
        t = TimecodeArithmetic::next (t, rate);
    }

    return frames;
}

LtcFileStart::Result startOf (const std::vector<DecodedFrame>& frames, const FrameRate& rate)
{
    LtcFileStart start;

    for (const auto& f : frames)
        start.addFrame (f);

    return start.getResult (rate, 48000.0);
}
}

TEST (LtcFileStart, PutsSampleZeroWhereTheFramesBeforeTheFirstWholeSecondSay)
{
    const FrameRate fps25 { 25, false }, df { 30, true };

    // 01:00:00:20 starts 480 samples in: sample 0 lies 480 samples before it.
    auto r = startOf (run ({ 1, 0, 0, 20 }, fps25, 480.0, 1920.0, 40), fps25);
    ASSERT_TRUE (r.found());
    EXPECT_EQ (r.samplesSinceMidnight, (3600 * 25 + 20) * 1920 - 480);

    // The decoder places frames a sample or two either way; the average evens that out.
    auto wobbly = run ({ 1, 0, 0, 20 }, fps25, 480.0, 1920.0, 40);
    for (size_t i = 0; i < wobbly.size(); i += 2)
        wobbly[i].endSample += 2;
    wobbly[1].endSample -= 2;
    r = startOf (wobbly, fps25);
    EXPECT_NEAR ((double) r.samplesSinceMidnight, (3600 * 25 + 20) * 1920 - 480, 1.0);

    // Just after midnight, a start before it wraps to the end of the day.
    r = startOf (run ({ 0, 0, 0, 0 }, fps25, 960.0, 1920.0, 30), fps25);
    EXPECT_EQ (r.samplesSinceMidnight, (juce::int64) 24 * 3600 * 48000 - 960);

    // Drop-frame labels run slow: 00:10:00:00 is 17982 frames of 1001/30000 s.
    r = startOf (run ({ 0, 9, 59, 28 }, df, 0.0, 1601.6, 5), df);
    ASSERT_TRUE (r.found());
    EXPECT_NEAR ((double) r.samplesSinceMidnight, (17982 - 2) * 1601.6, 1.0);
}

TEST (LtcFileStart, RefusesWhatCannotPlaceTheFile)
{
    const FrameRate fps25 { 25, false };
    using S = LtcFileStart::Status;

    EXPECT_EQ (startOf ({}, fps25).status, S::noTimecode);
    EXPECT_EQ (startOf (run ({ 1, 0, 0, 5 }, fps25, 0.0, 1920.0, 10), fps25).status, S::tooShort);
    EXPECT_EQ (startOf (run ({ 1, 0, 0, 5 }, fps25, 0.0, 1920.0, 30), FrameRate {}).status, S::tooShort);

    auto jump = run ({ 1, 0, 0, 5 }, fps25, 0.0, 1920.0, 30);
    jump[6].timecode = { 5, 0, 0, 11 };
    EXPECT_EQ (startOf (jump, fps25).status, S::jumps);

    auto gap = run ({ 1, 0, 0, 5 }, fps25, 0.0, 1920.0, 30);
    for (size_t i = 8; i < gap.size(); ++i)
        gap[i].endSample += 4000; // frames missing: the labels follow on but the time does not
    EXPECT_EQ (startOf (gap, fps25).status, S::jumps);

    auto backwards = run ({ 1, 0, 0, 5 }, fps25, 0.0, 1920.0, 30);
    backwards[0].reverse = true;
    EXPECT_EQ (startOf (backwards, fps25).status, S::backwards);

    // A later jump, past the first whole second, does not matter.
    auto late = run ({ 1, 0, 0, 5 }, fps25, 0.0, 1920.0, 40);
    late[35].timecode = { 7, 0, 0, 0 };
    EXPECT_TRUE (startOf (late, fps25).found());
}

TEST (LtcFileStart, NamesTheFrameRunningAtASample)
{
    const FrameRate fps25 { 25, false };
    int hundredths = -1;
    EXPECT_EQ (LtcFileStart::timecodeAt (3600 * 48000, fps25, 48000.0, &hundredths), (Timecode { 1, 0, 0, 0 }));
    EXPECT_EQ (hundredths, 0);
    EXPECT_EQ (LtcFileStart::timecodeAt (3600 * 48000 + 1920 + 960, fps25, 48000.0, &hundredths), (Timecode { 1, 0, 0, 1 }));
    EXPECT_EQ (hundredths, 50);
}
