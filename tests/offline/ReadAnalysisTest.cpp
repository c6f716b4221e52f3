/*
 * Runs made-up sequences of decoded timecode frames through the analysis and checks which events
 * it reports: jumps, repeats, reversals and dropouts. FrameRun builds a sequence by chained calls
 * that move one shared sample position forward, so labels and elapsed time can be made to agree or
 * disagree. The analyse helper then adds the frames in order and returns the events. The tests
 * cover the kind and place of each event, the details of a dropout followed by a jump, and frames
 * whose rate is still unknown.
 */
#include "offline/ReadAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** Frames as the reader reports them: one per frame period, on the end of a block. */
struct FrameRun
{
    FrameRate rate;
    std::vector<DecodedFrame> frames;
    // End of the latest frame in samples, kept unrounded so that block rounding does not build up
    // from frame to frame.
    double position = 0.0;

    FrameRun& add (const Timecode& t, int count = 1)
    {
        auto tc = t;

        for (int i = 0; i < count; ++i)
        {
            position += sampleRate / rate.realFramesPerSecond();
            // Moves to the next block end strictly after the position: 1920 becomes 2048, and an
            // exact multiple such as 7680 becomes 8192.
            const auto sample = ((juce::int64) position / blockSize + 1) * blockSize;
            frames.push_back ({ sample, tc, rate, -10.0 });
            tc = TimecodeArithmetic::next (tc, rate);
        }

        return *this;
    }

    FrameRun& addBackwards (const Timecode& t, int count)
    {
        auto tc = t;

        for (int i = 0; i < count; ++i)
        {
            // Adding one frame at a time moves the position forward as usual while the label steps
            // back, as when a tape plays in reverse.
            add (tc);
            tc = TimecodeArithmetic::previous (tc, rate);
        }

        return *this;
    }

    FrameRun& silence (double seconds)
    {
        // Time passes without a frame or a label, so the caller decides whether the next label
        // fits the gap.
        position += seconds * sampleRate;
        return *this;
    }
};

struct ExpectedEvent
{
    ReadEvent::Kind kind;
    Timecode timecode;
};

std::vector<ReadEvent> analyse (const FrameRun& run, ReadAnalysis* keep = nullptr)
{
    ReadAnalysis analysis (sampleRate, blockSize);

    for (const auto& f : run.frames)
        analysis.addFrame (f);

    // Hands the analysis itself to callers that also want its frame count and its first and last
    // frames.
    if (keep != nullptr)
        *keep = analysis;

    return analysis.getEvents();
}

using K = ReadEvent::Kind;
const FrameRate fps25 { 25, false }, fps24 { 24, false }, fps30df { 30, true };
} // namespace

TEST (ReadAnalysis, FindsEachKindOfEventWhereItHappens)
{
    struct Case
    {
        const char* name;
        FrameRun run;
        std::vector<ExpectedEvent> expected;
    };

    // Thirty frames from 01:00:00:00 end at 01:00:01:04, so 01:00:01:05 is due next: 01:07 is a
    // jump, 01:04 a repeat and 01:03 a reverse. What separates a dropout from a jump is elapsed
    // time. With one frame period of silence, going from 01:24 to 02:01 fits the clock and is a
    // dropout alone; after a second of silence, 05:00:00:00 does not fit and adds a jump.
    std::vector<Case> cases;
    cases.push_back ({ "clean run across midnight", FrameRun { fps24 }.add ({ 23, 59, 58, 0 }, 72), {} });
    cases.push_back ({ "drop-frame skip at the minute", FrameRun { fps30df }.add ({ 0, 0, 59, 0 }, 90), {} });
    cases.push_back ({ "no skip at the tenth minute", FrameRun { fps30df }.add ({ 0, 9, 59, 0 }, 60), {} });
    cases.push_back ({ "jump", FrameRun { fps25 }.add ({ 1, 0, 0, 0 }, 30).add ({ 2, 0, 0, 0 }, 10), { { K::jump, { 2, 0, 0, 0 } } } });
    cases.push_back ({ "skipped frame", FrameRun { fps25 }.add ({ 1, 0, 0, 0 }, 30).add ({ 1, 0, 1, 7 }, 10), { { K::jump, { 1, 0, 1, 7 } } } });
    cases.push_back ({ "repeat", FrameRun { fps25 }.add ({ 1, 0, 0, 0 }, 30).add ({ 1, 0, 1, 4 }, 10), { { K::repeat, { 1, 0, 1, 4 } } } });
    cases.push_back ({ "reverse and forward again",
                       FrameRun { fps25 }.add ({ 1, 0, 0, 0 }, 30).addBackwards ({ 1, 0, 1, 3 }, 10).add ({ 1, 0, 0, 20 }, 5),
                       { { K::reverse, { 1, 0, 1, 3 } }, { K::reverse, { 1, 0, 0, 20 } } } });
    cases.push_back ({ "dropout while the tape runs on",
                       FrameRun { fps25 }.add ({ 1, 0, 0, 0 }, 50).silence (1.0).add ({ 1, 0, 3, 0 }, 10),
                       { { K::dropout, { 1, 0, 1, 24 } } } });
    cases.push_back ({ "dropout ending at another place",
                       FrameRun { fps25 }.add ({ 1, 0, 0, 0 }, 50).silence (1.0).add ({ 5, 0, 0, 0 }, 10),
                       { { K::dropout, { 1, 0, 1, 24 } }, { K::jump, { 5, 0, 0, 0 } } } });
    cases.push_back ({ "a cut the reader held back two frames to confirm is only a jump",
                       FrameRun { fps25 }.add ({ 1, 0, 0, 0 }, 50).silence (2.0 / 25.0).add ({ 5, 0, 0, 2 }, 10),
                       { { K::jump, { 5, 0, 0, 2 } } } });
    cases.push_back ({ "one frame missing is a dropout",
                       FrameRun { fps25 }.add ({ 1, 0, 0, 0 }, 50).silence (1.0 / 25.0).add ({ 1, 0, 2, 1 }, 10),
                       { { K::dropout, { 1, 0, 1, 24 } } } });

    for (auto& c : cases)
    {
        const auto events = analyse (c.run);
        ASSERT_EQ (events.size(), c.expected.size()) << c.name;

        for (size_t i = 0; i < events.size(); ++i)
        {
            EXPECT_EQ (events[i].kind, c.expected[i].kind) << c.name << ", event " << i;
            EXPECT_EQ (events[i].timecode, c.expected[i].timecode) << c.name << ", event " << i;

            // The event belongs to the latest frame with its timecode (a repeat or a reverse
            // meets an earlier one).
            const auto frame = std::find_if (c.run.frames.rbegin(), c.run.frames.rend(),
                                             [&] (const DecodedFrame& f) { return f.timecode == events[i].timecode; });
            ASSERT_NE (frame, c.run.frames.rend()) << c.name;
            // A dropout is placed on the last frame before the gap; the other kinds are placed on
            // the frame that broke the sequence.
            EXPECT_EQ (events[i].sample, frame->sample) << c.name << ", event " << i;
        }
    }
}

TEST (ReadAnalysis, ReportsWhatAJumpShouldHaveBeenAndWhereADropoutResumes)
{
    ReadAnalysis analysis (sampleRate, blockSize);
    const auto events = analyse (FrameRun { fps25 }.add ({ 1, 0, 0, 0 }, 50).silence (1.0).add ({ 5, 0, 0, 0 }, 3), &analysis);

    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].resumeTimecode, (Timecode { 5, 0, 0, 0 }));
    // Both ends are rounded to block ends, so the distance of 49920 samples may be off by up to
    // one block.
    EXPECT_NEAR ((double) (events[0].resumeSample - events[0].sample), sampleRate * (1.0 + 1.0 / 25.0), blockSize);
    // 1 s of silence plus one frame period after 01:00:01:24.
    EXPECT_EQ (events[1].expected, (Timecode { 1, 0, 3, 0 }));

    EXPECT_EQ (analysis.getNumFrames(), 53);
    EXPECT_EQ (analysis.getFirstFrame().timecode, (Timecode { 1, 0, 0, 0 }));
    EXPECT_EQ (analysis.getLastFrame().timecode, (Timecode { 5, 0, 0, 2 }));
}

TEST (ReadAnalysis, AcceptsTheFirstWrapBeforeTheRateIsKnown)
{
    for (int fps : { 24, 25, 30 })
    {
        // The rate is unknown until the frame count has wrapped once.
        FrameRun run { { fps, false } };
        run.add ({ 0, 0, 0, 0 }, fps + 10);

        // Blanks the rate of the first fps frames. The frame that wraps to 00:00:01:00 is then the
        // first with a known rate, and its predecessor has none; the step from frame fps - 1 to 0
        // must not count as a jump.
        for (int i = 0; i < fps; ++i)
            run.frames[(size_t) i].rate = {};

        EXPECT_TRUE (analyse (run).empty()) << fps;
    }
}
