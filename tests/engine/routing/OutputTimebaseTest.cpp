/*
 * Feeds a simulated source into a TimecodeClock and checks the quarter-frame edges and labels that
 * OutputTimebase derives from it at another rate. In each block the source moves the clock to the
 * block's end, the timebase follows the clock, and then the edges of that block are read. Source
 * knows its exact position at a sample, so expected values come from arithmetic and not from the
 * clock under test. The tests cover pairs of rates, both offsets, backwards play, jumps, freewheel
 * and a rate not yet read. The last two check the packing of a route and the one edge per frame
 * that FrameEdgeOutput lists.
 */
#include <gtest/gtest.h>

#include "engine/routing/OutputFrameEdges.h"
#include "engine/routing/OutputTimebase.h"

#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// The name appears in failure messages; the rate's two flags are drop-frame and pulled-down.
struct RateCase
{
    const char* name;
    FrameRate rate;
};

const RateCase sourceRates[] = {
    { "24", { 24, false, false } },
    { "23.976", { 24, false, true } },
    { "25", { 25, false, false } },
    { "29.97df", { 30, true, false } },
    { "29.97", { 30, false, true } },
    { "30", { 30, false, false } },
};

// Leaves out OutputRate::source, which converts nothing and is tested with the one-to-one rates.
const OutputRate outputRates[] = { OutputRate::fps24, OutputRate::fps25, OutputRate::fps2997df, OutputRate::fps30 };

/** Where the runs start: before a minute that drop-frame leaves two labels out of, before a
    tenth minute that keeps them, and before midnight.
*/
const Timecode starts[] = { { 0, 0, 58, 0 }, { 0, 9, 58, 0 }, { 23, 59, 58, 0 } };

/** A source that plays frames of `rate` from `start`, each exactly where it falls, into a
    clock; forwards or backwards.
*/
struct Source
{
    // The count of `start` belongs to the first frame played, in either direction.
    Source (const FrameRate& r, const Timecode& start, bool backwardsPlay = false)
        : rate (r), firstCount (TimecodeArithmetic::toFrameCount (start, r)), backwards (backwardsPlay)
    {
        clock.reset (sampleRate);
        clock.setRate (rate);
        // One second, so the clock counts on that long after the last frame it was given.
        clock.setFreewheelSamples ((juce::int64) sampleRate);
    }

    double period() const noexcept { return sampleRate / rate.realFramesPerSecond(); }

    /** The source's frame position at `sample`, in frames since its midnight, unwrapped. */
    double positionAt (double sample) const noexcept
    {
        const auto frames = (sample - firstSample) / period();
        // Backwards, a frame is entered at its end. With firstCount 100 the position is 101 at the
        // first sample and 100 one period later; forwards it goes from 100 to 101.
        return (double) firstCount + (backwards ? 1.0 - frames : frames);
    }

    /** Feeds the frames that start before `end`, then moves the clock there. */
    void runTo (juce::int64 end)
    {
        for (;; ++played)
        {
            // Computed from the number of frames played and not added up, so rounding never builds
            // up past half a sample. At 29.97 a period is 1601.6 samples: frame 1 starts at 2602
            // and frame 2 at 4203.
            const auto start = (juce::int64) std::llround (firstSample + played * period());

            // Leaves before played is counted up, so the frame due at or after `end` is the first
            // one of the next call.
            if (start >= end)
                break;

            // Not wrapped here: a run over midnight hands on counts beyond the end of the day.
            const auto count = backwards ? firstCount - played : firstCount + played;
            clock.takeFrame (TimecodeArithmetic::fromFrameCount (count, rate), start, backwards);
        }

        // Comes after the frames, which all start before `end`, so the clock is never moved past a
        // frame still to be taken.
        clock.advanceTo (end);
    }

    FrameRate rate;
    juce::int64 firstCount;
    bool backwards;
    // Lies in the second block, so the first block runs before the source has started.
    double firstSample = 1000.0;
    // Kept between calls, so the source carries on where the last block ended.
    juce::int64 played = 0;
    TimecodeClock clock;
};

struct OutputEdge
{
    TimecodeClock::Edge edge;
    Timecode label;
};

/** Runs `seconds` of the source block by block and collects the output's edges. */
std::vector<OutputEdge> runOutput (Source& source, OutputTimebase& timebase, double seconds, juce::int64 sourceOffset = 0,
                                   juce::int64 ownOffset = 0, int* phases = nullptr)
{
    std::vector<OutputEdge> edges;
    juce::uint32 lastPhase = 0;

    for (juce::int64 start = 0; start < (juce::int64) (seconds * sampleRate); start += blockSize)
    {
        // The clock has to reach the end of the block before the timebase follows it and the
        // block's edges are read.
        source.runTo (start + blockSize);
        timebase.follow (source.clock, source.rate, sourceOffset, start);

        // A new phase number while running means the output has started or jumped. Counting from 0
        // takes in the first phase too.
        if (timebase.isRunning() && timebase.getPhaseNumber() != lastPhase)
        {
            lastPhase = timebase.getPhaseNumber();

            if (phases != nullptr)
                ++*phases;
        }

        timebase.forEachEdge (start, start + blockSize, [&] (const TimecodeClock::Edge& e) {
            // Going down, the edge at the start of a frame is where the one below is entered:
            // crossing 100.0 enters frame 99, while 99.75 is already inside it.
            const auto entered = e.backwards && e.quarter == 0 ? e.frame - 1 : e.frame;
            edges.push_back ({ e, timebase.labelOf (entered, ownOffset) });
        });
    }

    return edges;
}

/** The output's count for the moment of a source position: since the source's midnight, in
    the output's frames, wrapped to the output's day.
*/
double expectedOutputPosition (double sourcePosition, const FrameRate& from, const FrameRate& to)
{
    const auto sourceDay = (double) TimecodeArithmetic::framesPerDay (from);
    // Wrapped before the conversion, because days at two rates need not last equally long. From 25
    // to 30, position 2160050 is 50 after midnight and becomes 60. Using floor also brings
    // positions before midnight into the day.
    const auto sinceMidnight = sourcePosition - sourceDay * std::floor (sourcePosition / sourceDay);
    const auto converted = OutputTimebase::convertCount (sinceMidnight, from, to);
    const auto outputDay = (double) TimecodeArithmetic::framesPerDay (to);
    return converted - outputDay * std::floor (converted / outputDay);
}

double wrappedDistance (double a, double b, double day)
{
    // The shorter way round the day. At 30 fps, 2591999.9 and 0.1 are 0.2 frames apart and not
    // almost a whole day.
    const auto d = std::fmod (std::abs (a - b), day);
    return juce::jmin (d, day - d);
}
} // namespace

//==============================================================================
TEST (OutputTimebase, EveryPairOfRatesNamesTheMomentAtItsOwnEdges)
{
    for (const auto& from : sourceRates)
        for (const auto to : outputRates)
            for (const auto& start : starts)
            {
                const auto where = juce::String (from.name) + " as " + OutputSettings::rateName (to) + " from " + start.toString();
                Source source (from.rate, start);
                OutputTimebase timebase;
                timebase.setRate (to);
                const auto edges = runOutput (source, timebase, 4.0);
                const auto outRate = timebase.getRate();
                const auto outDay = (double) TimecodeArithmetic::framesPerDay (outRate);
                const bool alike = OutputTimebase::countsAlike (from.rate, OutputSettings::toFrameRate (to));

                // Four quarters a frame at 23 frames a second for three of the four seconds, which
                // leaves time for the clock to lock.
                ASSERT_GT (edges.size(), (size_t) (4 * 3 * 23)) << where;
                EXPECT_EQ (outRate.framesPerSecond, OutputSettings::toFrameRate (to).framesPerSecond) << where;
                EXPECT_EQ (outRate.usesDropFrame(), OutputSettings::toFrameRate (to).usesDropFrame()) << where;
                EXPECT_EQ (alike, ! timebase.convertsRate()) << where;

                // Each edge falls where the moment crosses the output's quarter frame it names,
                // to a sample or two (the clock's loop smooths the frames' whole-sample starts);
                // an edge goes out at the whole sample it falls due in, up to one before. The
                // first after the source's midnight is judged a hair after it.
                const auto outputPeriod = sampleRate / (alike ? from.rate.realFramesPerSecond() : outRate.realFramesPerSecond());
                int misplaced = 0, badLabels = 0, skipped = 0;

                for (size_t i = 0; i < edges.size(); ++i)
                {
                    const auto& e = edges[i];
                    const auto expected = expectedOutputPosition (source.positionAt ((double) e.edge.sample + (e.edge.firstOfPhase ? 2.5 : 0.5)), from.rate, outRate);
                    const auto named = (double) e.edge.frame + e.edge.quarter * 0.25;

                    // The distance is in frames, and the period turns it into samples.
                    if (wrappedDistance (expected, named, outDay) * outputPeriod > (e.edge.firstOfPhase ? 4.5 : 2.5))
                        ++misplaced;

                    // With no offset the label has to be the edge's frame within the day. The ten
                    // days added keep fmod from returning a negative remainder: frame -1 becomes
                    // the last of the day.
                    if (! TimecodeArithmetic::isValid (e.label, outRate)
                        || TimecodeArithmetic::toFrameCount (e.label, outRate) != (juce::int64) std::fmod ((double) e.edge.frame + 10 * outDay, outDay))
                        ++badLabels;

                    // position() counts quarter frames, so neighbouring edges differ by one.
                    if (i > 0 && e.edge.position() != edges[i - 1].edge.position() + 1)
                        ++skipped;
                }

                EXPECT_EQ (misplaced, 0) << where;
                EXPECT_EQ (badLabels, 0) << where;

                // The count runs on across midnight wherever both days last as long; where they
                // differ (drop-frame, pulled-down), the output jumps there, once.
                const bool crossesMidnight = start.hours == 23;
                const bool daysAgree = alike || (! from.rate.runsSlow() && ! outRate.runsSlow());
                EXPECT_EQ (skipped, crossesMidnight && ! daysAgree ? 1 : 0) << where;
            }
}

TEST (OutputTimebase, OneToOneRatesKeepTheSourcesFrames)
{
    // 23.976 sent as 24 and 29.97 as 30: the receiver follows the speed.
    const struct
    {
        FrameRate from;
        OutputRate to;
        int rateCode;
    } cases[] = {
        { { 24, false, true }, OutputRate::fps24, MtcRateCode::fps24 },
        { { 30, false, true }, OutputRate::fps30, MtcRateCode::fps30 },
        { { 30, true, false }, OutputRate::fps2997df, MtcRateCode::fps30Drop },
        { { 25, false, false }, OutputRate::fps25, MtcRateCode::fps25 },
        { { 25, false, false }, OutputRate::source, MtcRateCode::fps25 },
    };

    for (const auto& c : cases)
    {
        Source source (c.from, { 1, 0, 59, 10 });
        OutputTimebase timebase;
        timebase.setRate (c.to);
        // The offset of 3 shows up in the labels alone. The edge's frame remains the source's own
        // count, which the timing check below relies on.
        const auto edges = runOutput (source, timebase, 2.0, 3);

        ASSERT_FALSE (edges.empty()) << c.from.toLabel();
        EXPECT_FALSE (timebase.convertsRate());
        EXPECT_EQ (timebase.getMtcRateCode(), c.rateCode);

        // Quarter 0 is where a frame begins, which is the moment its label can be compared with
        // the source's.
        for (const auto& e : edges)
            if (e.edge.quarter == 0)
            {
                const auto sourceLabel = TimecodeArithmetic::fromFrameCount (e.edge.frame + 3, c.from);
                ASSERT_EQ (e.label, sourceLabel) << c.from.toLabel();
                ASSERT_NEAR ((double) e.edge.sample, source.firstSample + (double) (e.edge.frame - source.firstCount) * source.period(), 3.0);
            }
    }
}

TEST (OutputTimebase, AtAnotherRateTheOffsetsMoveTheMomentThenTheOutputsFrames)
{
    // 25 fps sent as 30: the offset that moves everything is counted at 25 and moves the
    // moment; the output's own is counted at 30 and added to the label after it.
    const struct
    {
        juce::int64 sourceOffset, ownOffset;
    } cases[] = { { 0, 0 }, { 0, 2 }, { 25, 0 }, { 25, -1 }, { -50, 30 } };

    // With { 25, -1 } the start at 10:00:00:00 is count 900000. Adding 25 and going to 30 gives
    // 1080030, and the output's own offset makes it 1080029, which is 10:00:00:29.
    for (const auto& c : cases)
    {
        Source source ({ 25, false, false }, { 10, 0, 0, 0 });
        OutputTimebase timebase;
        timebase.setRate (OutputRate::fps30);
        const auto edges = runOutput (source, timebase, 2.0, c.sourceOffset, c.ownOffset);
        int wrong = 0;

        for (const auto& e : edges)
        {
            if (e.edge.quarter != 0)
                continue;

            // The moment at the edge, offset included, as a count of 30.
            const auto moment = (source.positionAt ((double) e.edge.sample) + (double) c.sourceOffset) / 25.0 * 30.0;
            // The edge falls on a whole sample, a little off the exact frame start, so the count
            // is rounded to the nearest frame and not cut down to the one before.
            const auto expected = TimecodeArithmetic::fromFrameCount ((juce::int64) std::llround (moment) + c.ownOffset, { 30 });

            if (e.label != expected)
                ++wrong;
        }

        EXPECT_GT (edges.size(), (size_t) 200);
        EXPECT_EQ (wrong, 0) << c.sourceOffset << " " << c.ownOffset;
    }
}

TEST (OutputTimebase, BackwardsTheOutputsEdgesCountDown)
{
    // Starts one second after 02:00:00:00 and plays down for two, so the labels pass the hour.
    Source source ({ 25, false, false }, { 2, 0, 1, 0 }, true);
    OutputTimebase timebase;
    timebase.setRate (OutputRate::fps30);
    const auto edges = runOutput (source, timebase, 2.0);

    ASSERT_GT (edges.size(), (size_t) 200);

    for (size_t i = 1; i < edges.size(); ++i)
    {
        ASSERT_TRUE (edges[i].edge.backwards);
        ASSERT_EQ (edges[i].edge.position(), edges[i - 1].edge.position() - 1);
        const auto expected = expectedOutputPosition (source.positionAt ((double) edges[i].edge.sample), source.rate, { 30 });
        // Two and a half samples, expressed in frames of 1600 samples.
        ASSERT_NEAR (expected, (double) edges[i].edge.frame + edges[i].edge.quarter * 0.25, 2.5 / 1600.0);
    }
}

TEST (OutputTimebase, AJumpOfTheSourceIsANewAnnouncedPhaseAndFreewheelStopsWithTheClock)
{
    Source source ({ 25, false, false }, { 1, 0, 0, 0 });
    OutputTimebase timebase;
    timebase.setRate (OutputRate::fps30);
    int phases = 0;
    runOutput (source, timebase, 1.0, 0, 0, &phases);
    EXPECT_EQ (phases, 1);
    EXPECT_TRUE (timebase.isPhaseAnnounced());

    // The source locates ten minutes on: two frames there confirm it.
    source.firstCount += 25 * 600;
    std::vector<OutputEdge> after;
    juce::uint32 phaseBefore = timebase.getPhaseNumber();

    for (juce::int64 start = (juce::int64) sampleRate; start < (juce::int64) (2 * sampleRate); start += blockSize)
    {
        source.runTo (start + blockSize);
        timebase.follow (source.clock, source.rate, 0, start);
        timebase.forEachEdge (start, start + blockSize, [&] (const TimecodeClock::Edge& e) { after.push_back ({ e, timebase.labelOf (e.frame) }); });
    }

    EXPECT_NE (timebase.getPhaseNumber(), phaseBefore);
    EXPECT_TRUE (timebase.isPhaseAnnounced());
    ASSERT_FALSE (after.empty());
    EXPECT_EQ (after.back().label.minutes, 10);

    // Nothing more: the clock counts on for its freewheel second, and so does the output.
    juce::int64 lastEdge = 0;

    for (juce::int64 start = (juce::int64) (2 * sampleRate); start < (juce::int64) (4 * sampleRate); start += blockSize)
    {
        // Moves the clock alone. Without runTo it gets no more frames, which is what sets off its
        // freewheel.
        source.clock.advanceTo (start + blockSize);
        timebase.follow (source.clock, source.rate, 0, start);
        timebase.forEachEdge (start, start + blockSize, [&] (const TimecodeClock::Edge& e) { lastEdge = e.sample; });
    }

    // The last frames came at about two seconds, and one second of freewheel puts the last edge
    // near three.
    EXPECT_GT (lastEdge, (juce::int64) (2.9 * sampleRate));
    EXPECT_LT (lastEdge, (juce::int64) (3.1 * sampleRate));
    EXPECT_FALSE (timebase.isRunning());
}

TEST (OutputTimebase, AnOutputAtItsOwnRateWaitsForTheRateRead)
{
    Source source ({ 25, false, false }, { 1, 0, 0, 0 });
    OutputTimebase converted, oneToOne;
    converted.setRate (OutputRate::fps30);
    // Ten frames have started by here, enough for the clock to run without a rate having been
    // passed on.
    source.runTo (20000);
    // An empty FrameRate stands for a rate not read yet. Converting needs the source's rate, while
    // the one-to-one output can follow the clock without it.
    converted.follow (source.clock, FrameRate {}, 0, 19000);
    oneToOne.follow (source.clock, FrameRate {}, 0, 19000);

    // Makes sure that the converted output waits for the rate and not for a stopped clock.
    ASSERT_TRUE (source.clock.isRunning());
    EXPECT_FALSE (converted.isRunning());
    EXPECT_TRUE (oneToOne.isRunning());
}

//==============================================================================
TEST (OutputRoute, PacksEveryRateWithSignedOffsets)
{
    for (const auto rate : { OutputRate::source, OutputRate::fps24, OutputRate::fps25, OutputRate::fps2997df, OutputRate::fps30 })
        for (const auto* text : { "00:00:00:00", "-00:00:00:01", "23:59:59:29", "-23:59:59:29", "01:00:00:00" })
        {
            const OutputRoute route { *SyncOffset::parse (text), rate };
            EXPECT_EQ (OutputRoute::unpack (route.pack()).offset.toString(), route.offset.toString()) << text;
            EXPECT_EQ (OutputRoute::unpack (route.pack()).rate, rate) << text;
        }
}

TEST (FrameEdgeOutput, OneEdgeAFrameAtItsOwnRateAndOffset)
{
    Source source ({ 25, false, false }, { 1, 0, 0, 0 });
    FrameEdgeList list;
    // Writes into the list it is given, so the list is declared first and outlives it.
    FrameEdgeOutput output (list);
    output.setRoute ({ *SyncOffset::parse ("-00:00:00:01"), OutputRate::fps30 });
    juce::MidiBuffer midi;
    std::vector<std::pair<juce::int64, FrameEdgeList::Edge>> edges;

    for (juce::int64 start = 0; start < (juce::int64) (2 * sampleRate); start += blockSize)
    {
        source.runTo (start + blockSize);
        // The window and the input both say 25 fps, yet the edges have to carry the route's 30.
        MtcSender::BlockInput window { start, blockSize, false, MtcRateCode::fps25, 0 };
        // Otherwise edges of earlier blocks would be collected again, with the wrong block start
        // added.
        list.clear();
        output.process ({ source.clock, source.rate, MtcRateCode::fps25, 0, window, midi });

        for (const auto& e : list)
            edges.push_back ({ start + e.position, e });
    }

    ASSERT_GT (edges.size(), (size_t) 50);

    for (size_t i = 1; i < edges.size(); ++i)
    {
        const auto& e = edges[i].second;
        EXPECT_EQ (e.rateCode, MtcRateCode::fps30);
        EXPECT_NEAR ((double) (edges[i].first - edges[i - 1].first), sampleRate / 30.0, 2.0);
        EXPECT_EQ (e.timecode, TimecodeArithmetic::next (edges[i - 1].second.timecode, { 30 }));

        // One frame of 30 behind the moment of the edge.
        const auto moment = source.positionAt ((double) edges[i].first) / 25.0 * 30.0;
        // The start at 01:00:00:00 is count 108000 at 30, and the route's offset makes it 107999,
        // which is 00:59:59:29.
        EXPECT_EQ (TimecodeArithmetic::toFrameCount (e.timecode, { 30 }), (juce::int64) std::llround (moment) - 1);
    }
}
