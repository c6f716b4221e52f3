/*
 * Feeds encoded timecode through a processor rig and checks the frame edges it reports: their
 * labels, rate codes and sample positions. The edges are held against positions calculated from
 * the signal, against the full-frame MIDI messages of the same run, and against the freewheel time
 * once the signal stops. Noise must give no edges, and the list that holds them is tested alone
 * for what happens when it is full.
 */
#include <gtest/gtest.h>

#include "support/LtcTestSignals.h"
#include "engine/TimecodeArithmetic.h"

#include <cmath>

using namespace LtcTestSignals;

namespace
{
struct RateCase
{
    FrameRate rate;
    int rateCode;
    int lead; // samples the block is stamped ahead
};

// The rows with a lead repeat a rate from above, so that a failure there alone points to the lead
// and not to the rate.
const RateCase rateCases[] = {
    { { 24, false, false }, MtcRateCode::fps24, 0 },
    { { 25, false, false }, MtcRateCode::fps25, 0 },
    { { 30, false, false }, MtcRateCode::fps30, 0 },
    { { 30, true, true }, MtcRateCode::fps30Drop, 0 },
    { { 25, false, false }, MtcRateCode::fps25, 1000 },
    { { 30, true, true }, MtcRateCode::fps30Drop, 700 },
};

// Close to a drop-frame minute, so that the labels cross frames 0 and 1 being left out.
const Timecode start { 1, 0, 59, 10 };
// Long enough to pass the minute at each rate. In drop frame, 20 frames remain from 00:59:10, and
// the label after 01:00:59:29 is 01:01:00:02.
constexpr int numFrames = 250;

juce::String describe (const RateCase& c)
{
    return c.rate.toLabel() + (c.rate.usesDropFrame() ? " df" : "") + ", lead " + juce::String (c.lead);
}
} // namespace

TEST (FrameEdges, OnePerFrameAtItsEdgeWithItsLabelAtEveryRate)
{
    for (const auto& c : rateCases)
    {
        SCOPED_TRACE (describe (c).toStdString());
        const auto labels = labelsFrom (start, numFrames, c.rate);
        const auto signal = encodeLabels (c.rate, labels);
        const auto period = sampleRate / c.rate.realFramesPerSecond();

        Rig rig;
        rig.processor.setMidiLead (c.lead, c.lead);
        // No freewheel, so that edges don't run on past the signal; the upper bound on the count
        // below depends on it.
        rig.processor.setFreewheelSeconds (0.0);
        rig.run (signal, signal);

        // The clock locks after a few frames and predicts no edge before it knows the tape.
        ASSERT_GE (rig.frameEdges.size(), (size_t) numFrames - 10);

        const auto& first = rig.frameEdges.front().edge.timecode;
        // Edges begin only after the lock, so the first one tells where in the label list to start
        // comparing. A label that isn't in the list gives labels.size(), which the next assertion
        // refuses.
        const auto firstIndex = (size_t) (std::find (labels.begin(), labels.end(), first) - labels.begin());
        ASSERT_LT (firstIndex, (size_t) 10) << first.toString();

        // The end of the last frame is an edge too, where the tape would enter the next one.
        ASSERT_LE (firstIndex + rig.frameEdges.size(), labels.size() + 1);

        for (size_t i = 0; i < rig.frameEdges.size(); ++i)
        {
            const auto& e = rig.frameEdges[i];
            const auto frame = firstIndex + i;
            // The edge that closes the last frame has no entry in the list, so its label is worked
            // out from the last one.
            const auto label = frame < labels.size() ? labels[frame] : TimecodeArithmetic::next (labels.back(), c.rate);

            EXPECT_EQ (e.edge.timecode, label) << "edge " << i;
            EXPECT_EQ (e.edge.rateCode, c.rateCode) << "edge " << i;
            EXPECT_FALSE (e.edge.backwards);

            // Frame `frame` starts at its place in the signal; the edge is stamped `lead`
            // samples earlier, so that it leaves when the tape gets there.
            const auto expected = (double) frame * period - c.lead;
            // At 48000 samples per second and 25 fps a frame lasts 1920 samples, so frame 10 with
            // a lead of 1000 is expected at 19200 - 1000 = 18200, give or take 4.
            EXPECT_NEAR ((double) e.position, expected, 4.0) << "edge " << i << " " << label.toString();
        }
    }
}

TEST (FrameEdges, MatchTheFullFrameMessagesSampleForSample)
{
    for (const auto& c : rateCases)
    {
        SCOPED_TRACE (describe (c).toStdString());
        const auto signal = encodeLabels (c.rate, labelsFrom (start, 100, c.rate));

        Rig rig (256);
        rig.processor.setMidiLead (c.lead, c.lead);
        rig.run (signal, signal);
        // The freewheel setting is left alone here, so edges and messages that are counted on into
        // the silence are compared as well.
        rig.runSilence ((int) sampleRate);

        const auto fullFrames = rig.fullFrames();
        // Both lists are indexed together below, so differing lengths have to stop the test here.
        ASSERT_EQ (fullFrames.size(), rig.frameEdges.size());

        for (size_t i = 0; i < fullFrames.size(); ++i)
        {
            EXPECT_EQ (rig.frameEdges[i].position, fullFrames[i].position) << i;
            EXPECT_EQ (rig.frameEdges[i].edge.timecode, timecodeOfFullFrame (fullFrames[i])) << i;
        }
    }
}

TEST (FrameEdges, CountOnThroughADropoutAndStopAtTheFreewheelTime)
{
    const FrameRate rate { 25, false, false };
    const auto labels = labelsFrom (start, 100, rate);
    const auto period = sampleRate / 25.0;
    const double freewheelSeconds = 0.5;

    // Blocks shorter and longer than a 1920-sample frame, since the point at which counting stops
    // must not depend on the block size.
    for (const auto blockSize : { 64, 512, 2048 })
    {
        SCOPED_TRACE (blockSize);
        Rig rig (blockSize);
        rig.processor.setFreewheelSeconds (freewheelSeconds);
        rig.run (encodeLabels (rate, labels), encodeLabels (rate, labels));
        const auto signalEnd = (juce::int64) rig.position;
        rig.runSilence ((int) (3 * sampleRate));

        ASSERT_FALSE (rig.frameEdges.empty());

        // Comparing neighbours covers the join between signal and silence too: a skipped or
        // repeated label there would break the chain.
        for (size_t i = 1; i < rig.frameEdges.size(); ++i)
            EXPECT_EQ (rig.frameEdges[i].edge.timecode, TimecodeArithmetic::next (rig.frameEdges[i - 1].edge.timecode, rate)) << i;

        // Counting on goes on for the freewheel time after the last frame and not a frame more.
        const auto last = rig.frameEdges.back().position;
        const auto freewheelEnd = (double) signalEnd + freewheelSeconds * sampleRate;
        EXPECT_LE ((double) last, freewheelEnd + period);
        // Half a second is 24000 samples, so the last edge must lie between 20160 and 25920
        // samples after the signal's end.
        EXPECT_GE ((double) last, freewheelEnd - 2.0 * period);

        const auto afterSignal = std::count_if (rig.frameEdges.begin(), rig.frameEdges.end(),
                                                [signalEnd] (const auto& e) { return e.position >= signalEnd; });
        // 0.5 s at 25 fps is 12.5 frames, so 11 to 14 edges pass.
        EXPECT_NEAR ((double) afterSignal, freewheelSeconds * 25.0, 2.0);
    }
}

TEST (FrameEdges, NoneWithoutTimecode)
{
    Rig rig;
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    juce::Random random (7);
    const auto noise = whiteNoise (random, (int) sampleRate * 2, -10.0);
    rig.run (noise, noise);
    rig.runSilence ((int) sampleRate);

    EXPECT_TRUE (rig.frameEdges.empty());
}

TEST (FrameEdges, AListFullOfEdgesCountsTheRestAndDropsThem)
{
    FrameEdgeList list;

    // The position equals the index, which lets the check on the last entry show that the earliest
    // edges are kept and the five latest dropped.
    for (int i = 0; i < FrameEdgeList::capacity + 5; ++i)
        list.add ({ i, { 0, 0, 0, i % 25 }, MtcRateCode::fps25, false });

    ASSERT_EQ (list.size(), FrameEdgeList::capacity);
    EXPECT_EQ (list.getNumOverflowed(), 5);
    EXPECT_EQ (list[FrameEdgeList::capacity - 1].position, FrameEdgeList::capacity - 1);

    list.clear();
    EXPECT_TRUE (list.isEmpty());
    // Clearing empties the list but keeps the overflow count, which therefore adds up over the
    // list's life.
    EXPECT_EQ (list.getNumOverflowed(), 5);
}
