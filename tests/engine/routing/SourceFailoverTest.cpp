#include <gtest/gtest.h>

#include "support/LtcTestSignals.h"
#include "engine/timecode/TimecodeArithmetic.h"

using namespace LtcTestSignals;

namespace
{
const FrameRate rate25 { 25, false, false };
constexpr double period = sampleRate / 25.0;
const Timecode showStart { 1, 0, 0, 0 };

/** One show at 25 fps through the processor, sources `ltc,mtc`: its LTC on the inputs but for
    the frames in [ltcGapFrom, ltcGapTo), and its MIDI Time Code (or another place's, `mtcShift`
    frames on) handed in for the frames before `mtcEnd`, each stamped at its frame's start.
*/
struct Show
{
    int numFrames = 0;
    int ltcGapFrom = 0, ltcGapTo = 0;
    int mtcEnd = 0;
    int mtcShift = 0;
};

struct ShowRun
{
    explicit ShowRun (const Show& show) : rig (256)
    {
        TimecodeSourceList list;
        list.add (TimecodeSource::ltcInput);
        list.add (TimecodeSource::mtcInput);
        rig.processor.setTimecodeSources (list);
        rig.processor.setFreewheelSeconds (1.0);
        rig.processor.setFailoverSeconds (0.5);
        rig.processor.setFailbackSeconds (3.0);
        rig.processor.setOffset ({});
        rig.processor.sendFullFrame = false;
        rig.sendArtNet();

        const auto labels = labelsFrom (showStart, show.numFrames, rate25);
        auto ltc = encodeLabels (rate25, labels);

        for (auto i = (size_t) (show.ltcGapFrom * period); i < (size_t) (show.ltcGapTo * period) && i < ltc.size(); ++i)
            ltc[i] = 0.0f;

        const auto shifted = labelsFrom (TimecodeArithmetic::offset (showStart, show.mtcShift, rate25), show.mtcEnd, rate25);
        int next = 0;

        rig.run (ltc, ltc, [&] (juce::int64 blockStart) {
            for (; next < show.mtcEnd && (juce::int64) std::llround (next * period) < blockStart + rig.blockSize; ++next)
                rig.processor.takeExternalFrame (TimecodeSource::mtcInput, shifted[(size_t) next], MtcRateCode::fps25,
                                                 (juce::int64) std::llround (next * period) - blockStart);

            states.push_back ({ blockStart, rig.processor.getSourceState (TimecodeSource::ltcInput),
                                rig.processor.getSourceState (TimecodeSource::mtcInput) });
        });
    }

    /** Where the edges do not follow on from the one before: a label that is not the next, or
        a spacing more than a few samples off the period.
    */
    std::vector<size_t> breaks() const
    {
        std::vector<size_t> at;

        for (size_t i = 1; i < rig.frameEdges.size(); ++i)
        {
            const auto& a = rig.frameEdges[i - 1];
            const auto& b = rig.frameEdges[i];

            if (b.edge.timecode != TimecodeArithmetic::next (a.edge.timecode, rate25)
                || std::abs ((double) (b.position - a.position) - period) > 8.0)
                at.push_back (i);
        }

        return at;
    }

    struct StatesAt
    {
        juce::int64 blockStart;
        SourceSelector::State ltc, mtc;
    };

    SourceSelector::State stateAt (double seconds, bool ofLtc) const
    {
        for (const auto& s : states)
            if ((double) s.blockStart >= seconds * sampleRate)
                return ofLtc ? s.ltc : s.mtc;

        return SourceSelector::State::silent;
    }

    Rig rig;
    std::vector<StatesAt> states;
};
} // namespace

TEST (SourceFailover, TheBackupOfTheSameShowCarriesTheOutputsWithoutAGapOrAJump)
{
    // LTC gone for six seconds, far past the freewheel time, and back for five.
    Show show;
    show.numFrames = 14 * 25;
    show.ltcGapFrom = 3 * 25;
    show.ltcGapTo = 9 * 25;
    show.mtcEnd = show.numFrames;

    ShowRun run (show);
    const auto& edges = run.rig.frameEdges;
    ASSERT_GT (edges.size(), (size_t) show.numFrames - 10);
    EXPECT_LT (edges.front().position, (juce::int64) (5 * period));
    EXPECT_GT (edges.back().position, (juce::int64) ((show.numFrames - 2) * period));
    EXPECT_TRUE (run.breaks().empty()) << run.breaks().size() << " breaks, the first at edge " << run.breaks()[0];

    // Each edge where its frame starts in the show, whichever source named it.
    for (const auto& e : edges)
    {
        const auto frame = TimecodeArithmetic::toFrameCount (e.edge.timecode, rate25) - TimecodeArithmetic::toFrameCount (showStart, rate25);
        ASSERT_NEAR ((double) e.position, (double) frame * period, 8.0) << e.edge.timecode.toString();
    }

    // One full frame, at the lock: no locate anywhere after it.
    EXPECT_EQ (run.rig.fullFrames().size(), (size_t) 1);
    EXPECT_FALSE (run.rig.quarterFrames().empty());

    using S = SourceSelector::State;
    EXPECT_EQ (run.stateAt (2.0, true), S::followed);
    EXPECT_EQ (run.stateAt (2.0, false), S::live);
    EXPECT_EQ (run.stateAt (5.0, true), S::silent);
    EXPECT_EQ (run.stateAt (5.0, false), S::followed);
    // Back for a second: live, but not followed before the failback time.
    EXPECT_EQ (run.stateAt (10.0, true), S::live);
    EXPECT_EQ (run.stateAt (10.0, false), S::followed);
    EXPECT_EQ (run.stateAt (12.5, true), S::followed);

    const auto& ltc = run.rig.processor.getSourceInput (TimecodeSource::ltcInput);
    const auto& mtc = run.rig.processor.getSourceInput (TimecodeSource::mtcInput);
    EXPECT_EQ (ltc.timesFollowed.load(), 2);
    // MIDI Time Code is live a frame before LTC at the start, as the decoder hands over each
    // LTC frame once it has passed; LTC, live for the first time, takes over at once.
    EXPECT_EQ (mtc.timesFollowed.load(), 2);
    EXPECT_EQ (mtc.framesTaken.load(), show.mtcEnd);
    EXPECT_GT (ltc.framesTaken.load(), (show.numFrames - (show.ltcGapTo - show.ltcGapFrom)) - 10);
    EXPECT_TRUE (run.rig.processor.describeSourceCounters().contains ("MIDI Time Code in: frames taken 350"));
}

TEST (SourceFailover, ABackupThatNamesAnotherPlaceIsOneConfirmedJump)
{
    Show show;
    show.numFrames = 8 * 25;
    show.ltcGapFrom = 3 * 25;
    show.ltcGapTo = show.numFrames;
    show.mtcEnd = show.numFrames;
    show.mtcShift = 250; // ten seconds on

    ShowRun run (show);
    const auto breaks = run.breaks();
    ASSERT_EQ (breaks.size(), (size_t) 1);

    // The jump lands ten seconds on, where MIDI Time Code has the show, after the failover time.
    const auto& after = run.rig.frameEdges[breaks[0]];
    const auto frame = TimecodeArithmetic::toFrameCount (after.edge.timecode, rate25) - TimecodeArithmetic::toFrameCount (showStart, rate25);
    EXPECT_NEAR ((double) after.position, (double) (frame - show.mtcShift) * period, 8.0);
    EXPECT_GT ((double) after.position, (show.ltcGapFrom + 12) * period);
    EXPECT_EQ (run.rig.fullFrames().size(), (size_t) 2);
}

TEST (SourceFailover, BothStoppedFreewheelForTheFreewheelTimeThenFallSilent)
{
    Show show;
    show.numFrames = 9 * 25;
    show.ltcGapFrom = 3 * 25;
    show.ltcGapTo = show.numFrames;
    show.mtcEnd = 5 * 25;

    ShowRun run (show);
    EXPECT_TRUE (run.breaks().empty());

    // The last frame named starts at 5 s; the clock counts on for a second from its end.
    const auto last = run.rig.frameEdges.back().position;
    EXPECT_NEAR ((double) last, 6.0 * sampleRate, 2 * period);
    EXPECT_EQ (run.stateAt (8.0, true), SourceSelector::State::silent);
    EXPECT_EQ (run.stateAt (8.0, false), SourceSelector::State::silent);
    EXPECT_EQ (run.rig.processor.syncState.load(), (int) TimecodeClock::State::unlocked);
}
