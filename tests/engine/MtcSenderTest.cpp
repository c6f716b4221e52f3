/*
 * Checks the MIDI timecode that goes out, both as full-frame messages and as quarter-frame pieces.
 * Most tests run encoded LTC through the processor rig, gather the pieces into cycles of eight and
 * compare each complete cycle with the timecodes the signal carried. The byte layout and one exact
 * block sequence are tested on the sender directly. The rule behind most checks is that a cycle
 * keeps the timecode it began with, even when a new frame is decoded while it is being sent.
 */
#include <gtest/gtest.h>

#include "support/LtcTestSignals.h"

#include <set>

using namespace LtcTestSignals;

namespace
{
// A cycle that was cut short has fewer than eight positions, and its timecode and rate code still
// hold their defaults. Callers check the number of positions before using them.
struct Cycle
{
    Timecode timecode;
    int rateCode = 0;
    std::vector<juce::int64> positions;
};

/** Assembles quarter-frame pieces into cycles; fails the test if pieces come out of order. */
std::vector<Cycle> assembleCycles (const std::vector<MidiEvent>& quarterFrames)
{
    std::vector<Cycle> cycles;
    int values[8] = {};

    for (size_t i = 0; i < quarterFrames.size(); ++i)
    {
        // The second byte holds the piece number in its upper four bits and the value in its lower
        // four. The list has to start with piece 0, because that piece opens the cycle the others
        // are added to.
        const auto data = quarterFrames[i].bytes[1];
        const int piece = data >> 4;
        EXPECT_EQ (piece, (int) (i % 8)) << "piece " << i;

        if (piece == 0)
            cycles.push_back ({});

        values[piece] = data & 0x0f;
        cycles.back().positions.push_back (quarterFrames[i].position);

        if (piece == 7)
        {
            // Decoding waits for piece 7, when all eight values belong to this cycle. Frame 29 is
            // 0x1d and comes as 13 and 1. The last value shares its bits: 5 is binary 101, which
            // means rate code 2 and an hour of 16 or more.
            auto& t = cycles.back().timecode;
            t.frames = values[0] | (values[1] << 4);
            t.seconds = values[2] | (values[3] << 4);
            t.minutes = values[4] | (values[5] << 4);
            t.hours = values[6] | ((values[7] & 1) << 4);
            cycles.back().rateCode = values[7] >> 1;
        }
    }

    return cycles;
}

/** Every timecode a run of LTC carries, read straight from its samples. */
std::set<juce::String> timecodesIn (const std::vector<float>& ltc, double fps)
{
    // Read from the samples and not calculated, so the set holds exactly what was encoded,
    // including any labels left out at a minute.
    std::set<juce::String> result;

    for (const auto& f : parseFrames (ltc, sampleRate / fps))
        result.insert (f.timecode.toString());

    return result;
}
} // namespace

TEST (MtcSender, FullFrameMessagesCarryTheDecodedTimecode)
{
    struct Case { double fps; Timecode start; Timecode target; std::vector<juce::uint8> bytes; };
    // The hour byte carries the rate code above bit 5: 0x2a is 1 x 32 + 10, so code 1 and hour 10,
    // and 0x6d is 3 x 32 + 13. Three of the four targets lie just past a change of second, so the
    // carry is tested along with the bytes.
    const Case cases[] = {
        { 25.0, { 9, 59, 59, 20 }, { 10, 0, 0, 0 }, { 0xf0, 0x7f, 0x7f, 0x01, 0x01, 0x2a, 0x00, 0x00, 0x00, 0xf7 } },
        { 29.97, { 1, 2, 3, 0 }, { 1, 2, 3, 4 }, { 0xf0, 0x7f, 0x7f, 0x01, 0x01, 0x41, 0x02, 0x03, 0x04, 0xf7 } },
        { 24.0, { 0, 0, 0, 20 }, { 0, 0, 1, 0 }, { 0xf0, 0x7f, 0x7f, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0xf7 } },
        { 30.0, { 12, 59, 59, 25 }, { 13, 0, 0, 0 }, { 0xf0, 0x7f, 0x7f, 0x01, 0x01, 0x6d, 0x00, 0x00, 0x00, 0xf7 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.target.toString());
        Rig rig;
        rig.run (encodeLtc (c.fps, c.start, 20), {});

        const auto frames = rig.fullFrames();
        // Twenty encoded frames give 19 messages, as the last frame isn't reported by the time the
        // signal ends.
        EXPECT_EQ (frames.size(), 19u);
        EXPECT_EQ (frames.size(), rig.midi.size());

        // Full-frame messages go out on the first sample of a block.
        for (const auto& e : frames)
            EXPECT_EQ (e.position % rig.blockSize, 0);

        const auto target = std::find_if (frames.begin(), frames.end(),
                                          [&] (const MidiEvent& e) { return timecodeOfFullFrame (e) == c.target; });
        ASSERT_NE (target, frames.end());
        EXPECT_EQ (target->bytes, c.bytes);
    }
}

TEST (MtcSender, QuarterFrameDataBytes)
{
    struct Case { int piece; Timecode t; int rateCode; int expected; };
    // Piece 7 joins the top bit of the hour to the rate code: hour 23 with code 2 gives 0x70 + 2 x
    // 2 + 1 = 0x75, and hour 13 with code 3 gives 0x76 because 13 needs no fifth bit.
    const Case cases[] = {
        { 0, { 0, 0, 0, 29 }, 0, 0x0d }, { 1, { 0, 0, 0, 29 }, 0, 0x11 },
        { 2, { 0, 0, 59, 0 }, 0, 0x2b }, { 3, { 0, 0, 59, 0 }, 0, 0x33 },
        { 4, { 0, 37, 0, 0 }, 0, 0x45 }, { 5, { 0, 37, 0, 0 }, 0, 0x52 },
        { 6, { 23, 0, 0, 0 }, 0, 0x67 }, { 7, { 13, 0, 0, 0 }, 3, 0x76 },
        { 7, { 23, 0, 0, 0 }, 2, 0x75 }, { 7, { 1, 0, 0, 0 }, 1, 0x72 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (MtcSender::makeQuarterFrameData (c.piece, c.t, c.rateCode), c.expected)
            << "piece " << c.piece << " of " << c.t.toString();
}

TEST (MtcSender, QuarterFramesFollowTheDetectedRate)
{
    struct Case { double fps; int detectedFps; double interval; int rateCode; };
    // Four pieces go out per frame, so at 48000 samples per second the interval is 48000 / 24 / 4
    // = 500 for 24 fps. At 29.97 it follows the detected 30, and the tolerance of one sample also
    // admits the exact 400.4.
    const Case cases[] = {
        { 24.0, 24, 500.0, 0 }, { 25.0, 25, 480.0, 1 }, { 30.0, 30, 400.0, 3 }, { 29.97, 30, 400.0, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fps);
        // Starting five frames before the change of second brings the wrap early, and the wrap is
        // what tells the rate.
        const auto ltc = encodeLtc (c.fps, { 0, 0, 0, c.detectedFps - 5 }, 3 * c.detectedFps);
        const auto carried = timecodesIn (ltc, c.fps);

        Rig rig;
        rig.processor.sendFullFrame = false;
        rig.run (ltc, {});

        const auto cycles = assembleCycles (rig.quarterFrames());
        // At 24 fps, 72 frames less the 5 before the wrap leave 67; even at three frames per cycle
        // that is 22 cycles.
        ASSERT_GE (cycles.size(), (size_t) c.detectedFps - 2);

        // Nothing goes out before the wrap has told the rate; the wrap frame starts the first cycle.
        EXPECT_EQ (cycles.front().timecode, (Timecode { 0, 0, 1, 0 }));

        for (size_t i = 0; i < cycles.size(); ++i)
        {
            const auto& cycle = cycles[i];

            // The signal may end in the middle of the last cycle, whose timecode is then never
            // filled in.
            if (cycle.positions.size() < 8)
                continue;

            EXPECT_EQ (carried.count (cycle.timecode.toString()), 1u) << cycle.timecode.toString();
            EXPECT_EQ (cycle.rateCode, c.rateCode);

            for (size_t p = 1; p < 8; ++p)
                EXPECT_NEAR ((double) (cycle.positions[p] - cycle.positions[p - 1]), c.interval, 1.0);

            // A cycle lasts two frames; the next starts with the next frame taken after it ends.
            if (i > 0)
            {
                // The rate is added before taking the remainder because the frame number falls at
                // a change of second: from 29 to 1 is 1 - 29 + 30 = 2.
                const auto step = (cycle.timecode.frames - cycles[i - 1].timecode.frames + c.detectedFps) % c.detectedFps;
                EXPECT_TRUE (step == 2 || step == 3) << cycle.timecode.toString();
            }
        }
    }
}

TEST (MtcSender, ACycleCarriesOneTimecodeAcrossAMinute)
{
    // A frame decoded half-way through a cycle must not leak its minutes into the cycle.
    MtcSender sender;
    juce::MidiBuffer midi;
    std::vector<MidiEvent> events;

    // At 400 samples a piece, the first cycle lasts until 3200. The second frame is taken at 1536
    // and the third at 3072, both before that end, so neither may start a cycle. The fourth,
    // 00:01:00:02, is the one the second cycle must carry.
    const Timecode frames[] = { { 0, 0, 59, 29 }, { 0, 1, 0, 0 }, { 0, 1, 0, 1 }, { 0, 1, 0, 2 }, { 0, 1, 0, 3 } };
    const int blockSize = 512;
    juce::int64 position = 0;
    size_t next = 0;
    Timecode current;

    for (int block = 0; block < 20; ++block, position += blockSize)
    {
        // A frame every 1600 samples, taken in the block in which it completes.
        const bool taken = next < std::size (frames) && position + blockSize > (juce::int64) next * 1600;

        if (taken)
            current = frames[next++];

        // Events left from the block before would be collected a second time, at the wrong
        // position.
        midi.clear();
        sender.process ({ taken, false, current, 3, 30, sampleRate, blockSize }, midi);

        // Sample positions in the buffer count from the start of the block, so the block's own
        // position is added.
        for (const auto m : midi)
            events.push_back ({ position + m.samplePosition, std::vector<juce::uint8> (m.data, m.data + m.numBytes) });
    }

    const auto cycles = assembleCycles (events);
    ASSERT_GE (cycles.size(), 2u);
    EXPECT_EQ (cycles[0].timecode, (Timecode { 0, 0, 59, 29 }));
    ASSERT_EQ (cycles[1].positions.size(), 8u);
    EXPECT_EQ (cycles[1].timecode, (Timecode { 0, 1, 0, 2 }));
}

TEST (MtcSender, CyclesAcrossMinutesCarryOnlyRealTimecodes)
{
    struct Case { double fps; Timecode start; };
    // Rates of 30 and 29.97 run from two starts one frame apart. A cycle spans two frames, so this
    // moves the minute to the other half of a cycle. Mixing two frames there could give a label
    // such as 00:01:59:29, which the signal never carried.
    const Case cases[] = {
        { 30.0, { 0, 0, 58, 10 } }, { 30.0, { 0, 0, 58, 11 } },
        { 29.97, { 0, 0, 58, 10 } }, { 29.97, { 0, 0, 58, 11 } },
        { 25.0, { 0, 59, 58, 10 } }, { 24.0, { 0, 59, 58, 9 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.start.toString() + " at " + std::to_string (c.fps));

        // Blocks of 300 samples are shorter than the gap between pieces, so some carry none, while
        // blocks of 1024 have to hold several.
        for (int blockSize : { 512, 300, 1024 })
        {
            const auto ltc = encodeLtc (c.fps, c.start, 70);
            const auto carried = timecodesIn (ltc, c.fps);

            Rig rig (blockSize);
            rig.processor.sendFullFrame = false;
            rig.run (ltc, {});

            for (const auto& cycle : assembleCycles (rig.quarterFrames()))
            {
                if (cycle.positions.size() == 8)
                {
                    EXPECT_EQ (carried.count (cycle.timecode.toString()), 1u)
                        << cycle.timecode.toString() << " in blocks of " << blockSize;
                }
            }
        }
    }
}

TEST (MtcSender, ModeSwitchesTakeEffectFromTheNextBlock)
{
    const auto ltc = encodeLtc (30.0, { 0, 0, 0, 20 }, 100);
    // Both switch points are multiples of 512, so the mode changes exactly between two blocks of
    // that size.
    const juce::int64 toFullFrame = 48 * 512, backToQuarter = 96 * 512;

    Rig rig;
    rig.processor.sendFullFrame = false;
    rig.run (ltc, {}, [&] (juce::int64 position)
    {
        rig.processor.sendFullFrame = position >= toFullFrame && position < backToQuarter;
    });

    for (const auto& e : rig.quarterFrames())
        EXPECT_TRUE (e.position < toFullFrame || e.position >= backToQuarter) << e.position;

    for (const auto& e : rig.fullFrames())
        EXPECT_TRUE (e.position >= toFullFrame && e.position < backToQuarter) << e.position;

    // The full-frame spell lasts 24576 samples, about 15.4 frames of 1600, so at least 14 messages
    // fit.
    EXPECT_GE (rig.fullFrames().size(), 14u);

    // After the switch back the pieces start again from piece 0, and carry the newest frame
    // rather than one from before the full-frame spell.
    std::vector<MidiEvent> resumed;

    for (const auto& e : rig.quarterFrames())
        if (e.position >= backToQuarter)
            resumed.push_back (e);

    ASSERT_GE (resumed.size(), 8u);
    EXPECT_LT (resumed.front().position, backToQuarter + 1600);

    // Gathering only the later pieces also checks that the first of them is piece 0.
    const auto cycles = assembleCycles (resumed);
    const auto lastFullFrame = timecodeOfFullFrame (rig.fullFrames().back());
    EXPECT_EQ (cycles.front().timecode.seconds, lastFullFrame.seconds);
    // A plain difference of frame numbers works because the switch back comes near 00:00:01:20,
    // well away from a change of second.
    EXPECT_LE (std::abs (cycles.front().timecode.frames - lastFullFrame.frames), 2);
}

TEST (MtcSender, ACycleInProgressEndsWhenTheSignalStops)
{
    bool stoppedMidCycle = false;

    // One frame more or less shifts the signal's end by half a cycle, so that at least one of the
    // two runs stops with a cycle under way. The flag checked at the end proves that this
    // happened.
    for (int numFrames : { 40, 41 })
    {
        SCOPED_TRACE (numFrames);
        const auto ltc = encodeLtc (30.0, { 0, 0, 0, 25 }, numFrames);

        Rig rig;
        rig.processor.sendFullFrame = false;
        rig.run (ltc, {});
        const auto signalEnd = rig.position;
        rig.runSilence (48000);

        const auto pieces = rig.quarterFrames();
        ASSERT_FALSE (pieces.empty());
        EXPECT_EQ (pieces.size() % 8, 0u);
        EXPECT_EQ (pieces.back().bytes[1] >> 4, 7);
        // A whole cycle takes 8 x 400 = 3200 samples, so one already started must be finished
        // within that time.
        EXPECT_LT (pieces.back().position, signalEnd + 3200);

        stoppedMidCycle = stoppedMidCycle || pieces.back().position >= signalEnd;
        // The last cycle carries one of the last frames decoded.
        const auto now = rig.processor.currentTimecode.load();
        const auto last = assembleCycles (pieces).back().timecode;
        // Turned into a frame count so that a change of second between the two doesn't matter;
        // minutes can be left out because the signal stays inside the first one.
        const auto framesBehind = (now.seconds * 30 + now.frames) - (last.seconds * 30 + last.frames);
        EXPECT_GE (framesBehind, 0);
        EXPECT_LE (framesBehind, 2);
    }

    EXPECT_TRUE (stoppedMidCycle);
}
