/*
 * Checks the writing of MIDI Time Code to a Standard MIDI File, from the choice of tick length to
 * the finished bytes. The first test looks at the timing alone, over sample rates that do and do
 * not fit a whole tempo. The second sends one block through the exporter, sets the start timecode
 * afterwards, and compares the output with a file spelled out by hand.
 */
#include "offline/MtcFileExport.h"

#include <gtest/gtest.h>

TEST (MtcFileExport, TimingMakesOneTickOneSampleWhereAWholeTempoFits)
{
    struct Case
    {
        double sampleRate;
        int ticksPerQuarter;
        int tempo;
        bool exact;
    };
    // Ticks per second are ticks per quarter note times 1000000 / tempo: 22050 x 2 gives 44100,
    // and 24000 x 4 gives 96000. The last two rates get the 48 kHz timing and are therefore not
    // exact.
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
        // The division field has 15 bits for ticks; its top bit marks an SMPTE division.
        EXPECT_LE (t.ticksPerQuarterNote, 32767);
        // An hour in, a message is never more than half a tick from its sample time.
        const juce::int64 sample = (juce::int64) (3600 * c.sampleRate) + 123;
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
    const juce::uint8 fullFrame[] = { 0xf0, 0x7f, 0x7f, 0x01, 0x01, 0x2a, 0x00, 0x00, 0x00, 0xf7 };
    const juce::uint8 piece0[] = { 0xf1, 0x03 };
    const juce::uint8 piece1[] = { 0xf1, 0x11 };
    // The arguments are data, byte count and sample position, so the messages sit at samples 0, 17
    // and 511 of the block.
    midi.addEvent (fullFrame, 10, 0);
    midi.addEvent (piece0, 2, 17);
    midi.addEvent (piece1, 2, 511);
    const std::vector<OfflineProcessorRun::FrameReadout> noFrames;
    // The block starts at sample 512000. With one tick per sample the deltas become 512000, 17 and
    // 494, the last stored as 0x83 0x6e.
    exporter.addBlock ({ 1000 * 512, 512, audio, midi, processor, noFrames });
    // The hour byte of the offset event also carries the rate code: 1 << 5 combined with hour 10
    // gives 0x2a.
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

    // 0x56 0x22 is 22050 ticks per quarter note. The track length is written in its last byte
    // alone, which holds as long as the track stays under 256 bytes.
    std::vector<juce::uint8> expected { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x56, 0x22,
                                        'M', 'T', 'r', 'k', 0, 0, 0, (juce::uint8) track.size() };
    expected.insert (expected.end(), track.begin(), track.end());

    const auto* bytes = static_cast<const juce::uint8*> (out.getData());
    EXPECT_EQ (std::vector<juce::uint8> (bytes, bytes + out.getDataSize()), expected);

    // The sample number is right-aligned to twelve characters, followed by two spaces.
    EXPECT_EQ (MtcFileExport::formatHexLine (512017, piece0, 2), "      512017  F1 03");
}
