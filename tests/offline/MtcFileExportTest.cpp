#include "offline/MtcFileExport.h"

#include <gtest/gtest.h>

TEST (MtcFileExport, TimingMakesOneTickOneSampleWhereAWholeTempoFits)
{
    struct Case { double sampleRate; int ticksPerQuarter; int tempo; bool exact; };
    const Case cases[] = {
        { 44100.0,  22050, 500000, true },
        { 48000.0,  24000, 500000, true },
        { 96000.0,  24000, 250000, true },
        { 192000.0, 24000, 125000, true },
        { 22050.0,  11025, 500000, true },
        { 384000.0, 24000, 62500,  true },
        { 47999.0,  24000, 500000, false },
        { 44100.5,  24000, 500000, false },
    };

    for (const auto& c : cases)
    {
        const auto t = MidiFileTiming::forSampleRate (c.sampleRate);
        EXPECT_EQ (t.ticksPerQuarterNote, c.ticksPerQuarter) << c.sampleRate;
        EXPECT_EQ (t.microsecondsPerQuarterNote, c.tempo) << c.sampleRate;
        EXPECT_EQ (t.isSampleAccurate (c.sampleRate), c.exact) << c.sampleRate;
        EXPECT_LE (t.ticksPerQuarterNote, 32767);
        // An hour in, a message is never more than half a tick from its sample time.
        const juce::int64 sample = (juce::int64) (3600 * c.sampleRate) + 123;
        EXPECT_NEAR (t.ticksForSample (sample, c.sampleRate) / t.ticksPerSecond(), (double) sample / c.sampleRate,
                     0.5 / t.ticksPerSecond()) << c.sampleRate;
    }
}

TEST (MtcFileExport, WrittenFileKeepsEveryMessageAtItsSampleTime)
{
    constexpr double sampleRate = 44100.0;
    MtcFileExport exporter (sampleRate);

    PluginProjectAudioProcessor processor;
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    const juce::uint8 fullFrame[] = { 0xf0, 0x7f, 0x7f, 0x01, 0x01, 0x2a, 0x00, 0x00, 0x00, 0xf7 };
    const juce::uint8 piece0[] = { 0xf1, 0x03 };
    const juce::uint8 piece1[] = { 0xf1, 0x11 };
    midi.addEvent (fullFrame, 10, 0);
    midi.addEvent (piece0, 2, 17);
    midi.addEvent (piece1, 2, 511);
    const std::vector<OfflineProcessorRun::FrameReadout> noFrames;
    exporter.addBlock ({ 1000 * 512, 512, audio, midi, processor, noFrames });

    EXPECT_EQ (exporter.getNumFullFrames(), 1);
    EXPECT_EQ (exporter.getNumQuarterFrames(), 2);

    juce::MemoryOutputStream out;
    ASSERT_TRUE (exporter.writeTo (out));

    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    juce::MidiFile file;
    ASSERT_TRUE (file.readFrom (in));
    EXPECT_EQ (file.getTimeFormat(), 22050);
    ASSERT_EQ (file.getNumTracks(), 1);

    const auto& track = *file.getTrack (0);
    std::vector<std::pair<double, std::vector<juce::uint8>>> events;

    for (const auto* e : track)
    {
        if (e->message.isTempoMetaEvent())
            EXPECT_EQ (e->message.getTempoSecondsPerQuarterNote(), 0.5);
        else if (! e->message.isEndOfTrackMetaEvent())
            events.push_back ({ e->message.getTimeStamp(),
                                { e->message.getRawData(), e->message.getRawData() + e->message.getRawDataSize() } });
    }

    ASSERT_EQ (events.size(), 3u);
    EXPECT_EQ (events[0].first, 512000.0);
    EXPECT_EQ (events[0].second, std::vector<juce::uint8> (fullFrame, fullFrame + 10));
    EXPECT_EQ (events[1].first, 512017.0);
    EXPECT_EQ (events[1].second, std::vector<juce::uint8> (piece0, piece0 + 2));
    EXPECT_EQ (events[2].first, 512511.0);
    EXPECT_EQ (events[2].second, std::vector<juce::uint8> (piece1, piece1 + 2));

    EXPECT_EQ (MtcFileExport::formatHexLine (512017, piece0, 2), "      512017  F1 03");
}
