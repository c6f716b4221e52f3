#include <gtest/gtest.h>

#include "support/LtcTestSignals.h"
#include "engine/timecode/TimecodeArithmetic.h"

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
        rig.sendArtNet();
        rig.processor.setMidiLead (c.lead, c.lead);
        rig.processor.setFreewheelSeconds (0.0);
        rig.run (signal, signal);

        // The clock locks after a few frames and predicts no edge before it knows the tape.
        ASSERT_GE (rig.frameEdges.size(), (size_t) numFrames - 10);

        const auto& first = rig.frameEdges.front().edge.timecode;
        const auto firstIndex = (size_t) (std::find (labels.begin(), labels.end(), first) - labels.begin());
        ASSERT_LT (firstIndex, (size_t) 10) << first.toString();

        // The end of the last frame is an edge too, where the tape would enter the next one.
        ASSERT_LE (firstIndex + rig.frameEdges.size(), labels.size() + 1);

        for (size_t i = 0; i < rig.frameEdges.size(); ++i)
        {
            const auto& e = rig.frameEdges[i];
            const auto frame = firstIndex + i;
            const auto label = frame < labels.size() ? labels[frame] : TimecodeArithmetic::next (labels.back(), c.rate);

            EXPECT_EQ (e.edge.timecode, label) << "edge " << i;
            EXPECT_EQ (e.edge.rateCode, c.rateCode) << "edge " << i;
            EXPECT_FALSE (e.edge.backwards);

            // Frame `frame` starts at its place in the signal; the edge is stamped `lead`
            // samples earlier, so that it leaves when the tape gets there.
            const auto expected = (double) frame * period - c.lead;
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
        rig.sendArtNet();
        rig.processor.setMidiLead (c.lead, c.lead);
        rig.run (signal, signal);
        rig.runSilence ((int) sampleRate);

        const auto fullFrames = rig.fullFrames();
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

    for (const auto blockSize : { 64, 512, 2048 })
    {
        SCOPED_TRACE (blockSize);
        Rig rig (blockSize);
        rig.sendArtNet();
        rig.processor.setFreewheelSeconds (freewheelSeconds);
        rig.run (encodeLabels (rate, labels), encodeLabels (rate, labels));
        const auto signalEnd = (juce::int64) rig.position;
        rig.runSilence ((int) (3 * sampleRate));

        ASSERT_FALSE (rig.frameEdges.empty());

        for (size_t i = 1; i < rig.frameEdges.size(); ++i)
            EXPECT_EQ (rig.frameEdges[i].edge.timecode, TimecodeArithmetic::next (rig.frameEdges[i - 1].edge.timecode, rate)) << i;

        // Counting on goes on for the freewheel time after the last frame and not a frame more.
        const auto last = rig.frameEdges.back().position;
        const auto freewheelEnd = (double) signalEnd + freewheelSeconds * sampleRate;
        EXPECT_LE ((double) last, freewheelEnd + period);
        EXPECT_GE ((double) last, freewheelEnd - 2.0 * period);

        const auto afterSignal = std::count_if (rig.frameEdges.begin(), rig.frameEdges.end(),
                                                [signalEnd] (const auto& e) { return e.position >= signalEnd; });
        EXPECT_NEAR ((double) afterSignal, freewheelSeconds * 25.0, 2.0);
    }
}

TEST (FrameEdges, NoneWithoutTimecode)
{
    Rig rig;
    rig.sendArtNet();
    juce::Random random (7);
    const auto noise = whiteNoise (random, (int) sampleRate * 2, -10.0);
    rig.run (noise, noise);
    rig.runSilence ((int) sampleRate);

    EXPECT_TRUE (rig.frameEdges.empty());
}

TEST (FrameEdges, AListFullOfEdgesCountsTheRestAndDropsThem)
{
    FrameEdgeList list;

    for (int i = 0; i < FrameEdgeList::capacity + 5; ++i)
        list.add ({ i, { 0, 0, 0, i % 25 }, MtcRateCode::fps25, false });

    ASSERT_EQ (list.size(), FrameEdgeList::capacity);
    EXPECT_EQ (list.getNumOverflowed(), 5);
    EXPECT_EQ (list[FrameEdgeList::capacity - 1].position, FrameEdgeList::capacity - 1);

    list.clear();
    EXPECT_TRUE (list.isEmpty());
    EXPECT_EQ (list.getNumOverflowed(), 5);
}

//==============================================================================
namespace
{
/** Runs the processor over silence in blocks, handing it one external frame per frame period
    as the shell hands it Art-Net arrivals: before each block, every frame that starts before
    the block's end, at its offset from the block's start.
*/
struct ExternalRun
{
    ExternalRun (const FrameRate& r, int code) : rate (r), rateCode (code)
    {
        rig.processor.setTimecodeSource (TimecodeSource::artNetInput);
    }

    void run (const std::vector<Timecode>& labels, juce::int64 firstStart, int numBlocks)
    {
        const auto period = sampleRate / rate.realFramesPerSecond();
        size_t next = 0;
        std::vector<float> silence ((size_t) rig.blockSize, 0.0f);

        for (int b = 0; b < numBlocks; ++b)
        {
            const auto blockStart = rig.position;

            while (next < labels.size() && firstStart + (juce::int64) std::llround ((double) next * period) < blockStart + rig.blockSize)
            {
                const auto frameStart = firstStart + (juce::int64) std::llround ((double) next * period);
                EXPECT_TRUE (rig.processor.takeExternalFrame (TimecodeSource::artNetInput, labels[next], rateCode, frameStart - blockStart));
                ++next;
            }

            rig.run (silence, silence);
        }
    }

    Rig rig;
    FrameRate rate;
    int rateCode;
};
} // namespace

TEST (ExternalFrames, LockTheClockAndDriveTheMidiTimeCodeAsLtcWould)
{
    const struct
    {
        FrameRate rate;
        int rateCode;
    } cases[] = { { { 25, false, false }, MtcRateCode::fps25 }, { { 30, true, true }, MtcRateCode::fps30Drop } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate.toLabel().toStdString());
        const auto labels = labelsFrom (start, 200, c.rate);
        const auto period = sampleRate / c.rate.realFramesPerSecond();
        ExternalRun run (c.rate, c.rateCode);
        run.run (labels, 1000, (int) (200 * period / 512) + 4);

        EXPECT_EQ (run.rig.taken.size(), labels.size());
        EXPECT_EQ (run.rig.processor.syncState.load(), (int) TimecodeClock::State::locked);
        EXPECT_EQ (run.rig.processor.getDetectedRate(), c.rate);
        EXPECT_EQ (run.rig.processor.mtcRateCode.load(), c.rateCode);

        // The clock follows the frames: a full frame at every edge from the lock on, each the
        // label of the frame that starts there, at its start.
        const auto fullFrames = run.rig.fullFrames();
        ASSERT_GT (fullFrames.size(), labels.size() - 10);

        for (const auto& message : fullFrames)
        {
            const auto frame = (size_t) std::llround ((double) (message.position - 1000) / period);

            if (frame >= labels.size())
                continue;

            EXPECT_EQ (timecodeOfFullFrame (message), labels[frame]) << message.position;
            EXPECT_NEAR ((double) message.position, 1000.0 + (double) frame * period, 3.0);
        }
    }
}

TEST (ExternalFrames, IgnoredWhileTheLtcInputIsTheSourceAndLtcIgnoredWhileTheyAre)
{
    const FrameRate rate { 25, false, false };
    const auto labels = labelsFrom (start, 100, rate);

    ExternalRun external (rate, MtcRateCode::fps25);
    external.rig.processor.setTimecodeSource (TimecodeSource::ltcInput);
    external.run (labels, 0, 20);
    EXPECT_TRUE (external.rig.taken.empty());
    EXPECT_EQ (external.rig.processor.syncState.load(), (int) TimecodeClock::State::unlocked);

    Rig ltc;
    ltc.sendArtNet();
    ltc.processor.setTimecodeSource (TimecodeSource::artNetInput);
    const auto signal = encodeLabels (rate, labels);
    ltc.run (signal, signal);
    EXPECT_TRUE (ltc.taken.empty());
    EXPECT_TRUE (ltc.frameEdges.empty());

    // A frame that is no timecode at its rate never gets in.
    EXPECT_FALSE (ltc.processor.takeExternalFrame (TimecodeSource::artNetInput, { 1, 0, 0, 25 }, MtcRateCode::fps25, 0));
    EXPECT_FALSE (ltc.processor.takeExternalFrame (TimecodeSource::artNetInput, { 1, 1, 0, 0 }, MtcRateCode::fps30Drop, 0));
}

TEST (ExternalFrames, FollowASenderThatChangesRateWithoutAPause)
{
    const FrameRate pal { 25, false, false }, dropFrame { 30, true, true };
    ExternalRun run (pal, MtcRateCode::fps25);
    run.run (labelsFrom (start, 100, pal), 1000, (int) (100 * 1920 / 512) + 1);

    // The next packets come at 29.97 drop-frame, from another place, on the next frame edge.
    const auto labels = labelsFrom ({ 2, 0, 59, 0 }, 150, dropFrame);
    run.rateCode = MtcRateCode::fps30Drop;
    run.rate = dropFrame;
    const auto taken = run.rig.taken.size();
    const auto fullFramesBefore = run.rig.fullFrames().size();
    run.run (labels, run.rig.position + 100, (int) (150 * 1601.6 / 512) + 4);

    // The new rate holds from its first frame: the frames never look too fast for the old rate,
    // which would send a full frame only every 0.4 s instead of one at every frame edge.
    EXPECT_GE (run.rig.fullFrames().size() - fullFramesBefore, labels.size() - 6);

    // Nothing held back beyond the few frames that confirm the jump, and the clock follows the new rate.
    EXPECT_GE (run.rig.taken.size() - taken, labels.size() - 3);
    EXPECT_EQ (run.rig.processor.getDetectedRate(), dropFrame);
    EXPECT_NE (run.rig.processor.syncState.load(), (int) TimecodeClock::State::unlocked);

    // Full frames name the new labels from the lock on.
    const auto fullFrames = run.rig.fullFrames();
    ASSERT_FALSE (fullFrames.empty());
    EXPECT_EQ (timecodeOfFullFrame (fullFrames.back()).hours, 2);
}
