/*
 * Checks how MtcFileLtc turns MIDI Time Code into a WAV file of LTC. Messages are either built
 * directly in a MidiFileTimeCode or read from the writer's input file; placeFrames turns them into
 * frames with a start, a length and a direction, and write renders those frames as audio. The
 * first test compares the frame list with the times the messages were given, then measures the
 * written samples against that list. The others cover the direction of full frames and input that
 * yields no frames.
 */
#include "MidiFileFixtures.h"
#include "OfflineFixtures.h"
#include "engine/mtc/MtcSender.h"
#include "offline/LtcFileGenerator.h"
#include "offline/MtcFileLtc.h"

#include "support/LtcTestSignals.h"

#include <gtest/gtest.h>

using namespace OfflineFixtures;
using namespace MidiFileFixtures;

namespace
{
/** Quarter-frame cycles naming `numFrames` frames from `start` on (two a cycle), a frame every
    `period` samples from `firstSample`, as messages of a file read at 48 kHz.
*/
void addRun (MidiFileTimeCode& file, const Timecode& start, const FrameRate& rate, int numFrames, juce::int64 firstSample, double period)
{
    auto label = start;

    // Two frames a cycle, so an odd numFrames would come out as one frame more.
    for (int frame = 0; frame < numFrames; frame += 2)
    {
        for (int piece = 0; piece < 8; ++piece)
        {
            MidiFileTimeCode::Message m;
            // A piece comes each quarter of a frame. With firstSample 960 and period 1920, piece 3
            // of the cycle at frame 2 lies at 960 + 2.75 * 1920 = 6240 samples, or 0.13 s.
            m.seconds = ((double) firstSample + (frame + piece * 0.25) * period) / 48000.0;
            m.bytes[0] = 0xf1;
            // All eight pieces carry parts of one label, that of the cycle's first frame, so label
            // must not move on inside this loop.
            m.bytes[1] = MtcSender::makeQuarterFrameData (piece, label, rate.getMtcRateCode());
            m.size = 2;
            file.messages.push_back (m);
        }

        // The offset goes through the rate, so a drop-frame run skips the labels that do not
        // exist.
        label = TimecodeArithmetic::offset (label, 2, rate);
    }
}

// The rate is set only if the file opens; on failure the result is empty and the caller's value
// stays.
std::vector<float> readLeft (const juce::File& f, double& rate)
{
    juce::WavAudioFormat wav;
    // The reader takes over the released stream, and the true has the stream deleted if opening
    // fails.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (f.createInputStream().release(), true));
    // ASSERT_NE cannot be used in a function that returns a value, hence the check for null that
    // follows.
    EXPECT_NE (reader, nullptr);

    if (reader == nullptr)
        return {};

    rate = reader->sampleRate;
    juce::AudioBuffer<float> buffer (2, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    EXPECT_EQ (buffer.getReadPointer (0)[100], buffer.getReadPointer (1)[100]);
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
}
} // namespace

//==============================================================================
TEST (MtcFileLtc, WritesEachFrameWhereTheMidiTimeCodePlacesItAndStopsWithIt)
{
    struct Case
    {
        FrameRate rate;
        Timecode first, second;
        double period; // samples between the MIDI Time Code's frames
    };
    // The drop-frame runs both cross a minute where labels are dropped: 00:00:59:29 is followed by
    // 00:01:00:02, and 00:10:59:29 by 00:11:00:02. No label occurs in both runs of a case, which
    // the search by label further down relies on.
    const Case cases[] = {
        { { 25, false }, { 1, 0, 0, 0 }, { 2, 0, 0, 10 }, 1920.0 },
        { { 30, true }, { 0, 0, 59, 20 }, { 0, 10, 59, 28 }, 1600.0 }, // a little fast
        { { 24, false }, { 10, 0, 0, 0 }, { 10, 0, 30, 0 }, 2100.0 },  // a little slow
    };

    TempFolder temp;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate.toString());
        MidiFileTimeCode file;
        // Far enough on to leave a silent gap: even at 2100 samples a frame the first run is over
        // before sample 43000.
        const juce::int64 secondStart = 100000;
        addRun (file, c.first, c.rate, 20, 960, c.period);
        addRun (file, c.second, c.rate, 10, secondStart, c.period);

        MtcFileLtc writer;
        writer.output = temp.folder.getChildFile ("ltc.wav");
        writer.bitsPerSample = 32;
        writer.placeFrames (file);

        // Every frame of both runs, each lasting until the next; the last of a run its
        // normal length, into silence.
        const auto& frames = writer.getFrames();
        ASSERT_EQ (frames.size(), 30u);
        // The last frame of a run has no successor to measure against, so it takes the length its
        // rate gives: at 24 fps 2000 samples, not the 2100 of the run.
        const auto nominal = (juce::int64) std::llround (48000.0 / c.rate.realFramesPerSecond());

        for (size_t i = 0; i < frames.size(); ++i)
        {
            const auto inFirst = i < 20;
            const auto index = (int) (inFirst ? i : i - 20);
            const auto expectedStart = (inFirst ? 960 : secondStart) + (juce::int64) std::llround (index * c.period);
            EXPECT_EQ (frames[i].timecode, TimecodeArithmetic::offset (inFirst ? c.first : c.second, index, c.rate)) << i;
            EXPECT_EQ (frames[i].start, expectedStart) << i;
            EXPECT_EQ (frames[i].length, i == 19 || i == 29 ? nominal : (juce::int64) c.period) << i;
            EXPECT_EQ (frames[i].rateCode, c.rate.getMtcRateCode());
            EXPECT_FALSE (frames[i].backwards);
        }

        ASSERT_EQ (writer.write(), juce::String());

        double rate = 0.0;
        const auto samples = readLeft (writer.output, rate);
        EXPECT_EQ (rate, 48000.0);
        // The file ends with its last frame, with no silence added.
        ASSERT_EQ ((juce::int64) samples.size(), frames.back().start + frames.back().length);

        // Nothing before the first frame, nor between the runs.
        for (juce::int64 i = 0; i < (juce::int64) samples.size(); ++i)
        {
            if (i < 960 || (i >= frames[19].start + frames[19].length && i < secondStart))
            {
                ASSERT_EQ (samples[(size_t) i], 0.0f) << i;
            }
        }

        // Read straight off the samples: each frame where it was placed, with its label; at
        // the generator's own peak level, centred.
        const auto parsed = LtcTestSignals::parseFrames (samples, c.period);
        // Two frames fewer than were placed are allowed here; the ones found must all match a
        // placed frame.
        ASSERT_GE (parsed.size(), 28u);

        for (const auto& p : parsed)
        {
            const auto placed = std::find_if (frames.begin(), frames.end(), [&] (const MtcFileLtc::Frame& f) { return f.timecode == p.timecode; });
            ASSERT_NE (placed, frames.end()) << p.timecode.toString();
            EXPECT_LE (std::abs (p.startSample - placed->start), 1) << p.timecode.toString();
            EXPECT_EQ (p.dropFrame, c.rate.usesDropFrame());
        }

        // A frame's bits are spread evenly over its length: every transition on the grid of
        // half bits that the length gives, so the LTC runs at the MIDI Time Code's speed.
        for (const auto& f : frames)
        {
            // An LTC frame has 80 bits, and a transition can come only at a bit's edge or middle,
            // so there are 160 steps: 12 samples each at 1920, but 13.125 at 2100.
            const auto halfBit = (double) f.length / 160.0;

            // Starting one sample in keeps both samples compared inside the frame, so the edge
            // between two frames is not measured here.
            for (auto i = f.start + 1; i < f.start + f.length; ++i)
            {
                if ((samples[(size_t) i - 1] < 0.0f) == (samples[(size_t) i] < 0.0f))
                    continue;

                const auto halfBits = (double) (i - f.start) / halfBit;
                // The tolerance is one and a half samples, put in half bits, because a step can
                // fall between samples. At 2100 the second step lies at 26.25; a change seen at
                // sample 27 gives 2.057, within 0.114 of 2.
                ASSERT_NEAR (halfBits, std::round (halfBits), 1.5 / halfBit) << f.timecode.toString() << " at " << i;
            }
        }

        const auto peak = *std::max_element (samples.begin(), samples.end());
        const auto trough = *std::min_element (samples.begin(), samples.end());
        // The level is in dBFS, and the samples are linear, so it has to be converted before
        // comparing.
        const auto level = (float) juce::Decibels::decibelsToGain (LtcFileGenerator::appLevelDbfs());
        EXPECT_NEAR (peak, level, 1.0e-3);
        EXPECT_NEAR (trough, -level, 1.0e-3);
    }
}

TEST (MtcFileLtc, FullFramesTakeTheDirectionTheirNeighboursShow)
{
    for (const bool backwards : { false, true })
    {
        SCOPED_TRACE (backwards ? "backwards" : "forwards");
        const FrameRate rate { 25, false };
        MidiFileTimeCode file;
        auto label = Timecode { 1, 0, 0, 10 };

        for (int i = 0; i < 5; ++i)
        {
            const auto m = MtcSender::makeFullFrame (label, rate.getMtcRateCode());
            MidiFileTimeCode::Message message;
            // At 25 fps 0.04 s is one frame, so the five messages follow each other without a gap
            // and differ between the two passes only in which way the labels run.
            message.seconds = 0.04 * i;
            std::copy (m.begin(), m.end(), message.bytes);
            message.size = (int) m.size();
            file.messages.push_back (message);
            label = backwards ? TimecodeArithmetic::previous (label, rate) : TimecodeArithmetic::next (label, rate);
        }

        MtcFileLtc writer;
        writer.placeFrames (file);
        ASSERT_EQ (writer.getFrames().size(), 5u);

        for (const auto& f : writer.getFrames())
        {
            // A lone full frame says nothing of direction. The first and last have a neighbour on
            // one side only and must still agree with the rest.
            EXPECT_EQ (f.backwards, backwards) << f.timecode.toString();
            EXPECT_EQ (f.length, 1920);
        }
    }
}

TEST (MtcFileLtc, AFileWithoutMidiTimeCodeIsRefusedAndNothingIsWritten)
{
    TempFolder temp;
    // A valid file with a note on and a note off, so the refusal comes from the missing time code
    // and not from a format error.
    const auto noTimeCode = midiFile (0, 96, { track ({ { 0, { 0x90, 0x40, 0x7f } }, { 96, { 0x80, 0x40, 0x00 } } }) });
    const auto input = temp.folder.getChildFile ("song.mid");
    ASSERT_TRUE (input.replaceWithData (noTimeCode.data(), noTimeCode.size()));

    MtcFileLtc writer;
    writer.input = input;
    writer.output = temp.folder.getChildFile ("out.wav");
    const auto error = writer.placeFrames();
    EXPECT_TRUE (error.contains ("no MIDI Time Code")) << error;
    EXPECT_FALSE (error.containsChar ('\n'));
    // Calling write after a failed placeFrames has to report an error too, and must not leave an
    // empty WAV file behind.
    EXPECT_NE (writer.write(), juce::String());
    EXPECT_FALSE (writer.output.exists());

    // The same writer is used again, so the message has to come from the new input and not from
    // the earlier failure.
    writer.input = temp.folder.getChildFile ("missing.mid");
    EXPECT_TRUE (writer.placeFrames().contains ("no such file"));
}
