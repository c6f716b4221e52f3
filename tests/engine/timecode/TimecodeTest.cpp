/*
 * Checks how timecode read from LTC frames is printed, vetted and interpreted. Single functions
 * are driven from tables: text form, generator rates, MTC rate codes, rate detection from frame
 * numbers, and the digit check on raw frames. FrameContinuity is the part with memory, so its
 * cases are sequences fed to one object in order, where each answer depends on the frames before
 * it.
 */
#include <gtest/gtest.h>

#include "engine/timecode/FrameContinuity.h"
#include "engine/timecode/RateDetector.h"

TEST (Timecode, TextFormHasTwoDigitsPerFieldAtLeast)
{
    struct Case
    {
        Timecode t;
        const char* text;
    };
    // Printing neither wraps nor checks ranges: 39:79:79:39 comes out as it stands, and hours
    // above 99 widen the field instead of being cut.
    const Case cases[] = {
        { {}, "00:00:00:00" },
        { { 1, 2, 3, 4 }, "01:02:03:04" },
        { { 23, 59, 59, 29 }, "23:59:59:29" },
        { { 39, 79, 79, 39 }, "39:79:79:39" },
        { { 123, 0, 0, 0 }, "123:00:00:00" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.t.toString(), juce::String (c.text));
}

TEST (Timecode, GeneratorTableKeepsItsOwnNumbering)
{
    // The combo box value counts from 1 while the table is indexed from 0, hence the subtraction
    // in the loop: value 4.0 reads index 3, the drop-frame entry.
    struct Case
    {
        double comboValue;
        double fps;
        LTC_TV_STANDARD standard;
        bool dropFrame;
        const char* text;
    };
    const Case cases[] = {
        { 1.0, 24.0, LTC_TV_525_60, false, "24" },
        { 2.0, 25.0, LTC_TV_625_50, false, "25" },
        { 3.0, 30.0, LTC_TV_525_60, false, "30" },
        { 4.0, 29.97, LTC_TV_525_60, true, "30 Drop Frame" },
    };

    for (const auto& c : cases)
    {
        const auto& rate = getGeneratorRate ((int) c.comboValue - 1);
        EXPECT_EQ (rate.framesPerSecond, c.fps) << c.text;
        EXPECT_EQ (rate.tvStandard, c.standard) << c.text;
        EXPECT_EQ (rate.dropFrame, c.dropFrame) << c.text;
        EXPECT_STREQ (rate.itemText, c.text);
    }

    // An index outside the table is held to its ends: -1 gives the first entry and 7 the last, so
    // a combo box with nothing selected still yields a usable rate.
    EXPECT_EQ (getGeneratorRate (-1).framesPerSecond, 24.0);
    EXPECT_EQ (getGeneratorRate (7).framesPerSecond, 29.97);
}

TEST (Timecode, RateCodeFollowsDetectedRateAndDropFlag)
{
    struct Case
    {
        int detectedFps;
        bool dropFrame;
        int previousCode;
        int expected;
    };
    // The codes are 0 for 24, 1 for 25, 2 for 30 drop-frame and 3 for 30. When the detected rate
    // is none of these, the previous code stands: 28 after 1 stays 1. The drop flag alone is
    // enough for code 2 while no rate is known, but it is ignored once 24 or 25 has been detected.
    const Case cases[] = {
        { 24, false, 3, 0 },
        { 25, false, 0, 1 },
        { 30, false, 0, 3 },
        { 30, true, 0, 2 },
        { 0, true, 0, 2 },
        { 30, false, 2, 3 },
        { 0, false, 1, 1 },
        { 28, false, 1, 1 },
        { 40, false, 3, 3 },
        { 25, true, 1, 1 }, // drop-frame numbering exists only at 30
        { 24, true, 0, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (mtcRateCodeFor (c.detectedFps, c.dropFrame, c.previousCode), c.expected)
            << c.detectedFps << (c.dropFrame ? " drop" : "") << " after " << c.previousCode;
}

TEST (Timecode, RateIsDetectedOnlyFromAWrapToZero)
{
    struct Case
    {
        int previousFrames;
        int frames;
        int currentFps;
        int expected;
        // Defaults to forwards, so only the rows about reverse play need to name a direction.
        bool backwards = false;
    };
    // The highest frame number before the wrap, plus one, is the rate: 23 then 0 gives 24. Without
    // a believable wrap the current rate is returned, as for 22 then 0. Direction settles the
    // ambiguous pair 0 then 24: forwards it is a gap and 30 stays, backwards it is a wrap and
    // gives 25.
    const Case cases[] = {
        { 23, 0, 0, 24 },
        { 24, 0, 0, 25 },
        { 29, 0, 25, 30 },
        { 22, 0, 0, 0 },   // too short to be a second
        { 27, 0, 25, 28 }, // a dropout jumps straight to 0
        { 29, 2, 30, 30 }, // a drop-frame minute is no wrap
        { 1, 0, 30, 30 },  // counting down towards the wrap
        { 0, 0, 24, 24 },
        { 0, 24, 30, 30, false }, // a forward jump up from 0 is a dropout, not a wrap
        // Played backwards the count wraps from 0 back to the top.
        { 0, 23, 0, 24, true },
        { 0, 24, 30, 25, true },
        { 0, 29, 0, 30, true },
        { 0, 22, 0, 0, true },
        { 1, 0, 25, 25, true },
        { 2, 29, 25, 25, true },
        { 23, 0, 0, 24, true }, // a frame read backwards after a forward run
    };

    for (const auto& c : cases)
        EXPECT_EQ (detectFramesPerSecond (c.previousFrames, c.frames, c.currentFps, c.backwards), c.expected)
            << c.previousFrames << " -> " << c.frames << (c.backwards ? " backwards" : "");
}

TEST (Timecode, OnlyDigitsThatSomeTimecodeHasArePossible)
{
    // Digits as BCD units and tens, as they sit in the frame.
    struct Case
    {
        unsigned hu, ht, mu, mt, su, st, fu, ft;
        bool possible;
    };
    // Units and tens are judged separately as well as together. A units digit of 12 would add up
    // to frame 12, a number in range, but no decimal digit is above 9, so the frame must be
    // refused.
    const Case cases[] = {
        { 0, 0, 0, 0, 0, 0, 0, 0, true },
        { 3, 2, 9, 5, 9, 5, 9, 2, true },   // 23:59:59:29
        { 4, 2, 0, 0, 0, 0, 0, 0, false },  // hour 24
        { 0, 0, 0, 6, 0, 0, 0, 0, false },  // minute 60
        { 0, 0, 0, 0, 2, 6, 0, 0, false },  // second 62
        { 0, 0, 0, 0, 0, 0, 0, 3, false },  // frame 30
        { 0, 0, 0, 0, 0, 0, 12, 0, false }, // frame "12" from a units digit above 9
        { 15, 0, 0, 0, 0, 0, 0, 0, false },
    };

    for (const auto& c : cases)
    {
        // Zeroed first, so that the bits the table does not set, such as user bits and flags, are
        // the same in every case.
        LTCFrame frame {};
        frame.hours_units = c.hu;
        frame.hours_tens = c.ht;
        frame.mins_units = c.mu;
        frame.mins_tens = c.mt;
        frame.secs_units = c.su;
        frame.secs_tens = c.st;
        frame.frame_units = c.fu;
        frame.frame_tens = c.ft;
        EXPECT_EQ (hasPossibleDigits (frame), c.possible) << timecodeFromLtcFrame (frame).toString();
    }
}

TEST (Timecode, ContinuityTakesWhatFollowsOnAndConfirmsAJump)
{
    // Each frame in turn, and whether it is taken (T) or held back (h).
    struct Case
    {
        const char* what;
        std::vector<Timecode> frames;
        const char* taken;
    };
    // A jump is believed at its third consecutive frame: 2:00:00:00 and 2:00:00:01 are held, and
    // 2:00:00:02 is taken. Held frames do not move the reference, which is why 1:00:00:11 is still
    // taken after a glitch to another hour. Small steps need no confirmation, including a repeated
    // frame or one step back.
    const Case cases[] = {
        { "a second ends at 24 frames", { { 1, 0, 0, 22 }, { 1, 0, 0, 23 }, { 1, 0, 1, 0 } }, "TTT" },
        { "a second ends at 25 frames", { { 1, 0, 0, 23 }, { 1, 0, 0, 24 }, { 1, 0, 1, 0 } }, "TTT" },
        { "a second ends at 30 frames", { { 1, 0, 0, 28 }, { 1, 0, 0, 29 }, { 1, 0, 1, 0 } }, "TTT" },
        { "midnight", { { 23, 59, 59, 28 }, { 23, 59, 59, 29 }, { 0, 0, 0, 0 }, { 0, 0, 0, 1 } }, "TTTT" },
        { "a drop-frame minute", { { 0, 0, 59, 28 }, { 0, 0, 59, 29 }, { 0, 1, 0, 2 }, { 0, 1, 0, 3 } }, "TTTT" },
        { "every tenth minute keeps its first frames", { { 0, 9, 59, 29 }, { 0, 10, 0, 0 } }, "TT" },
        { "a lost frame, and the tape turning round", { { 1, 0, 0, 10 }, { 1, 0, 0, 12 }, { 1, 0, 0, 12 }, { 1, 0, 0, 11 }, { 0, 59, 59, 29 } }, "TTTTh" },
        { "a glitch", { { 1, 0, 0, 10 }, { 8, 0, 0, 4 }, { 1, 0, 0, 11 }, { 1, 0, 20, 12 }, { 1, 0, 0, 12 } }, "ThThT" },
        { "a located tape", { { 1, 0, 0, 10 }, { 2, 0, 0, 0 }, { 2, 0, 0, 1 }, { 2, 0, 0, 2 }, { 2, 0, 0, 3 } }, "ThhTT" },
        { "two glitches that agree are not enough", { { 1, 0, 0, 10 }, { 5, 0, 0, 0 }, { 5, 0, 0, 1 }, { 1, 0, 0, 12 } }, "ThhT" },
        { "the first frame of all", { { 7, 0, 0, 0 }, { 7, 0, 0, 1 } }, "TT" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new object for each case, since the frames of the previous case would make the first
        // one here look like a jump instead of being taken at once.
        FrameContinuity continuity;
        std::string taken;

        for (const auto& t : c.frames)
            taken += continuity.take (t) ? 'T' : 'h';

        EXPECT_EQ (taken, c.taken);
    }

    // Five frames lost to a dropout: the step that follows on widens with the time gone by.
    for (const int periods : { 1, 6 })
    {
        FrameContinuity continuity;
        // Sets the reference frame. The next one is six frames on, which is refused if one frame
        // period has passed and accepted if six have, because that is where an undisturbed tape
        // would be.
        continuity.take ({ 1, 0, 0, 10 });
        EXPECT_EQ (continuity.take ({ 1, 0, 0, 16 }, periods), periods == 6) << periods;
    }
}
