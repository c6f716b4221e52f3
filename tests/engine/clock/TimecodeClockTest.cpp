#include <gtest/gtest.h>

#include "support/LtcTestSignals.h"

#include <map>

using namespace LtcTestSignals;

namespace
{
constexpr int oneMillisecond = 48;

/** One cycle of quarter-frame pieces as a receiver assembles it. */
struct Cycle
{
    Timecode timecode;
    int rateCode = 0;
    juce::int64 edge = 0;  // where its first piece went out
    juce::int64 zero = -1; // where its piece 0 went out
    bool complete = false;
};

/** What a quarter-frame stream looks like to a receiver: its cycles, and everything wrong with
    the stream as one line each (pieces out of order, uneven spacing), so that a failing case
    says what went wrong once instead of a thousand times.
*/
struct Stream
{
    std::vector<Cycle> cycles;
    std::vector<juce::String> faults;
    size_t numPieces = 0;
    juce::int64 first = -1, last = -1;
};

Stream readStream (const std::vector<MidiEvent>& quarterFrames, double quarterPeriod, bool backwards = false,
                   juce::int64 gapAllowedAfter = -1)
{
    Stream s;
    int values[8] = {};
    int expectedNext = backwards ? 7 : 0;
    juce::int64 previous = -1;

    for (const auto& e : quarterFrames)
    {
        const int piece = e.bytes[1] >> 4;
        const bool firstOfCycle = piece == (backwards ? 7 : 0);

        if (previous >= 0)
        {
            const auto interval = (double) (e.position - previous);
            const bool gapAllowed = gapAllowedAfter >= 0 && previous >= gapAllowedAfter && firstOfCycle;

            if (std::abs (interval - quarterPeriod) > 2.0 && ! gapAllowed && s.faults.size() < 5)
                s.faults.push_back ("interval " + juce::String (interval) + " at " + juce::String (e.position));

            if (piece != expectedNext && ! (gapAllowed && firstOfCycle) && s.faults.size() < 5)
                s.faults.push_back ("piece " + juce::String (piece) + " at " + juce::String (e.position)
                                    + ", expected " + juce::String (expectedNext));
        }
        else if (! firstOfCycle)
        {
            s.faults.push_back ("the stream opens with piece " + juce::String (piece));
        }

        if (firstOfCycle)
            s.cycles.push_back ({ {}, 0, e.position, false });

        values[piece] = e.bytes[1] & 0x0f;

        if (piece == 0 && ! s.cycles.empty())
            s.cycles.back().zero = e.position;

        if (piece == (backwards ? 0 : 7) && ! s.cycles.empty())
        {
            auto& c = s.cycles.back();
            c.timecode = { values[6] | ((values[7] & 1) << 4), values[4] | (values[5] << 4),
                           values[2] | (values[3] << 4), values[0] | (values[1] << 4) };
            c.rateCode = values[7] >> 1;
            c.complete = true;
        }

        expectedNext = backwards ? (piece + 7) % 8 : (piece + 1) % 8;
        previous = e.position;
        s.last = e.position;

        if (s.first < 0)
            s.first = e.position;

        ++s.numPieces;
    }

    return s;
}

/** Where each frame of a signal starts, read off its samples: the truth the stream is held to. */
std::map<juce::String, juce::int64> frameStarts (const std::vector<float>& ltc, const FrameRate& rate)
{
    std::map<juce::String, juce::int64> starts;

    for (const auto& f : parseFrames (ltc, sampleRate / rate.realFramesPerSecond()))
        starts[f.timecode.toString()] = f.startSample;

    return starts;
}

juce::String joined (const std::vector<juce::String>& lines)
{
    juce::StringArray a;

    for (auto& l : lines)
        a.add (l);

    return a.joinIntoString ("; ");
}

const FrameRate fps24 { 24, false }, fps25 { 25, false }, fps30 { 30, false }, fps30df { 30, true };
} // namespace

//==============================================================================
TEST (TimecodeClock, QuarterFramesRunOnEveryFrameEdgeAtEveryRateAndBlockSize)
{
    const FrameRate rates[] = { fps24, fps25, fps30, fps30df };
    const int blockSizes[] = { 32, 64, 100, 512, 1024, 1500, 4096, 8192 };

    for (const auto& rate : rates)
    {
        // Six seconds across a minute, where drop-frame numbering skips two labels, from an odd
        // frame: at every rate but 25 a cycle must still name an even one.
        const auto labels = labelsFrom ({ 1, 0, 58, 1 }, 6 * rate.framesPerSecond, rate);
        const auto ltc = encodeLabels (rate, labels);
        const auto starts = frameStarts (ltc, rate);
        const auto period = sampleRate / rate.realFramesPerSecond();

        for (const auto blockSize : blockSizes)
        {
            SCOPED_TRACE (rate.toString() + " fps in blocks of " + juce::String (blockSize));
            Rig rig (blockSize);
            rig.processor.sendFullFrame = false;
            rig.run (ltc, {});

            const auto stream = readStream (rig.quarterFrames(), period / 4.0);
            EXPECT_TRUE (stream.faults.empty()) << joined (stream.faults);

            // Locked within two frames and a block (lock needs two, and each is known only once
            // it has ended), the first cycle at the next even frame, and running to the end of
            // the signal without a piece missing.
            ASSERT_FALSE (stream.cycles.empty());
            EXPECT_LT (stream.first, (juce::int64) (5 * period) + blockSize);
            EXPECT_GT (stream.last, (juce::int64) ltc.size() - (juce::int64) (period / 4.0) - 2);
            EXPECT_EQ ((double) stream.numPieces, std::round ((double) (stream.last - stream.first) / (period / 4.0)) + 1.0);

            int misplaced = 0, odd = 0;

            for (const auto& c : stream.cycles)
            {
                if (! c.complete)
                    continue;

                const auto start = starts.find (c.timecode.toString());
                ASSERT_NE (start, starts.end()) << "a cycle names " << c.timecode.toString();

                if (std::abs (c.edge - start->second) > oneMillisecond && ++misplaced < 4)
                    ADD_FAILURE() << c.timecode.toString() << ": piece 0 at " << c.edge << ", the frame starts at " << start->second;

                if (rate.framesPerSecond != 25 && (c.timecode.frames & 1) != 0 && ++odd < 4)
                    ADD_FAILURE() << "a cycle names the odd frame " << c.timecode.toString();

                EXPECT_EQ (c.rateCode, rate.getMtcRateCode());
            }

            // The receiver is told where it is at once, before the first cycle: the frame the
            // tape is in at that moment.
            ASSERT_FALSE (rig.midi.empty());
            ASSERT_EQ (rig.midi.front().bytes.size(), 10u);
            const auto announced = timecodeOfFullFrame (rig.midi.front());
            const auto announcedStart = starts.find (announced.toString());
            ASSERT_NE (announcedStart, starts.end()) << announced.toString();
            EXPECT_LE (rig.midi.front().position, stream.first);
            EXPECT_GE (rig.midi.front().position, announcedStart->second - oneMillisecond);
            EXPECT_LT (rig.midi.front().position, announcedStart->second + (juce::int64) period + oneMillisecond);
            EXPECT_EQ (rig.midi.front().bytes[5] >> 5, rate.getMtcRateCode());
            EXPECT_EQ (rig.fullFrames().size(), 1u);
        }
    }
}

//==============================================================================
namespace
{
/** 25 fps from 10:00:00:00: exactly 1920 samples a frame, so frame i starts at i * 1920. */
constexpr int samplesPer25 = 1920;

struct Snapshot
{
    juce::int64 position;
    Timecode shown;
    int state;
};

/** The last frame a block ending at `position` has seen whole: a frame is read at the first
    edge after it, a sample or so into the next one.
*/
juce::int64 completedAt (juce::int64 position)
{
    return (position - 8) / samplesPer25 - 1;
}

Timecode labelAt25 (const Timecode& start, juce::int64 index)
{
    return TimecodeArithmetic::offset (start, index, fps25);
}
} // namespace

TEST (TimecodeClock, CountsOnThroughDropoutsAndTakesUpAfterThem)
{
    struct Case
    {
        int missing;
        double freewheelSeconds;
        bool streamStops;
    };
    const Case cases[] = {
        { 1, 1.0, false },
        { 4, 1.0, false },
        { 10, 1.0, false },
        { 30, 1.0, true },
        { 4, 0.0, true },
    };

    const Timecode start { 10, 0, 0, 0 };
    constexpr int dropoutAt = 50, numFrames = 120;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.missing) + " frames missing, freewheel " + juce::String (c.freewheelSeconds) + " s");
        auto ltc = encodeLabels (fps25, labelsFrom (start, numFrames, fps25));
        std::fill (ltc.begin() + dropoutAt * samplesPer25, ltc.begin() + (dropoutAt + c.missing) * samplesPer25, 0.0f);

        Rig rig (512);
        rig.processor.sendFullFrame = false;
        rig.processor.setFreewheelSeconds (c.freewheelSeconds);
        std::vector<Snapshot> shown;
        rig.run (ltc, {}, [&] (juce::int64 position) {
            shown.push_back ({ position, rig.processor.currentTimecode.load(), rig.processor.syncState.load() });
        });

        const auto dropoutStart = (juce::int64) dropoutAt * samplesPer25;
        const auto dropoutEnd = (juce::int64) (dropoutAt + c.missing) * samplesPer25;
        const auto stream = readStream (rig.quarterFrames(), samplesPer25 / 4.0, false, c.streamStops ? dropoutStart : -1);
        EXPECT_TRUE (stream.faults.empty()) << joined (stream.faults);

        // Every cycle, counted on or read, names the frame of the tape that starts at its piece 0.
        for (const auto& cycle : stream.cycles)
        {
            const auto index = (cycle.edge + samplesPer25 / 2) / samplesPer25;
            EXPECT_LE (std::abs (cycle.edge - index * samplesPer25), oneMillisecond) << "cycle at " << cycle.edge;

            if (cycle.complete)
            {
                EXPECT_EQ (cycle.timecode, labelAt25 (start, index)) << "cycle at " << cycle.edge;
            }
        }

        const auto freewheelEnd = dropoutStart + (juce::int64) (c.freewheelSeconds * sampleRate) + 2 * samplesPer25;
        bool sawFreewheel = false;
        juce::int64 gapStart = -1, gapEnd = -1;

        for (size_t i = 1; i < rig.quarterFrames().size(); ++i)
        {
            const auto& qf = rig.quarterFrames();

            if (qf[i].position - qf[i - 1].position > samplesPer25)
            {
                gapStart = qf[i - 1].position;
                gapEnd = qf[i].position;
            }
        }

        for (size_t i = 1; i < shown.size(); ++i)
        {
            const auto& s = shown[i];
            const auto completed = completedAt (s.position);

            if (s.position > dropoutStart + 2 * samplesPer25 && s.position < juce::jmin (dropoutEnd, freewheelEnd - 2 * samplesPer25))
            {
                // Counting on, dimmed: the frame the tape would have shown by now.
                if (c.freewheelSeconds > 0.0)
                {
                    EXPECT_EQ (s.state, (int) TimecodeClock::State::freewheeling) << "at " << s.position;
                    EXPECT_LE (std::abs (TimecodeArithmetic::toFrameCount (s.shown, fps25) - TimecodeArithmetic::toFrameCount (labelAt25 (start, completed), fps25)), 1)
                        << s.shown.toString() << " at " << s.position;
                    sawFreewheel = true;
                }
            }
            else if (s.position > freewheelEnd && s.position < dropoutEnd)
            {
                // Past the freewheel time the display holds and nothing is sent.
                EXPECT_EQ (s.state, (int) TimecodeClock::State::unlocked);
                EXPECT_EQ (s.shown, shown[i - 1].shown);
            }
            else if (s.position > dropoutEnd + 4 * samplesPer25 || (s.position > 3 * samplesPer25 && s.position < dropoutStart))
            {
                EXPECT_EQ (s.state, (int) TimecodeClock::State::locked) << "at " << s.position;
                EXPECT_EQ (s.shown, labelAt25 (start, completed)) << "at " << s.position;
            }
        }

        if (c.freewheelSeconds > 0.0 && c.missing > 2)
        {
            EXPECT_TRUE (sawFreewheel);
        }

        if (c.streamStops)
        {
            // The stream stops, and the receiver is told the position again before it resumes.
            ASSERT_GE (gapStart, 0);
            EXPECT_LT (gapStart, freewheelEnd);
            EXPECT_GT (gapEnd, dropoutEnd);
            ASSERT_EQ (rig.fullFrames().size(), 2u);
            EXPECT_EQ (rig.fullFrames()[1].position, gapEnd);
            EXPECT_EQ (timecodeOfFullFrame (rig.fullFrames()[1]), labelAt25 (start, (gapEnd + samplesPer25 / 2) / samplesPer25));
        }
        else
        {
            EXPECT_LT (gapStart, 0) << "the stream stopped from " << gapStart << " to " << gapEnd;
            EXPECT_EQ (rig.fullFrames().size(), 1u);
        }
    }
}

TEST (TimecodeClock, ASpliceIsAnnouncedAndFollowedFromItsFirstFrameEdge)
{
    // A cut from one take to another, without a gap, and a locate back to the first.
    const Timecode first { 10, 0, 0, 0 }, second { 15, 30, 0, 0 };
    auto labels = labelsFrom (first, 50, fps25);
    const auto more = labelsFrom (second, 60, fps25);
    labels.insert (labels.end(), more.begin(), more.end());
    const auto ltc = encodeLabels (fps25, labels);

    for (const auto blockSize : { 64, 512, 4096 })
    {
        SCOPED_TRACE (blockSize);
        Rig rig (blockSize);
        rig.processor.sendFullFrame = false;
        std::vector<Snapshot> shown;
        rig.run (ltc, {}, [&] (juce::int64 position) { shown.push_back ({ position, rig.processor.currentTimecode.load(), 0 }); });

        const auto fullFrames = rig.fullFrames();
        ASSERT_EQ (fullFrames.size(), 2u);

        // Confirmed a few frames after the cut, told first, then cycles of the new take.
        const auto cut = (juce::int64) 50 * samplesPer25;
        const auto jump = fullFrames[1].position;
        const auto jumpIndex = (jump + samplesPer25 / 2) / samplesPer25;
        EXPECT_GT (jump, cut);
        EXPECT_LT (jump, cut + 7 * samplesPer25 + blockSize);
        EXPECT_LE (std::abs (jump - jumpIndex * samplesPer25), oneMillisecond);
        EXPECT_EQ (timecodeOfFullFrame (fullFrames[1]), labels[(size_t) jumpIndex]);

        const auto stream = readStream (rig.quarterFrames(), samplesPer25 / 4.0, false, cut);
        EXPECT_TRUE (stream.faults.empty()) << joined (stream.faults);

        for (const auto& cycle : stream.cycles)
        {
            if (! cycle.complete)
                continue;

            // Until the cut is confirmed the clock counts on through it; it never names a
            // frame of the new take anywhere but where that frame is.
            const auto index = (cycle.edge + samplesPer25 / 2) / samplesPer25;
            const auto expected = cycle.edge < jump ? labelAt25 (first, index) : labels[(size_t) index];
            EXPECT_EQ (cycle.timecode, expected) << "cycle at " << cycle.edge;
        }

        // The display never shows a frame of the new take before its time.
        for (const auto& s : shown)
            if (s.shown.hours == second.hours)
            {
                EXPECT_GE (s.position, cut + 2 * samplesPer25);
            }

        EXPECT_EQ (shown.back().shown, labels[(size_t) completedAt (shown.back().position)]);
    }
}

TEST (TimecodeClock, ASingleDamagedFrameNeverMovesTheDisplayOrTheMtc)
{
    // A frame with digits one off either way, the same as the one before, or from nowhere.
    const Timecode start { 10, 0, 0, 0 };
    const std::pair<const char*, Timecode> damage[] = {
        { "one later", labelAt25 (start, 41) },
        { "one earlier", labelAt25 (start, 39) },
        { "two later", labelAt25 (start, 42) },
        { "far away", { 2, 17, 3, 4 } },
    };

    for (const auto& [what, damaged] : damage)
    {
        for (const bool fullFrame : { false, true })
        {
            SCOPED_TRACE (juce::String (what) + (fullFrame ? ", full frames" : ", quarter frames"));
            auto labels = labelsFrom (start, 80, fps25);
            labels[40] = damaged;

            Rig rig (512);
            rig.processor.sendFullFrame = fullFrame;
            std::vector<Snapshot> shown;
            rig.run (encodeLabels (fps25, labels), {}, [&] (juce::int64 position) {
                shown.push_back ({ position, rig.processor.currentTimecode.load(), 0 });
            });

            // The damaged frame is not shown: the one before it stays until the next is read.
            for (const auto& s : shown)
            {
                const auto completed = completedAt (s.position);

                if (s.position > 3 * samplesPer25 && s.shown != labelAt25 (start, completed))
                {
                    EXPECT_EQ (completed, 40) << "at " << s.position;
                    EXPECT_EQ (s.shown, labelAt25 (start, 39)) << "at " << s.position;
                }
            }

            if (fullFrame)
            {
                for (const auto& e : rig.fullFrames())
                    EXPECT_EQ (timecodeOfFullFrame (e), labelAt25 (start, (e.position + samplesPer25 / 2) / samplesPer25)) << "at " << e.position;
            }
            else
            {
                const auto stream = readStream (rig.quarterFrames(), samplesPer25 / 4.0);
                EXPECT_TRUE (stream.faults.empty()) << joined (stream.faults);

                for (const auto& cycle : stream.cycles)
                {
                    if (cycle.complete)
                    {
                        EXPECT_EQ (cycle.timecode, labelAt25 (start, (cycle.edge + samplesPer25 / 2) / samplesPer25));
                    }
                }

                EXPECT_EQ (rig.fullFrames().size(), 1u);
            }
        }
    }
}

//==============================================================================
TEST (TimecodeClock, PiecesGoOutSevenToZeroWhileTheTapeRunsBackwards)
{
    // Backwards the tape crosses the same quarter-frame boundaries as forwards in descending
    // order: piece 7 three quarters into the frame after the one named, piece 0 where the tape
    // leaves the named frame at its start.
    for (const auto& rate : { fps24, fps25, fps30df })
    {
        const auto forward = encodeLabels (rate, labelsFrom ({ 10, 0, 0, 1 }, 4 * rate.framesPerSecond, rate));
        const auto starts = frameStarts (forward, rate);
        const auto length = (juce::int64) forward.size();
        const auto period = sampleRate / rate.realFramesPerSecond();

        for (const auto blockSize : { 64, 512, 4096 })
        {
            SCOPED_TRACE (rate.toString() + " fps in blocks of " + juce::String (blockSize));
            Rig rig (blockSize);
            rig.processor.sendFullFrame = false;
            rig.run (reversed (forward), {});

            // The first frames libltc reads backwards after it starts are placed 16 bits late,
            // so the period the clock locks with is off and takes a few frames to settle; from
            // then on the stream is held to the same standard as forwards.
            auto pieces = rig.quarterFrames();
            ASSERT_FALSE (pieces.empty());
            const auto settled = pieces.front().position + (juce::int64) (sampleRate / 2);
            pieces.erase (pieces.begin(), std::find_if (pieces.begin(), pieces.end(), [settled] (const MidiEvent& e) {
                              return e.position >= settled && (e.bytes[1] >> 4) == 7;
                          }));

            const auto stream = readStream (pieces, period / 4.0, true);
            EXPECT_TRUE (stream.faults.empty()) << joined (stream.faults);
            ASSERT_GT (stream.cycles.size(), (size_t) rate.framesPerSecond);
            int misplaced = 0;

            for (const auto& cycle : stream.cycles)
            {
                if (! cycle.complete)
                    continue;

                const auto start = starts.find (cycle.timecode.toString());
                ASSERT_NE (start, starts.end()) << "a cycle names " << cycle.timecode.toString();

                if (std::abs (cycle.zero - (length - start->second)) > oneMillisecond && ++misplaced < 4)
                    ADD_FAILURE() << cycle.timecode.toString() << ": piece 0 at " << cycle.zero << ", the tape leaves the frame at "
                                  << length - start->second;

                if (rate.framesPerSecond != 25)
                {
                    EXPECT_EQ (cycle.timecode.frames & 1, 0) << cycle.timecode.toString();
                }
            }
        }
    }

    const Timecode start { 10, 0, 0, 0 };
    const auto forward = encodeLabels (fps25, labelsFrom (start, 100, fps25));
    const auto length = (juce::int64) forward.size();
    const auto backward = reversed (forward);

    // Rocking: forwards, then back over the same frames. A new cycle starts at the turn.
    Rig rig (512);
    rig.processor.sendFullFrame = false;
    rig.run (concatenate ({ forward, backward }), {});
    const auto qf = rig.quarterFrames();
    std::vector<MidiEvent> after;

    for (const auto& e : qf)
        if (e.position > length + 4 * samplesPer25)
            after.push_back (e);

    ASSERT_FALSE (after.empty());
    const auto back = readStream ({ std::find_if (after.begin(), after.end(), [] (const MidiEvent& e) { return (e.bytes[1] >> 4) == 7; }),
                                    after.end() },
                                  samplesPer25 / 4.0, true);
    EXPECT_TRUE (back.faults.empty()) << joined (back.faults);
    EXPECT_GT (back.cycles.size(), 30u);
    EXPECT_TRUE (rig.processor.syncState.load() == (int) TimecodeClock::State::locked);
}

//==============================================================================
TEST (TimecodeClock, SlowRatesAreToldFromTheirNominalRatesByThePeriod)
{
    struct Case
    {
        FrameRate rate;
        const char* label;
        int rateCode;
    };
    const Case cases[] = {
        { { 24, false, false }, "24", 0 },
        { { 24, false, true }, "23.976", 0 },
        { { 25, false, false }, "25", 1 },
        { { 30, false, false }, "30", 3 },
        { { 30, false, true }, "29.97", 3 },
        { { 30, true, false }, "29.97", 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto ltc = encodeLabels (c.rate, labelsFrom ({ 0, 0, 0, 3 }, 3 * c.rate.framesPerSecond, c.rate));

        for (const auto blockSize : { 256, 4096 })
        {
            Rig rig (blockSize);
            rig.processor.sendFullFrame = false;

            // Before a second of signal, only the nominal rate is known, but from the lock on.
            const auto lockAndHalfASecond = (int) sampleRate / 2;
            rig.run (std::vector<float> (ltc.begin(), ltc.begin() + lockAndHalfASecond), {});
            EXPECT_EQ (rig.processor.detectedFps.load(), c.rate.framesPerSecond);
            EXPECT_FALSE (rig.processor.ratePulledDown.load());
            ASSERT_FALSE (rig.fullFrames().empty());
            EXPECT_EQ (rig.fullFrames().front().bytes[5] >> 5, c.rateCode);

            rig.run (std::vector<float> (ltc.begin() + lockAndHalfASecond, ltc.end()), {});
            const auto detected = rig.processor.getDetectedRate();
            EXPECT_EQ (detected.toLabel(), juce::String (c.label));
            EXPECT_EQ (detected.usesDropFrame(), c.rate.dropFrame);
            EXPECT_EQ (rig.processor.mtcRateCode.load(), c.rateCode);
        }
    }
}

TEST (TimecodeClock, AFasterRateNeedsThePeriodOrASecondWrap)
{
    // At 24 fps one damaged frame reading ..:05:24 just before a wrap looks like 25 fps.
    auto labels = labelsFrom ({ 0, 0, 4, 0 }, 60, fps24);
    labels[47] = { 0, 0, 5, 24 };
    Rig rig (512);
    rig.run (encodeLabels (fps24, labels), {});
    EXPECT_EQ (rig.processor.detectedFps.load(), 24);
    EXPECT_EQ (rig.processor.mtcRateCode.load(), 0);
}

//==============================================================================
TEST (TimecodeClock, OffsetIsAddedToWhatIsShownAndSentAcrossMidnightAndDropFrameMinutes)
{
    struct Case
    {
        FrameRate rate;
        Timecode start;
        const char* offset;
    };
    const Case cases[] = {
        { fps25, { 23, 59, 58, 10 }, "00:00:01:10" },
        { fps25, { 0, 0, 1, 5 }, "-00:00:02:00" },
        { fps30df, { 0, 0, 58, 0 }, "00:00:01:00" },
        { fps30df, { 0, 10, 0, 15 }, "-00:00:00:20" },
        { fps24, { 12, 0, 0, 0 }, "-12:00:00:00" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.start.toString() + " with " + c.offset);
        const auto offset = SyncOffset::parse (c.offset);
        ASSERT_TRUE (offset.has_value());
        const auto labels = labelsFrom (c.start, 3 * c.rate.framesPerSecond, c.rate);
        const auto ltc = encodeLabels (c.rate, labels);
        const auto starts = frameStarts (ltc, c.rate);
        const auto shift = offset->toFrames (c.rate);

        Rig rig (512);
        rig.processor.sendFullFrame = false;
        rig.processor.setOffset (*offset);
        rig.run (ltc, {});

        std::vector<Timecode> expected;

        for (const auto& l : labels)
            expected.push_back (TimecodeArithmetic::offset (l, shift, c.rate));

        // Every frame taken, and what is shown at the end.
        ASSERT_GE (rig.taken.size(), labels.size() - 2);
        EXPECT_TRUE (std::equal (rig.taken.begin(), rig.taken.end(), expected.begin()));
        EXPECT_EQ (rig.processor.currentTimecode.load(), expected[labels.size() - 2]);

        // And every cycle sent, on the edge of the frame it names.
        const auto stream = readStream (rig.quarterFrames(), sampleRate / c.rate.realFramesPerSecond() / 4.0);
        EXPECT_TRUE (stream.faults.empty()) << joined (stream.faults);

        for (const auto& cycle : stream.cycles)
        {
            if (! cycle.complete)
                continue;

            const auto unshifted = TimecodeArithmetic::offset (cycle.timecode, -shift, c.rate);
            const auto start = starts.find (unshifted.toString());
            ASSERT_NE (start, starts.end()) << cycle.timecode.toString();
            EXPECT_LE (std::abs (cycle.edge - start->second), oneMillisecond);
        }
    }

    EXPECT_EQ (SyncOffset::parse ("-00:00:01:00")->toFrames (fps30df), -30);
    EXPECT_EQ (SyncOffset::parse ("00:01:00:00")->toFrames (fps30df), 1800);
}

//==============================================================================
namespace
{
/** A tape whose speed steps from one segment to the next, the labels running on throughout,
    and where each of its frames starts.
*/
struct Varispeed
{
    std::vector<float> ltc;
    std::vector<juce::int64> segmentStarts;
    std::map<juce::int64, Timecode> frameAt; // start sample → label

    Varispeed (const FrameRate& rate, Timecode start, std::initializer_list<std::pair<double, double>> speedsAndSeconds)
    {
        for (const auto& [speed, seconds] : speedsAndSeconds)
        {
            const auto count = (int) std::lround (seconds * speed * rate.realFramesPerSecond());
            const auto labels = labelsFrom (start, count, rate);
            const auto part = encodeLabels (rate, labels, -6.0, sampleRate / speed);
            segmentStarts.push_back ((juce::int64) ltc.size());

            for (const auto& f : parseFrames (part, sampleRate / speed / rate.realFramesPerSecond()))
                frameAt[(juce::int64) ltc.size() + f.startSample] = f.timecode;

            ltc.insert (ltc.end(), part.begin(), part.end());
            start = TimecodeArithmetic::offset (start, count, rate);
        }

        segmentStarts.push_back ((juce::int64) ltc.size());
    }

    /** The label of the frame the tape is in at `sample`. */
    Timecode tapeAt (juce::int64 sample) const
    {
        auto it = frameAt.upper_bound (sample);
        return it == frameAt.begin() ? Timecode() : std::prev (it)->second;
    }
};

std::vector<MidiEvent> between (const std::vector<MidiEvent>& events, juce::int64 from, juce::int64 to)
{
    std::vector<MidiEvent> result;

    for (const auto& e : events)
        if (e.position >= from && e.position < to)
            result.push_back (e);

    return result;
}
} // namespace

TEST (TimecodeClock, FollowsSpeedChangesWhileLockedAndKeepsShuttleOffTheLine)
{
    // 1x, varispeed at 1.1x, a shuttle at 3x, and back to 1x; then 1x to 2x.
    const Varispeed tapes[] = {
        Varispeed (fps25, { 1, 0, 0, 0 }, { { 1.0, 2.0 }, { 1.1, 3.0 }, { 3.0, 3.0 }, { 1.0, 3.0 } }),
        Varispeed (fps25, { 1, 0, 0, 0 }, { { 1.0, 2.0 }, { 2.0, 3.0 } }),
    };
    const auto period = sampleRate / 25.0;
    const auto halfSecond = (juce::int64) (sampleRate / 2);

    for (const auto blockSize : { 64, 512, 4096 })
    {
        SCOPED_TRACE (blockSize);

        for (size_t t = 0; t < std::size (tapes); ++t)
        {
            const auto& tape = tapes[t];
            SCOPED_TRACE ("tape " + std::to_string (t));
            Rig rig (blockSize);
            rig.processor.sendFullFrame = false;
            rig.run (tape.ltc, {});
            const auto& seg = tape.segmentStarts;
            const auto pieces = rig.quarterFrames();
            const auto fullFrames = rig.fullFrames();

            // Never silent while the tape runs: a message at least every half second after lock.
            std::vector<juce::int64> times;

            for (const auto& e : rig.midi)
                times.push_back (e.position);

            for (size_t i = 1; i < times.size(); ++i)
                EXPECT_LE (times[i] - times[i - 1], halfSecond) << "silent from " << times[i - 1];

            EXPECT_GE (times.back(), (juce::int64) tape.ltc.size() - halfSecond);

            // Out of the play range: no pieces once the speed is known, full frames at least
            // twice a second, each naming where the tape is.
            const size_t fast = t == 0 ? 2 : 1;
            EXPECT_TRUE (between (pieces, seg[fast] + (juce::int64) (3 * period), seg[fast + 1]).empty());
            const auto shuttle = between (fullFrames, seg[fast], seg[fast + 1]);
            ASSERT_FALSE (shuttle.empty());
            EXPECT_LE (shuttle.front().position - seg[fast], halfSecond);
            EXPECT_LE (shuttle.size(), (size_t) ((seg[fast + 1] - seg[fast]) / (0.35 * sampleRate)) + 2) << "full frames in a loop";

            for (const auto& f : shuttle)
            {
                const auto tapeFrame = TimecodeArithmetic::toFrameCount (tape.tapeAt (f.position), fps25);
                EXPECT_LE (std::abs (TimecodeArithmetic::toFrameCount (timecodeOfFullFrame (f), fps25) - tapeFrame), 2)
                    << "at " << f.position;
            }

            if (t != 0)
                continue;

            // Varispeed: pieces spaced at the tape's own quarter frame.
            auto vari = between (pieces, seg[1] + halfSecond, seg[2]);
            vari.erase (vari.begin(), std::find_if (vari.begin(), vari.end(), [] (const MidiEvent& e) { return (e.bytes[1] >> 4) == 0; }));
            const auto variStream = readStream (vari, period / 1.1 / 4.0);
            EXPECT_TRUE (variStream.faults.empty()) << joined (variStream.faults);
            EXPECT_GT (variStream.cycles.size(), 30u);

            // Back at 1x: a full frame, then every cycle on its frame within half a second.
            EXPECT_FALSE (between (fullFrames, seg[3], seg[3] + halfSecond).empty());
            auto back = between (pieces, seg[3] + halfSecond, seg[4]);
            back.erase (back.begin(), std::find_if (back.begin(), back.end(), [] (const MidiEvent& e) { return (e.bytes[1] >> 4) == 0; }));
            const auto backStream = readStream (back, period / 4.0);
            EXPECT_TRUE (backStream.faults.empty()) << joined (backStream.faults);
            EXPECT_GT (backStream.cycles.size(), 25u);

            for (const auto& c : backStream.cycles)
            {
                if (! c.complete)
                    continue;

                EXPECT_EQ (tape.tapeAt (c.edge + oneMillisecond), c.timecode) << "cycle at " << c.edge;
            }
        }
    }
}
