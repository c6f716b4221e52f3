/*
 * Checks what MtcDecoder makes of MIDI Time Code messages, each stamped with the sample it arrives
 * on. Small builders turn MtcSender's output into message lists that can be cut, joined or mixed
 * with other bytes, and a shared loop feeds such a list to one decoder and gathers the results.
 * The first test compares hand-made streams with frames worked out beforehand. The second drives
 * TimecodeClock and MtcSender like a running tape and expects the decoder to put the frames back
 * on their original samples. The last passes user bits from sender to decoder.
 */
#include <gtest/gtest.h>

#include "engine/mtc/MtcDecoder.h"
#include "engine/mtc/MtcSender.h"

#include <map>

namespace
{
struct Message
{
    juce::int64 sample;
    std::vector<juce::uint8> bytes;
};

using Stream = std::vector<Message>;

/** Pieces `from` to `to` of the cycle naming `t`, a piece every `spacing` samples from `first`;
    backwards runs them 7 to 0. `skip` leaves one out (its time still passes).
*/
Stream cycle (const Timecode& t, int rateCode, juce::int64 first, bool backwards = false, int from = 0, int to = 7,
              int skip = -1, juce::int64 spacing = 400)
{
    Stream s;
    auto sample = first;

    // `from` and `to` count places in the running order, not piece numbers: backwards, 5 to 7
    // sends pieces 2, 1 and 0. At the default spacing four pieces last 1600 samples, one frame at
    // 30 fps and 48 kHz, so a whole cycle spans two frames.
    for (int n = from; n <= to; ++n, sample += spacing)
    {
        const auto piece = backwards ? 7 - n : n;

        // `skip` is compared with the piece number, so it means the same piece in both directions.
        // The loop still moves `sample` on, which leaves a gap of two spacings where the piece
        // was.
        if (piece != skip)
            s.push_back ({ sample, { 0xf1, MtcSender::makeQuarterFrameData (piece, t, rateCode) } });
    }

    return s;
}

Stream fullFrame (const Timecode& t, int rateCode, juce::int64 sample, juce::uint8 device = 0x7f)
{
    auto m = MtcSender::makeFullFrame (t, rateCode);
    // The third byte of a full frame message is the device it is addressed to; 0x7f, the default,
    // addresses all devices.
    m[2] = device;
    return { { sample, std::vector<juce::uint8> (m.begin(), m.end()) } };
}

Stream raw (juce::int64 sample, std::vector<juce::uint8> bytes) { return { { sample, std::move (bytes) } }; }

// Puts the parts one after another without sorting them by sample. The caller has to list them in
// order of arrival, since the decoder is fed in list order.
Stream join (std::initializer_list<Stream> parts)
{
    Stream all;

    for (const auto& p : parts)
        all.insert (all.end(), p.begin(), p.end());

    return all;
}

/** The same stream with `extra` slipped in after every message. */
Stream interleave (const Stream& s, const std::vector<juce::uint8>& extra)
{
    Stream out;

    for (const auto& m : s)
    {
        out.push_back (m);
        // The extra message shares its neighbour's sample, so it lands between two pieces without
        // changing their spacing.
        out.push_back ({ m.sample, extra });
    }

    return out;
}

struct Decoded
{
    std::vector<MtcDecoder::Frame> frames;
    std::vector<MtcDecoder::Boundary> boundaries;
    int disagreements = 0;
};

// Feeds the messages in order and collects what each one yields. The decoder belongs to the
// caller, so its counters can still be read afterwards.
Decoded decode (MtcDecoder& decoder, const Stream& s)
{
    Decoded d;

    for (const auto& m : s)
    {
        const auto r = decoder.handle (m.bytes.data(), (int) m.bytes.size(), m.sample);

        // A cycle stands for two frames and its time is known only once the last piece is in, so a
        // single message can place more than one frame.
        for (int i = 0; i < r.numFrames; ++i)
            d.frames.push_back (r.frames[i]);

        if (r.hasBoundary)
            d.boundaries.push_back (r.boundary);

        d.disagreements += r.cycleDisagreed ? 1 : 0;
    }

    return d;
}

struct ExpectedFrame
{
    Timecode timecode;
    juce::int64 sample;
    bool backwards;
    bool fullFrame;
};

constexpr int fps25 = MtcRateCode::fps25, fps30df = MtcRateCode::fps30Drop, fps30 = MtcRateCode::fps30;
} // namespace

//==============================================================================
TEST (MtcDecoder, PlacesOnlyWholeCyclesAndValidTimes)
{
    struct Case
    {
        const char* what;
        Stream stream;
        std::vector<ExpectedFrame> expected;
        // How far the decoder's own counters must have risen by the end of the stream. A broken
        // cycle counts once, however many of its pieces follow: with piece 3 missing, piece 4 is
        // out of sequence and 5 to 7 add nothing. A cycle naming an impossible time also counts
        // once, although it covers two frames.
        juce::uint32 outOfSequence = 0, invalid = 0;
        int disagreements = 0;
        // Left at 0, pieces 400 samples apart still form a cycle, so 0 does not mean that any gap
        // is too long. The one case that sets it resumes with piece 4 at 48000 after piece 3 at
        // 1200. The numbers run on correctly, so only the 46800 samples between them, against a
        // limit of 12000, tell the two cycles apart.
        juce::int64 longestGap = 0;
    };

    const Timecode one { 1, 0, 0, 0 }, three { 1, 0, 0, 2 }, far { 5, 0, 0, 0 };
    const Stream realCycle = cycle (three, fps25, 4000);
    // The cycle names the frame that begins with piece 0, at 4000. The next frame begins with
    // piece 4, at 4000 + 4 * 400 = 5600.
    const std::vector<ExpectedFrame> realFrames { { three, 4000, false, false }, { { 1, 0, 0, 3 }, 5600, false, false } };

    // Backwards the named frame is placed at piece 4 and the one before it at piece 0: a cycle
    // from 4000 gives 4000 + 3 * 400 = 5200 and 4000 + 7 * 400 = 6800. Disagreement is judged
    // between successive cycles. After one naming frame 2 the next should name frame 4, so a cycle
    // naming 5:00:00:00 counts as a jump, yet its frames are still placed.
    const Case cases[] = {
        { "a cycle joined half way places nothing; the next whole one does",
          join ({ cycle (one, fps25, 1600, false, 4, 7), realCycle }), realFrames },
        { "a cycle joined half way backwards, then a whole one backwards",
          join ({ cycle (one, fps25, 1600, true, 5, 7), cycle ({ 1, 0, 0, 10 }, fps25, 4000, true) }),
          { { { 1, 0, 0, 10 }, 5200, true, false }, { { 1, 0, 0, 9 }, 6800, true, false } } },
        { "a full frame locates at once", fullFrame ({ 2, 3, 4, 5 }, fps30, 100), { { { 2, 3, 4, 5 }, 100, false, true } } },
        { "a full frame from any device", fullFrame ({ 23, 59, 59, 24 }, fps25, 7, 0x10), { { { 23, 59, 59, 24 }, 7, false, true } } },
        { "a piece out of order drops the cycle",
          join ({ cycle (one, fps25, 0, false, 0, 2), cycle (one, fps25, 2000, false, 5, 7), realCycle }), realFrames, 1 },
        { "a dropped piece drops the cycle", join ({ cycle (one, fps25, 0, false, 0, 7, 3), realCycle }), realFrames, 1 },
        { "a cycle cut short by the next one is never mixed into it",
          join ({ cycle (one, fps25, 0, false, 0, 3), realCycle }), realFrames, 1 },
        { "a stream that stops and resumes in another cycle is never mixed into one",
          join ({ cycle (one, fps25, 0, false, 0, 3), cycle (far, fps25, 48000, false, 4, 7), cycle (three, fps25, 50000) }),
          { { three, 50000, false, false }, { { 1, 0, 0, 3 }, 51600, false, false } },
          0,
          0,
          0,
          12000 },
        { "a drop-frame label that does not exist is dropped, by pieces or in full",
          join ({ cycle ({ 0, 1, 0, 0 }, fps30df, 0), fullFrame ({ 0, 1, 0, 1 }, fps30df, 3200), cycle ({ 0, 1, 0, 2 }, fps30df, 4000) }),
          { { { 0, 1, 0, 2 }, 4000, false, false }, { { 0, 1, 0, 3 }, 5600, false, false } },
          0,
          2 },
        { "the same labels exist at 30", join ({ cycle ({ 0, 1, 0, 0 }, fps30, 0), fullFrame ({ 0, 1, 0, 1 }, fps30, 3200) }), { { { 0, 1, 0, 0 }, 0, false, false }, { { 0, 1, 0, 1 }, 1600, false, false }, { { 0, 1, 0, 1 }, 3200, false, true } } },
        { "hours past 23, minutes past 59 and frames past the rate are dropped",
          join ({ cycle ({ 24, 0, 0, 0 }, fps25, 0), fullFrame ({ 24, 0, 0, 0 }, fps25, 3200), fullFrame ({ 0, 60, 0, 0 }, fps25, 3300),
                  fullFrame ({ 0, 0, 0, 25 }, fps25, 3400), cycle ({ 0, 0, 60, 0 }, fps25, 3600), cycle (three, fps25, 7200) }),
          { { three, 7200, false, false }, { { 1, 0, 0, 3 }, 8800, false, false } },
          0,
          5 },
        { "a locate in the middle of a cycle drops that cycle, however its pieces run on",
          join ({ cycle (one, fps25, 0, false, 0, 3), fullFrame (far, fps25, 1500), cycle (one, fps25, 1600, false, 4, 7), realCycle }),
          { { far, 1500, false, true }, realFrames[0], realFrames[1] } },
        { "after a locate the pieces may start afresh",
          join ({ cycle (one, fps25, 0, false, 0, 3), fullFrame (three, fps25, 4000), realCycle }),
          { { three, 4000, false, true }, realFrames[0], realFrames[1] } },
        { "a lock announced in the middle of a backwards cycle leaves it whole",
          join ({ cycle ({ 1, 0, 0, 10 }, fps25, 0, true, 0, 2), fullFrame ({ 1, 0, 0, 10 }, fps25, 1200),
                  cycle ({ 1, 0, 0, 10 }, fps25, 1200, true, 3, 7) }),
          { { { 1, 0, 0, 10 }, 1200, false, true }, { { 1, 0, 0, 10 }, 1200, true, false }, { { 1, 0, 0, 9 }, 2800, true, false } } },
        { "a jump shows as a cycle that disagrees with the count",
          join ({ realCycle, cycle (far, fps25, 7200) }),
          { realFrames[0], realFrames[1], { far, 7200, false, false }, { { 5, 0, 0, 1 }, 8800, false, false } },
          0,
          0,
          1 },
        { "other system exclusive, real-time bytes and channel messages between the pieces change nothing",
          join ({ raw (0, { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 }), interleave (realCycle, { 0xf8 }),
                  raw (7000, { 0xf0, 0x7f, 0x7f, 0x01, 0x03, 0x00, 0xf7 }), raw (7001, { 0xf0, 0x7f, 0x7f, 0x01, 0x01, 0x21, 0x00, 0xf7 }),
                  raw (7002, { 0xf0, 0x7f, 0x7f, 0x02, 0x01, 0x21, 0x00, 0x00, 0x00, 0xf7 }), interleave (cycle ({ 1, 0, 0, 4 }, fps25, 7200), { 0x90, 0x40, 0x7f }) }),
          { realFrames[0], realFrames[1], { { 1, 0, 0, 4 }, 7200, false, false }, { { 1, 0, 0, 5 }, 8800, false, false } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new decoder for each case, so that neither a half-read cycle nor a counter carries
        // over.
        MtcDecoder decoder;
        decoder.setLongestPieceGap (c.longestGap);
        const auto d = decode (decoder, c.stream);

        // Has to stop the test on a mismatch, because the loop below indexes both lists by the
        // expected size.
        ASSERT_EQ (d.frames.size(), c.expected.size());

        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            const auto& e = c.expected[i];
            EXPECT_EQ (d.frames[i].timecode, e.timecode) << i;
            EXPECT_EQ (d.frames[i].startSample, e.sample) << i;
            EXPECT_EQ (d.frames[i].backwards, e.backwards) << i;
            EXPECT_EQ (d.frames[i].fullFrame, e.fullFrame) << i;
        }

        EXPECT_EQ (decoder.getPiecesOutOfSequence(), c.outOfSequence);
        EXPECT_EQ (decoder.getInvalidTimes(), c.invalid);
        EXPECT_EQ (d.disagreements, c.disagreements);
    }
}

//==============================================================================
TEST (MtcDecoder, PlacesEveryFrameWhereTheSenderStampedIt)
{
    struct Case
    {
        FrameRate rate;
        Timecode start;
        bool backwards;
        // 48000 divided by the nominal rate; drop-frame uses 1600 too, as only its labels differ
        // here. Each period divides by four, so quarter frames fall on whole samples: 500, 480 or
        // 400.
        int period; // samples per frame
    };
    const FrameRate r24 { 24, false }, r25 { 25, false }, r30 { 30, false }, r30df { 30, true };
    // Each run crosses a minute or hour change within its first 21 frames. The drop-frame runs
    // cross into or out of minute 9, where labels 00 and 01 do not exist: forwards, 1:08:59:29 is
    // followed by 1:09:00:02.
    const Case cases[] = {
        { r24, { 1, 0, 59, 10 }, false, 2000 },
        { r24, { 1, 1, 0, 10 }, true, 2000 },
        { r25, { 9, 59, 59, 10 }, false, 1920 },
        { r25, { 10, 0, 0, 10 }, true, 1920 },
        { r30, { 0, 0, 59, 20 }, false, 1600 },
        { r30, { 0, 1, 0, 20 }, true, 1600 },
        { r30df, { 1, 8, 59, 10 }, false, 1600 },
        { r30df, { 1, 9, 0, 20 }, true, 1600 },
    };
    // No period is a multiple of the block size, so frames start at varying offsets within a
    // block.
    const int numFrames = 60, blockSize = 512;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.start.toString() + " at " + c.rate.toString() + (c.backwards ? " backwards" : " forwards"));
        const auto rateCode = c.rate.getMtcRateCode();

        // The clock fed by hand with the frames a tape gives, each the `period` after the one
        // before; backwards a frame's start is where the tape enters it. The labels run on a
        // little past the last frame fed, into which the last cycle's later pieces may fall.
        std::vector<Timecode> labels { c.start };
        // Maps a label to its place in the order played, in either direction. Place times period
        // is the sample the frame must come back on: at 25 fps, place 4 is sample 7680.
        std::map<juce::String, juce::int64> indexOf { { c.start.toString(), 0 } };

        while ((int) labels.size() < numFrames + 2)
        {
            labels.push_back (c.backwards ? TimecodeArithmetic::previous (labels.back(), c.rate)
                                          : TimecodeArithmetic::next (labels.back(), c.rate));
            indexOf[labels.back().toString()] = (juce::int64) labels.size() - 1;
        }

        TimecodeClock clock;
        clock.reset (48000.0);
        clock.setRate (c.rate);
        clock.setFreewheelSamples (0);
        MtcSender sender;
        MtcDecoder decoder;
        decoder.setLongestPieceGap (MtcDecoder::longestPieceGapFor (48000.0));
        juce::MidiBuffer midi;
        Stream stream;
        size_t next = 0;

        for (juce::int64 position = 0; position < (juce::int64) numFrames * c.period; position += blockSize)
        {
            // A frame is handed over in the block in which it ends, as a reader knows it only
            // then. With a period of 2000, frame 0 is taken in the block from 1536 to 2048 but
            // stamped with sample 0.
            while (next < (size_t) numFrames && (juce::int64) (next + 1) * c.period <= position + blockSize)
            {
                clock.takeFrame (labels[next], (juce::int64) next * c.period, c.backwards);
                ++next;
            }

            // The block's frames must be in the clock before it advances, and the sender works
            // from the advanced clock.
            clock.advanceTo (position + blockSize);
            // The buffer is reused, so it is emptied first; a message left over from the last
            // block would enter the stream again at a later sample.
            midi.clear();
            sender.process (clock, { position, blockSize, false, rateCode, 0 }, midi);

            // Positions in the buffer count from the start of the block, so `position` is added to
            // get the running sample the decoder expects. The bytes are copied because the buffer
            // is cleared for the next block.
            for (const auto m : midi)
                stream.push_back ({ position + m.samplePosition, std::vector<juce::uint8> (m.data, m.data + m.numBytes) });
        }

        const auto d = decode (decoder, stream);
        std::vector<MtcDecoder::Frame> placed;
        int fullFrames = 0;

        for (const auto& f : d.frames)
        {
            const auto index = indexOf.find (f.timecode.toString());
            ASSERT_NE (index, indexOf.end()) << f.timecode.toString();
            EXPECT_EQ (f.startSample, index->second * c.period) << f.timecode.toString();
            EXPECT_EQ (f.rateCode, rateCode);

            // Full frames are kept apart because a cycle may place the same label again, which
            // would upset the once-each check below.
            if (f.fullFrame)
                ++fullFrames;
            else
                placed.push_back (f);
        }

        EXPECT_EQ (fullFrames, 1); // the lock's
        EXPECT_EQ (decoder.getPiecesOutOfSequence(), 0u);
        EXPECT_EQ (d.disagreements, 0);

        // Every frame from the first cycle received on, once each and in order.
        ASSERT_GE (placed.size(), (size_t) numFrames - 12);

        // A step of exactly one in the order played rules out gaps, repeats and reversals
        // together.
        for (size_t i = 0; i < placed.size(); ++i)
        {
            EXPECT_EQ (placed[i].backwards, c.backwards);

            if (i > 0)
            {
                // These labels were all found in the map above, so the lookup by `[]` adds no
                // entries.
                EXPECT_EQ (indexOf[placed[i].timecode.toString()], indexOf[placed[i - 1].timecode.toString()] + 1)
                    << placed[i].timecode.toString();
            }
        }

        // A boundary for every piece from the one that completed the first cycle on, each on
        // its own quarter frame of the tape; backwards a frame is crossed from its end.
        ASSERT_GE (d.boundaries.size(), 4 * placed.size() - 8);
        // Forwards the first cycle is complete at piece 7, seven quarters after its first frame
        // starts: 7 * 1920 / 4 = 3360 samples at 25 fps. Backwards it is complete at piece 0, one
        // frame after piece 4, where the first frame is placed.
        EXPECT_EQ (d.boundaries.front().sample, placed.front().startSample + (c.backwards ? c.period : 7 * c.period / 4));

        for (size_t i = 0; i < d.boundaries.size(); ++i)
        {
            const auto& b = d.boundaries[i];
            const auto index = indexOf.find (b.frame.toString());
            ASSERT_NE (index, indexOf.end()) << b.frame.toString();
            // Quarters are numbered from the frame's start, which a backwards tape reaches last.
            // Quarter 1 is then three quarters in, 1440 samples after the tape enters the frame at
            // 25 fps, and quarter 0 is a whole period in.
            const auto quartersIn = c.backwards ? 4 - b.quarter : b.quarter;
            EXPECT_EQ (b.sample, index->second * c.period + quartersIn * c.period / 4) << b.frame.toString() << " quarter " << b.quarter;
            EXPECT_EQ (b.backwards, c.backwards);
            EXPECT_EQ (b.rateCode, rateCode);

            if (i > 0)
            {
                // Even spacing shows that no boundary is missing or doubled, which the check
                // against the labels alone would not.
                EXPECT_EQ (b.sample - d.boundaries[i - 1].sample, c.period / 4) << b.frame.toString() << " quarter " << b.quarter;
            }
        }
    }
}

TEST (MtcDecoder, ReadsTheUserBitsTheSenderWrites)
{
    struct Case
    {
        juce::uint32 bits;
        int flags;
    };
    // The first two values have eight different hex digits each, so digits swapped on the way
    // would show. The last has all bits zero and must still be reported as user bits. Between them
    // the cases use each flag value from 0 to 3.
    const Case cases[] = { { 0x12345678, 0 }, { 0x9abcdef0, 2 }, { 0xffffffff, 3 }, { 0, 1 } };

    for (const auto& c : cases)
    {
        const auto m = MtcSender::makeUserBits (c.bits, c.flags);
        MtcDecoder decoder;
        const auto r = decoder.handle (m.data(), (int) m.size(), 0);
        ASSERT_TRUE (r.hasUserBits);
        EXPECT_EQ (r.userBits, c.bits);
        EXPECT_EQ (r.userBitFlags, c.flags);
        // User bits carry no time, so they must not place a frame.
        EXPECT_EQ (r.numFrames, 0);

        // Cut short, it is not read.
        EXPECT_FALSE (decoder.handle (m.data(), (int) m.size() - 1, 0).hasUserBits);
    }
}
