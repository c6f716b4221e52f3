/*
 * Exercises timecode arithmetic: stepping by one frame, converting labels to frame counts and
 * back, wrapping offsets, strict parsing and replacing skipped drop-frame labels. The shared rates
 * feed the tests, and the table of steps is read in both directions by the boundary test. The
 * whole-day walk then sets next, the two conversions and isValid against one another, so an error
 * in one of them shows as a mismatch with the rest. Drop-frame cases recur because frames 0 and 1
 * have no label at the start of a minute, except in every tenth minute.
 */
#include "engine/timecode/TimecodeArithmetic.h"

#include <gtest/gtest.h>

namespace
{
// The second value turns on drop-frame numbering. It changes which labels exist, not how many
// frames a second counts, so fps30 and fps30df differ only around minute starts.
const FrameRate fps24 { 24, false }, fps25 { 25, false }, fps30 { 30, false }, fps30df { 30, true };

struct StepCase
{
    FrameRate rate;
    Timecode from;
    Timecode to;
};

// Each row holds two neighbouring labels. At fps30df, 00:00:59:29 is followed by 00:01:00:02,
// while 00:09:59:29 runs on to 00:10:00:00 because minute 10 drops nothing.
const StepCase stepCases[] = {
    { fps25, { 1, 2, 3, 4 }, { 1, 2, 3, 5 } },
    { fps24, { 0, 0, 0, 23 }, { 0, 0, 1, 0 } },
    { fps25, { 0, 59, 59, 24 }, { 1, 0, 0, 0 } },
    { fps30, { 23, 59, 59, 29 }, { 0, 0, 0, 0 } },
    { fps24, { 23, 59, 59, 23 }, { 0, 0, 0, 0 } },
    { fps30df, { 0, 0, 59, 29 }, { 0, 1, 0, 2 } },
    { fps30df, { 0, 9, 59, 29 }, { 0, 10, 0, 0 } },
    { fps30df, { 0, 59, 59, 29 }, { 1, 0, 0, 0 } },
    { fps30df, { 23, 59, 59, 29 }, { 0, 0, 0, 0 } },
    { fps30df, { 0, 1, 0, 2 }, { 0, 1, 0, 3 } },
    // 30 without drop-frame numbering keeps frames 0 and 1 of every minute.
    { fps30, { 0, 0, 59, 29 }, { 0, 1, 0, 0 } },
};
} // namespace

TEST (TimecodeArithmetic, NextAndPreviousAreInversesAtEveryBoundary)
{
    for (const auto& c : stepCases)
    {
        EXPECT_EQ (TimecodeArithmetic::next (c.from, c.rate), c.to) << c.from.toString() << " at " << c.rate.toString();
        EXPECT_EQ (TimecodeArithmetic::previous (c.to, c.rate), c.from) << c.to.toString() << " at " << c.rate.toString();
    }
}

TEST (TimecodeArithmetic, FrameCountsFollowNextThroughAWholeDay)
{
    for (const auto& rate : { fps24, fps25, fps30, fps30df })
    {
        // Starts at midnight, which is also frame count 0, so t and n stay in step as long as next
        // advances by exactly one label.
        Timecode t;
        const auto day = TimecodeArithmetic::framesPerDay (rate);
        // Mismatches are counted rather than expected one by one: a day at 30 has 2592000 frames,
        // and a systematic error would otherwise print a message for each.
        juce::int64 mismatches = 0;

        for (juce::int64 n = 0; n < day; ++n)
        {
            if (TimecodeArithmetic::fromFrameCount (n, rate) != t || TimecodeArithmetic::toFrameCount (t, rate) != n
                || ! TimecodeArithmetic::isValid (t, rate))
                ++mismatches;

            t = TimecodeArithmetic::next (t, rate);
        }

        EXPECT_EQ (mismatches, 0) << rate.toString();
        EXPECT_EQ (t, Timecode {}) << rate.toString() << ": a day of frames ends at midnight";
    }

    // 30 * 86400 gives 2592000, less 2 labels in each of the 1296 minutes of a day that are not a
    // tenth minute: 2592000 - 2592 = 2589408.
    EXPECT_EQ (TimecodeArithmetic::framesPerDay (fps30df), 2589408);
}

TEST (TimecodeArithmetic, DropFrameDurationsCountLabels)
{
    // This label does not exist in drop-frame, yet it still converts, so a typed duration of one
    // minute works: 1800 - 2 = 1798. Ten minutes lose nine pairs, 18000 - 18 = 17982, and an hour
    // loses 108.
    EXPECT_EQ (TimecodeArithmetic::toFrameCount ({ 0, 1, 0, 0 }, fps30df), 1798);
    EXPECT_EQ (TimecodeArithmetic::toFrameCount ({ 0, 10, 0, 0 }, fps30df), 17982);
    EXPECT_EQ (TimecodeArithmetic::toFrameCount ({ 1, 0, 0, 0 }, fps30df), 107892);
    EXPECT_FALSE (TimecodeArithmetic::isValid ({ 0, 1, 0, 1 }, fps30df));
    EXPECT_TRUE (TimecodeArithmetic::isValid ({ 0, 1, 0, 1 }, fps30));
    // Going back past midnight wraps into the previous day: 5 - 10 is -5, five frames before the
    // end, which at 25 is frame 20 of the last second.
    EXPECT_EQ (TimecodeArithmetic::offset ({ 0, 0, 0, 5 }, -10, fps25), (Timecode { 23, 59, 59, 20 }));
}

TEST (TimecodeArithmetic, StrictParsingTakesTrailingFieldsAndRefusesOutOfRange)
{
    struct Case
    {
        const char* text;
        FrameRate rate;
        bool valid;
        Timecode expected;
    };
    // Missing fields are the leading ones, so "10:00" means ten seconds and "12" means twelve
    // frames. Hours may exceed a day, but a frame number must lie below the rate: 24 is refused at
    // 24.
    const Case cases[] = {
        { "00:10:00:00", fps25, true, { 0, 10, 0, 0 } },
        { "1.2.3.4", fps25, true, { 1, 2, 3, 4 } },
        { "10:00", fps24, true, { 0, 0, 10, 0 } },
        { "12", fps30, true, { 0, 0, 0, 12 } },
        { "48:00:00:00", fps25, true, { 48, 0, 0, 0 } },
        { "00:00:00:24", fps24, false, {} },
        { "00:00:00:29", fps30df, true, { 0, 0, 0, 29 } },
        { "00:60:00:00", fps25, false, {} },
        { "1:2:3:4:5", fps25, false, {} },
        { "1::2", fps25, false, {} },
        { "-1:00", fps25, false, {} },
        { "ten", fps25, false, {} },
        { "", fps25, false, {} },
    };

    for (const auto& c : cases)
    {
        const auto parsed = TimecodeArithmetic::parseStrict (c.text, c.rate);
        // Stops the test on a mismatch, so the dereference below is reached only when there is a
        // parsed value.
        ASSERT_EQ (parsed.has_value(), c.valid) << c.text;

        if (c.valid)
        {
            EXPECT_EQ (*parsed, c.expected) << c.text;
        }
    }
}

TEST (TimecodeArithmetic, ALabelThatDropFrameSkipsGivesTheNextOneThereIs)
{
    struct Case
    {
        FrameRate rate;
        Timecode label, existing;
    };
    const Case cases[] = {
        { fps30df, { 0, 1, 0, 0 }, { 0, 1, 0, 2 } },
        { fps30df, { 0, 1, 0, 1 }, { 0, 1, 0, 2 } },
        { fps30df, { 0, 1, 0, 2 }, { 0, 1, 0, 2 } },
        { fps30df, { 0, 0, 59, 29 }, { 0, 0, 59, 29 } },
        { fps30df, { 23, 59, 0, 0 }, { 23, 59, 0, 2 } },
        { fps30df, { 1, 1, 1, 0 }, { 1, 1, 1, 0 } },   // only second 0 loses its first two labels
        { fps30df, { 0, 10, 0, 0 }, { 0, 10, 0, 0 } }, // every tenth minute keeps them
        { fps30df, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
        { fps30, { 0, 1, 0, 0 }, { 0, 1, 0, 0 } },
        { { 30, false, true }, { 0, 1, 0, 0 }, { 0, 1, 0, 0 } }, // 29.97 without drop-frame numbering
        { fps24, { 0, 1, 0, 1 }, { 0, 1, 0, 1 } },
        { fps25, { 0, 1, 0, 0 }, { 0, 1, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        const auto existing = TimecodeArithmetic::existingLabelFrom (c.label, c.rate);
        EXPECT_EQ (existing, c.existing) << c.label.toString() << " at " << c.rate.toString();
        // Checked apart from the expected label, so that a wrong row in the table cannot approve a
        // label the rate does not have.
        EXPECT_TRUE (TimecodeArithmetic::isValid (existing, c.rate)) << c.label.toString() << " at " << c.rate.toString();
    }
}
