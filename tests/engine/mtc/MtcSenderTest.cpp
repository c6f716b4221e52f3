/*
 * Checks the MIDI timecode that MtcSender puts out against signals whose timecodes are known
 * beforehand. Most tests encode a run of LTC, play it through a Rig, then split the collected MIDI
 * into full frames and quarter frames and compare times, positions and rate codes. Two go closer:
 * one feeds a TimecodeClock and a sender by hand, the other compares single data bytes. The
 * helpers turn quarter-frame pieces back into timecodes and list the timecodes a signal carries.
 * Positions are absolute sample counts at 48 kHz, so a 30 fps frame lasts 1600 samples.
 */
#include <gtest/gtest.h>

#include "support/LtcTestSignals.h"

#include <map>
#include <set>

using namespace LtcTestSignals;

namespace
{
// One run of quarter-frame pieces starting at piece 0. The timecode and rate code are filled in
// when piece 7 arrives, so a cycle with fewer than eight positions still holds defaults and its
// time must not be compared.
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
    // Kept outside the loop because a cycle builds up over eight messages. Pieces arrive in order,
    // so by piece 7 all eight entries have been overwritten by the current cycle.
    int values[8] = {};

    for (size_t i = 0; i < quarterFrames.size(); ++i)
    {
        const auto data = quarterFrames[i].bytes[1];
        const int piece = data >> 4;
        // The list has to begin at piece 0 and have no gaps: the index modulo 8 is the expected
        // piece number, and piece 0 creates the cycle that the later pieces append to. Callers
        // that cut a stream must cut it at a restart.
        EXPECT_EQ (piece, (int) (i % 8)) << "piece " << i;

        if (piece == 0)
            cycles.push_back ({});

        values[piece] = data & 0x0f;
        cycles.back().positions.push_back (quarterFrames[i].position);

        if (piece == 7)
        {
            auto& t = cycles.back().timecode;
            // Low nibble first: frame 29 is 0x1d, so piece 0 carries 13 and piece 1 carries 1, and
            // 13 | (1 << 4) gives 29 again.
            t.frames = values[0] | (values[1] << 4);
            t.seconds = values[2] | (values[3] << 4);
            t.minutes = values[4] | (values[5] << 4);
            // Piece 7 is shared. Its lowest bit is bit 4 of the hours and the bits above it are
            // the rate code, so a nibble of 5 means hours of 16 or more with rate code 2.
            t.hours = values[6] | ((values[7] & 1) << 4);
            cycles.back().rateCode = values[7] >> 1;
        }
    }

    return cycles;
}

/** Every timecode a run of LTC carries, read straight from its samples. */
std::set<juce::String> timecodesIn (const std::vector<float>& ltc, double fps)
{
    // Keyed by text, so a timecode can be looked up without an ordering for Timecode. The parser
    // is told the nominal frame length in samples, 1600 at 30 fps.
    std::set<juce::String> result;

    for (const auto& f : parseFrames (ltc, sampleRate / fps))
        result.insert (f.timecode.toString());

    return result;
}
} // namespace

TEST (MtcSender, FullFrameMessagesGoOutOnEveryFrameEdge)
{
    struct Case
    {
        double fps;
        Timecode start;
        Timecode target;
        std::vector<juce::uint8> bytes;
    };
    // The sixth byte packs the rate code above the hours: 0x2a is 1 << 5 plus 10 at 25 fps, and
    // 0x6d is 3 << 5 plus 13 at 30. Each target lies four or five frames after the start, past the
    // three frames the lock takes and well inside the 20 that are encoded. Three of them also roll
    // over a second or an hour.
    const Case cases[] = {
        { 25.0, { 9, 59, 59, 20 }, { 10, 0, 0, 0 }, { 0xf0, 0x7f, 0x7f, 0x01, 0x01, 0x2a, 0x00, 0x00, 0x00, 0xf7 } },
        { 29.97, { 1, 2, 3, 0 }, { 1, 2, 3, 4 }, { 0xf0, 0x7f, 0x7f, 0x01, 0x01, 0x41, 0x02, 0x03, 0x04, 0xf7 } },
        { 24.0, { 0, 0, 0, 20 }, { 0, 0, 1, 0 }, { 0xf0, 0x7f, 0x7f, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0xf7 } },
        { 30.0, { 12, 59, 59, 25 }, { 13, 0, 0, 0 }, { 0xf0, 0x7f, 0x7f, 0x01, 0x01, 0x6d, 0x00, 0x00, 0x00, 0xf7 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.target.toString());
        const auto ltc = encodeLtc (c.fps, c.start, 20);
        // Maps a timecode to the sample where its frame starts, as read from the signal itself, to
        // give the message positions an independent reference.
        std::map<juce::String, int> starts;

        for (const auto& f : parseFrames (ltc, sampleRate / c.fps))
            starts[f.timecode.toString()] = f.startSample;

        Rig rig;
        rig.run (ltc, {});

        // From the lock (three frames in) to the end of the signal, one message on each edge,
        // naming the frame that starts there; nothing else.
        const auto frames = rig.fullFrames();
        // Twenty frames less the three before the lock leave 17; one more is allowed for at the
        // end of the signal.
        EXPECT_GE (frames.size(), 17u);
        EXPECT_LE (frames.size(), 18u);
        // Equal counts show that no quarter frame or user-bits message was mixed in.
        EXPECT_EQ (frames.size(), rig.midi.size());

        for (const auto& e : frames)
        {
            // The signal's last frame has no edge after it to read it by.
            const auto start = starts.find (timecodeOfFullFrame (e).toString());

            if (start == starts.end())
            {
                // A message whose timecode the parser did not find is accepted solely near the
                // last frame: later than one frame period, plus the 48-sample tolerance, before
                // the end. At 25 fps a period is 1920 samples.
                EXPECT_GT (e.position, (juce::int64) ltc.size() - sampleRate / c.fps - 48) << timecodeOfFullFrame (e).toString();
            }
            else
            {
                // 48 samples are one millisecond at 48 kHz, far less than a frame, so a message on
                // the neighbouring edge would fail.
                EXPECT_LE (std::abs (e.position - start->second), 48) << timecodeOfFullFrame (e).toString();
            }
        }

        const auto target = std::find_if (frames.begin(), frames.end(),
                                          [&] (const MidiEvent& e) { return timecodeOfFullFrame (e) == c.target; });
        // Stops the test before the end iterator could be dereferenced below.
        ASSERT_NE (target, frames.end());
        EXPECT_EQ (target->bytes, c.bytes);
    }
}

TEST (MtcSender, QuarterFrameDataBytes)
{
    struct Case
    {
        int piece;
        Timecode t;
        int rateCode;
        int expected;
    };
    // The high nibble is the piece number and the low nibble its share of the value. For 59
    // seconds, 0x3b, piece 2 gives 0x2b and piece 3 gives 0x33. Piece 7 for hour 23 and rate code
    // 2 is 0x70 | (2 << 1) | 1, which is 0x75; for hour 13 the hour bit is 0, so rate code 3 gives
    // 0x76.
    const Case cases[] = {
        { 0, { 0, 0, 0, 29 }, 0, 0x0d },
        { 1, { 0, 0, 0, 29 }, 0, 0x11 },
        { 2, { 0, 0, 59, 0 }, 0, 0x2b },
        { 3, { 0, 0, 59, 0 }, 0, 0x33 },
        { 4, { 0, 37, 0, 0 }, 0, 0x45 },
        { 5, { 0, 37, 0, 0 }, 0, 0x52 },
        { 6, { 23, 0, 0, 0 }, 0, 0x67 },
        { 7, { 13, 0, 0, 0 }, 3, 0x76 },
        { 7, { 23, 0, 0, 0 }, 2, 0x75 },
        { 7, { 1, 0, 0, 0 }, 1, 0x72 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (MtcSender::makeQuarterFrameData (c.piece, c.t, c.rateCode), c.expected)
            << "piece " << c.piece << " of " << c.t.toString();
}

TEST (MtcSender, ACycleCarriesOneTimecodeAcrossAMinute)
{
    // The clock fed by hand: a frame every 1600 samples, as a 30 fps tape gives them. A cycle
    // that spans the minute names one frame, and a receiver never mixes two into one time.
    TimecodeClock clock;
    clock.reset (sampleRate);
    clock.setRate ({ 30, false });
    // With no freewheel time the clock gets no allowance for running on without frames, so the
    // labels fed below have to keep it going.
    clock.setFreewheelSamples (0);
    MtcSender sender;
    juce::MidiBuffer midi;
    std::vector<MidiEvent> events;

    // Twelve labels from 00:00:59:26: the first four end the minute and index 4 is 00:01:00:00.
    auto labels = std::vector<Timecode> { { 0, 0, 59, 26 } };

    for (int i = 1; i < 12; ++i)
        labels.push_back (TimecodeArithmetic::next (labels.back(), { 30, false }));

    const int blockSize = 512;
    size_t next = 0;

    for (juce::int64 position = 0; position < 12 * 1600; position += blockSize)
    {
        // Each frame becomes known in the block in which it ends.
        while (next < labels.size() && (juce::int64) (next + 1) * 1600 <= position + blockSize)
        {
            clock.takeFrame (labels[next], (juce::int64) next * 1600, false);
            ++next;
        }

        // The order matters: new frames first, then the clock moves to the end of the block, then
        // the sender fills that same block from it.
        clock.advanceTo (position + blockSize);
        midi.clear();
        sender.process (clock, { position, blockSize, false, MtcRateCode::fps30, 0 }, midi);

        // Buffer positions count from the start of the block, so the block's own position is added
        // to make them comparable across blocks.
        for (const auto m : midi)
            events.push_back ({ position + m.samplePosition, std::vector<juce::uint8> (m.data, m.data + m.numBytes) });
    }

    std::vector<MidiEvent> pieces;

    // Length tells the messages apart: a quarter frame has two bytes, a full frame ten.
    for (const auto& e : events)
        if (e.bytes.size() == 2)
            pieces.push_back (e);

    ASSERT_FALSE (events.empty());
    EXPECT_EQ (events.front().bytes.size(), 10u);

    const auto cycles = assembleCycles (pieces);
    ASSERT_GE (cycles.size(), 4u);

    for (const auto& cycle : cycles)
    {
        if (cycle.positions.size() < 8)
            continue;

        // Adding half a frame rounds to the nearest frame edge, and the next check then demands
        // that exact edge. A start at 3200 gives index 2 and passes; 3201 also gives index 2 but
        // fails. The whole cycle must name the frame on whose edge it began.
        const auto index = (size_t) ((cycle.positions.front() + 800) / 1600);
        EXPECT_EQ (cycle.positions.front(), (juce::int64) index * 1600);
        EXPECT_EQ (cycle.timecode, labels[index]);
    }
}

TEST (MtcSender, CyclesAcrossMinutesCarryOnlyRealTimecodes)
{
    struct Case
    {
        double fps;
        Timecode start;
    };
    // Starts one frame apart let the lock fall on both an even and an odd frame. From 00:00:58:10
    // at 30 fps the minute comes after 50 frames, so 70 frames carry the stream across it.
    const Case cases[] = {
        { 30.0, { 0, 0, 58, 10 } },
        { 30.0, { 0, 0, 58, 11 } },
        { 29.97, { 0, 0, 58, 10 } },
        { 29.97, { 0, 0, 58, 11 } },
        { 25.0, { 0, 59, 58, 10 } },
        { 24.0, { 0, 59, 58, 9 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.start.toString() + " at " + std::to_string (c.fps));

        // Different block sizes move the frame edges to different offsets within a block, which
        // changes when the sender learns of a frame.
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
                    // A cycle mixed from two frames would show up here: frames and seconds from
                    // 00:00:59:28 with the minute from 00:01:00:00 would read 00:01:59:28, which
                    // the signal does not carry.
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
    // Samples 24576 and 49152. The stretch between them is 15.36 frames long at 1600 samples a
    // frame.
    const juce::int64 toFullFrame = 48 * 512, backToQuarter = 96 * 512;

    Rig rig;
    rig.processor.sendFullFrame = false;
    rig.run (ltc, {}, [&] (juce::int64 position) {
        rig.processor.sendFullFrame = position >= toFullFrame && position < backToQuarter;
    });

    for (const auto& e : rig.quarterFrames())
        EXPECT_TRUE (e.position < toFullFrame || e.position >= backToQuarter) << e.position;

    // Apart from the one that tells the receiver where the clock locked.
    const auto fullFrames = rig.fullFrames();
    ASSERT_FALSE (fullFrames.empty());
    // Three frames to lock plus one block for the message to appear.
    EXPECT_LT (fullFrames.front().position, 3 * 1600 + 512);

    for (size_t i = 1; i < fullFrames.size(); ++i)
        EXPECT_TRUE (fullFrames[i].position >= toFullFrame && fullFrames[i].position < backToQuarter) << fullFrames[i].position;

    // The count includes the message sent at the lock; about 15 edges fall in the full-frame
    // stretch, so 14 leaves a little room.
    EXPECT_GE (rig.fullFrames().size(), 14u);

    // After the switch back the pieces start again from piece 0, and carry the newest frame
    // rather than one from before the full-frame spell.
    std::vector<MidiEvent> resumed;

    for (const auto& e : rig.quarterFrames())
        if (e.position >= backToQuarter)
            resumed.push_back (e);

    // At 30 frames per second a cycle starts on an even frame: within two frames.
    ASSERT_GE (resumed.size(), 8u);
    EXPECT_LT (resumed.front().position, backToQuarter + 2 * 1600);

    const auto cycles = assembleCycles (resumed);
    const auto lastFullFrame = timecodeOfFullFrame (rig.fullFrames().back());
    // The switch back falls near 00:00:01:20, far from a change of second, so the frame numbers
    // can be subtracted without handling a wrap.
    EXPECT_EQ (cycles.front().timecode.seconds, lastFullFrame.seconds);
    EXPECT_LE (std::abs (cycles.front().timecode.frames - lastFullFrame.frames), 2);
}

TEST (MtcSender, TheStreamStopsOnceTheFreewheelTimeIsOver)
{
    for (const double freewheel : { 0.0, 0.5, 1.0 })
    {
        SCOPED_TRACE (freewheel);
        const auto ltc = encodeLtc (30.0, { 0, 0, 0, 25 }, 40);

        Rig rig;
        rig.processor.sendFullFrame = false;
        rig.processor.setFreewheelSeconds (freewheel);
        rig.run (ltc, {});
        const auto signalEnd = rig.position;
        // Two seconds of silence outlast the longest freewheel time in the list, so the stop is
        // seen in each case.
        rig.runSilence (48000 * 2);

        // The signal's last frame is never decoded: no edge closes it. So it is the one missed,
        // half a period after it should have ended; the stream counts on for the freewheel
        // time from there and then stops.
        const auto pieces = rig.quarterFrames();
        ASSERT_FALSE (pieces.empty());
        // 800 samples are half a 30 fps frame. With 0.5 s of freewheel the limit is 800 + 24000
        // samples after the end of the signal.
        const auto stop = signalEnd + 800 + (juce::int64) (freewheel * sampleRate);
        EXPECT_LT (pieces.back().position, stop);
        // Pieces are 400 samples apart, four to a frame, so the last one may lie one interval
        // before the stop, and one block of 512 more is tolerated.
        EXPECT_GE (pieces.back().position, stop - 400 - 512);
        EXPECT_EQ (rig.processor.syncState.load(), (int) TimecodeClock::State::unlocked);
    }
}

//==============================================================================
TEST (MtcSender, TheDropFrameFlagChangesTheRateCodeOnlyWhenFramesInARowAgree)
{
    struct Case
    {
        const char* what;
        FrameRate rate;
        std::function<bool (size_t)> flagged; // which frames carry the drop-frame flag
        int expectedCode;
    };

    const FrameRate fps25 { 25, false }, fps30 { 30, false }, fps30df { 30, true };
    // Frame 70 lies well after the lock, so a lost or stray flag there tests a rate code already
    // settled. At 25 fps the flag has no meaning and must not turn the code into drop-frame,
    // however often it is set.
    const Case cases[] = {
        { "30 drop-frame, one frame's flag lost", fps30df, [] (size_t i) { return i != 70; }, MtcRateCode::fps30Drop },
        { "30, two frames flagged", fps30, [] (size_t i) { return i == 70 || i == 71; }, MtcRateCode::fps30 },
        { "25, every frame flagged", fps25, [] (size_t) { return true; }, MtcRateCode::fps25 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto labels = labelsFrom ({ 2, 0, 10, 0 }, 5 * c.rate.framesPerSecond, c.rate);
        const auto ltc = encodeLabels (c.rate, labels, -6.0, sampleRate, [&c] (LTCFrame& f, size_t i) { f.dfbit = c.flagged (i) ? 1 : 0; });

        Rig rig (256);
        rig.processor.sendFullFrame = false;
        rig.run (ltc, {});

        const auto pieces = rig.quarterFrames();
        // Five seconds give at least 125 frames, or 500 pieces at four per frame. The floor of 400
        // keeps the loop below from passing on a nearly empty stream.
        ASSERT_GT (pieces.size(), 400u);

        // The rate code rides in piece 7 and in every full frame.
        for (const auto& e : pieces)
        {
            if ((e.bytes[1] >> 4) != 7)
                continue;

            ASSERT_EQ ((e.bytes[1] >> 1) & 3, c.expectedCode) << "piece 7 at " << e.position;
        }

        for (const auto& e : rig.fullFrames())
            EXPECT_EQ (e.bytes[5] >> 5, c.expectedCode);
    }
}

TEST (MtcSender, UserBitsGoOutAfterALockAndWhenTheyChangeOnlyWhenAskedFor)
{
    const FrameRate fps25 { 25, false };
    const auto labels = labelsFrom ({ 3, 0, 0, 0 }, 150, fps25);
    // Eight different nibbles in each value make a swapped or repeated group visible.
    const juce::uint32 first = 0x12345678, second = 0x9abcdef0;
    const auto ltc = encodeLabels (fps25, labels, -6.0, sampleRate, [&] (LTCFrame& f, size_t i) {
        const auto bits = i < 75 ? first : second;
        f.user1 = bits & 15;
        f.user2 = (bits >> 4) & 15;
        f.user3 = (bits >> 8) & 15;
        f.user4 = (bits >> 12) & 15;
        f.user5 = (bits >> 16) & 15;
        f.user6 = (bits >> 20) & 15;
        f.user7 = (bits >> 24) & 15;
        f.user8 = (bits >> 28) & 15;
    });

    // Builds the expected 15 bytes: five of header, eight groups with the lowest nibble first, a
    // zero and the closing 0xf7. For 0x12345678 the groups run 8, 7, 6 down to 1.
    const auto messageFor = [] (juce::uint32 bits) {
        std::vector<juce::uint8> m { 0xf0, 0x7f, 0x7f, 0x01, 0x02 };

        for (int group = 0; group < 8; ++group)
            m.push_back ((juce::uint8) ((bits >> (4 * group)) & 15));

        m.push_back (0);
        m.push_back (0xf7);
        return m;
    };

    for (const bool send : { true, false })
    {
        SCOPED_TRACE (send ? "sent" : "not sent");
        Rig rig (512);
        rig.processor.sendFullFrame = false;
        rig.processor.setSendUserBits (send);
        rig.run (ltc, {});

        std::vector<MidiEvent> userBits;

        for (const auto& e : rig.midi)
            if (e.bytes.size() == 15)
                userBits.push_back (e);

        if (! send)
        {
            EXPECT_TRUE (userBits.empty());
            continue;
        }

        // Exactly two messages for 150 frames: repeating unchanged bits would raise the count.
        ASSERT_EQ (userBits.size(), 2u);
        EXPECT_EQ (userBits[0].bytes, messageFor (first));
        EXPECT_EQ (userBits[1].bytes, messageFor (second));

        // The first goes out with the lock's full frame; the second within a frame of the change.
        EXPECT_EQ (userBits[0].position, rig.fullFrames().front().position);
        // The bits change at frame 75, which starts at 144000 and is complete at 76 * 1920 =
        // 145920; one frame of 1920 samples is allowed either way.
        EXPECT_NEAR ((double) userBits[1].position, 76.0 * 1920.0, 1920.0);
    }
}
