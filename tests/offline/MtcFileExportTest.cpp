/*
 * Checks the MIDI file that MtcFileExport writes, from the choice of tick length to the exact
 * bytes and a full round trip. Messages go in through addBlock as MIDI buffers placed by their
 * block's start sample, and writeTo then puts out the whole file. The round trip reads that file
 * with MidiFileTimeCode and hands the result to MtcFileLtc, so a timing error in the export shows
 * both in the messages and in the frames placed from them. Where midicsv is installed, it serves
 * as a second opinion on the same file.
 */
#include "OfflineFixtures.h"
#include "engine/mtc/MtcSender.h"
#include "offline/MidiFileTimeCode.h"
#include "offline/MtcFileExport.h"
#include "offline/MtcFileLtc.h"

#include <gtest/gtest.h>

TEST (MtcFileExport, TimingMakesOneTickOneSampleWhereAWholeTempoFits)
{
    struct Case
    {
        double sampleRate;
        int ticksPerQuarter;
        int tempo;
        // Whether a tick lasts exactly as long as a sample.
        bool exact;
    };
    // Ticks a second are the ticks a quarter note times the quarters a second: 22050 * 2 gives
    // 44100. At 96000 Hz two quarters a second would need 48000 ticks each, more than the 32767
    // that fit, so the tempo doubles to 250000 us and 24000 ticks are enough. Half of 47999 is no
    // whole number, so that rate gets 48000 ticks a second and rounding.
    const Case cases[] = {
        { 44100.0, 22050, 500000, true },
        { 48000.0, 24000, 500000, true },
        { 96000.0, 24000, 250000, true },
        { 192000.0, 24000, 125000, true },
        { 22050.0, 11025, 500000, true },
        { 384000.0, 24000, 62500, true },
        { 47999.0, 24000, 500000, false },
        { 44100.5, 24000, 500000, false },
    };

    for (const auto& c : cases)
    {
        const auto t = MidiFileTiming::forSampleRate (c.sampleRate);
        EXPECT_EQ (t.ticksPerQuarterNote, c.ticksPerQuarter) << c.sampleRate;
        EXPECT_EQ (t.microsecondsPerQuarterNote, c.tempo) << c.sampleRate;
        EXPECT_EQ (t.isSampleAccurate (c.sampleRate), c.exact) << c.sampleRate;
        // The top bit of the division marks SMPTE timing, which leaves 15 bits for the ticks.
        EXPECT_LE (t.ticksPerQuarterNote, 32767);
        // An hour in, a message is never more than half a tick from its sample time.
        const juce::int64 sample = (juce::int64) (3600 * c.sampleRate) + 123;
        // At 47999 Hz the sample is 172796523, which falls at about tick 172800123.003 and is
        // stored as 172800123.
        EXPECT_NEAR (t.ticksForSample (sample, c.sampleRate) / t.ticksPerSecond(), (double) sample / c.sampleRate,
                     0.5 / t.ticksPerSecond())
            << c.sampleRate;
    }
}

TEST (MtcFileExport, WritesQuarterFramesAsEscapeEventsAndTheStartAsAnSmpteOffset)
{
    constexpr double sampleRate = 44100.0;
    MtcFileExport exporter (sampleRate);

    PluginProjectAudioProcessor processor;
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    // The byte 0x2a packs rate code 1 (25 fps) above the five bits of the hour, here 10.
    const juce::uint8 fullFrame[] = { 0xf0, 0x7f, 0x7f, 0x01, 0x01, 0x2a, 0x00, 0x00, 0x00, 0xf7 };
    const juce::uint8 piece0[] = { 0xf1, 0x03 };
    const juce::uint8 piece1[] = { 0xf1, 0x11 };
    midi.addEvent (fullFrame, 10, 0);
    midi.addEvent (piece0, 2, 17);
    midi.addEvent (piece1, 2, 511);
    const std::vector<OfflineProcessorRun::FrameReadout> noFrames;
    // The block starts at sample 512000, so the offsets 0, 17 and 511 become deltas of 512000, 17
    // and 494 ticks, the last stored as 0x83 0x6e (3 * 128 + 110).
    exporter.addBlock ({ 1000 * 512, 512, audio, midi, processor, noFrames });
    // Given after the block, yet the offset event has to stand at the head of the track, before
    // the messages.
    exporter.setStartTimecode ({ 10, 0, 20, 24 }, 52, 1);

    EXPECT_EQ (exporter.getNumFullFrames(), 1);
    EXPECT_EQ (exporter.getNumQuarterFrames(), 2);

    juce::MemoryOutputStream out;
    ASSERT_TRUE (exporter.writeTo (out));

    // 512000 ticks is 0x1F 0xA0 0x00 as a variable-length number.
    const std::vector<juce::uint8> track {
        0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20,             // 500000 us per quarter note
        0x00, 0xff, 0x54, 0x05, 0x2a, 0x00, 0x14, 0x18, 0x34, // 25 fps, 10:00:20:24 and 52/100
        0x9f, 0xa0, 0x00, 0xf0, 0x09, 0x7f, 0x7f, 0x01, 0x01, 0x2a, 0x00, 0x00, 0x00, 0xf7,
        0x11, 0xf7, 0x02, 0xf1, 0x03,
        0x83, 0x6e, 0xf7, 0x02, 0xf1, 0x11,
        0x00, 0xff, 0x2f, 0x00
    };

    // The division 0x5622 is 22050. A single byte holds the track's length as long as it stays
    // below 256; here it is 45.
    std::vector<juce::uint8> expected { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x56, 0x22,
                                        'M', 'T', 'r', 'k', 0, 0, 0, (juce::uint8) track.size() };
    expected.insert (expected.end(), track.begin(), track.end());

    const auto* bytes = static_cast<const juce::uint8*> (out.getData());
    EXPECT_EQ (std::vector<juce::uint8> (bytes, bytes + out.getDataSize()), expected);

    EXPECT_EQ (MtcFileExport::formatHexLine (512017, piece0, 2), "      512017  F1 03");
}

TEST (MtcFileExport, BridgesHoursWithoutTimecodeAndReadsItsOwnFileBack)
{
    // Two stretches of 25 fps quarter-frames, a full frame first in each, with five hours
    // between them: more than three of the longest delta times at one tick a sample.
    constexpr double sampleRate = 48000.0;
    const FrameRate rate { 25, false };
    const auto rateCode = rate.getMtcRateCode();
    const juce::int64 secondStretch = (juce::int64) (5 * 3600 * sampleRate) + 12345;
    ASSERT_GT (secondStretch, 3 * (juce::int64) 0x0fffffff);

    struct Sent
    {
        juce::int64 sample;
        std::vector<juce::uint8> bytes;
    };
    std::vector<Sent> sent;

    for (const auto& [first, start] : { std::pair<juce::int64, Timecode> { 960, { 1, 0, 0, 0 } }, { secondStretch, { 6, 0, 0, 0 } } })
    {
        const auto full = MtcSender::makeFullFrame (start, rateCode);
        sent.push_back ({ first, { full.begin(), full.end() } });

        // A cycle of eight pieces, 480 samples apart, spans two frames of 1920 samples. The first
        // cycle starts one frame after the full frame and so names start + 1, the next start + 3,
        // and the last start + 49.
        for (int cycle = 0; cycle < 25; ++cycle)
            for (int piece = 0; piece < 8; ++piece)
                sent.push_back ({ first + 1920 + cycle * 3840 + piece * 480,
                                  { 0xf1, MtcSender::makeQuarterFrameData (piece, TimecodeArithmetic::offset (start, 2 * cycle + 1, rate), rateCode) } });
    }

    // Handed over a block at a time, as the processor puts them out.
    MtcFileExport exporter (sampleRate);
    PluginProjectAudioProcessor processor;
    juce::AudioBuffer<float> audio (2, 4096);
    const std::vector<OfflineProcessorRun::FrameReadout> noFrames;

    for (size_t i = 0; i < sent.size();)
    {
        // Integer division rounds down to a multiple of 4096: the second stretch, at sample
        // 864012345, gets the block at 864010240 and offset 2105. The message at i thus lies
        // inside its own block, so the inner loop moves i on and the outer one ends. Blocks
        // without messages are skipped.
        const auto blockStart = sent[i].sample / 4096 * 4096;
        juce::MidiBuffer midi;

        for (; i < sent.size() && sent[i].sample < blockStart + 4096; ++i)
            midi.addEvent (sent[i].bytes.data(), (int) sent[i].bytes.size(), (int) (sent[i].sample - blockStart));

        exporter.addBlock ({ blockStart, 4096, audio, midi, processor, noFrames });
    }

    OfflineFixtures::TempFolder temp;
    const auto mid = temp.folder.getChildFile ("long.mid");

    {
        // The scope closes the stream, so the file is complete on disk before it is read.
        juce::FileOutputStream stream (mid);
        ASSERT_TRUE (exporter.writeTo (stream));
    }

    // The tool's own reader takes it back: every message at its sample.
    MidiFileTimeCode read;
    ASSERT_EQ (read.readFile (mid), juce::String());
    ASSERT_EQ (read.messages.size(), sent.size());

    for (size_t i = 0; i < sent.size(); ++i)
    {
        const auto& m = read.messages[i];
        // Rounding takes up the floating-point error of going from ticks to seconds and back to
        // samples.
        EXPECT_EQ (std::llround (m.seconds * sampleRate), sent[i].sample) << i;
        EXPECT_EQ (std::vector<juce::uint8> (m.bytes, m.bytes + m.size), sent[i].bytes) << i;
    }

    // And the frames they place are where they were: the second stretch at its sample.
    MtcFileLtc ltc;
    ltc.sampleRate = sampleRate;
    ltc.placeFrames (read);
    const auto& frames = ltc.getFrames();
    const auto resumed = std::find_if (frames.begin(), frames.end(), [] (const MtcFileLtc::Frame& f) { return f.timecode.hours == 6; });
    ASSERT_NE (resumed, frames.end());
    EXPECT_EQ (resumed->timecode, (Timecode { 6, 0, 0, 0 }));
    EXPECT_EQ (resumed->start, secondStretch);
    // The last cycle names start + 49 and covers the frame after it too, which is 50 frames or two
    // seconds in.
    EXPECT_EQ (frames.back().timecode, (Timecode { 6, 0, 2, 0 }));

    // midicsv, a reader of its own, takes it too, and counts the same ticks. Under Wine the
    // path names the Linux program, which a Windows process cannot run.
#if JUCE_WINDOWS
    GTEST_SKIP() << "midicsv is a Linux program";
#endif

    if (! juce::File ("/usr/bin/midicsv").existsAsFile())
        GTEST_SKIP() << "midicsv is not installed";

    juce::ChildProcess midicsv;
    ASSERT_TRUE (midicsv.start (juce::StringArray { "/usr/bin/midicsv", mid.getFullPathName() }));
    // Trimming the end keeps a trailing line break from adding an empty line, since the checks
    // below count lines from the last one.
    const auto csv = juce::StringArray::fromLines (midicsv.readAllProcessOutput().trimEnd());
    EXPECT_EQ (midicsv.getExitCode(), 0u);
    ASSERT_GT (csv.size(), 3);
    EXPECT_EQ (csv[csv.size() - 1], "0, 0, End_of_file");
    EXPECT_EQ (csv.joinIntoString ("\n").indexOf ("Error"), -1);
    // The last three lines are the last event, the track's end and the file's end. The second
    // field of an event is its absolute tick, which at 48000 Hz equals the sample.
    const auto lastEvent = juce::StringArray::fromTokens (csv[csv.size() - 3], ",", "");
    EXPECT_EQ (lastEvent[1].trim().getLargeIntValue(), sent.back().sample) << csv[csv.size() - 3];
    // Equal positions mean that the first text event has empty text, or that there is none and
    // both searches give -1.
    EXPECT_EQ (csv.joinIntoString ("\n").indexOf ("Text_t, \"\""), csv.joinIntoString ("\n").indexOf ("Text_t"));
}
