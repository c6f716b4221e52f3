/*
 * Encodes LTC with known labels, sends it through an offline processor run and collects what
 * forEachDecodedFrame reports for each block. The labels must come in order and without repeats,
 * whether a frame spans several blocks or a block holds several frames. A second test skips the
 * decoding and passes hand-made readouts straight to forEachDecodedFrame, which pins down the
 * order and the sample position it gives them.
 */
#include "OfflineFixtures.h"
#include "offline/AudioFileInput.h"
#include "offline/LtcFileReader.h"
#include "engine/LtcTestSignals.h"

#include <gtest/gtest.h>

using namespace OfflineFixtures;

TEST (OfflineRead, ReportsEveryFrameTheProcessorTakesOnce)
{
    TempFolder temp;
    juce::WavAudioFormat wav;
    const auto ltc = LtcTestSignals::encodeLtc (25.0, { 10, 0, 0, 0 }, 75, -6.0);
    // The LTC is on the second channel and the first is silent; the run is offered both.
    const auto file = writeFile (temp.folder.getChildFile ("ltc.wav"), wav, 24, LtcTestSignals::sampleRate,
                                 { std::vector<float> (ltc.size()), ltc });

    AudioFileInput input;
    juce::String error;
    ASSERT_TRUE (input.open (file, error)) << error;

    // 4096-sample blocks hold two frames or more each.
    for (const int blockSize : { 512, 4096 })
    {
        SCOPED_TRACE (blockSize);
        // Opened again for each block size, because the run before has read the input to its end.
        ASSERT_TRUE (input.open (file, error)) << error;
        OfflineProcessorRun run (input.getSampleRate(), blockSize);
        std::vector<DecodedFrame> frames;
        std::vector<juce::int64> blockEnds;
        const int channels[2] = { 0, 1 };

        const auto result = run.runFile (input, channels, [&] (const OfflineProcessorRun::Block& block)
        {
            blockEnds.push_back (block.start + block.numSamples);
            forEachDecodedFrame (block, [&] (const DecodedFrame& f) { frames.push_back (f); });
        });

        ASSERT_EQ (result, OfflineProcessorRun::Result::finished);
        EXPECT_EQ (blockEnds.back(), (juce::int64) ltc.size());

        // The decoder needs the frame after the last to see its end, so one may be missing there.
        ASSERT_GE (frames.size(), 74u);
        Timecode expected { 10, 0, 0, 0 };

        for (size_t i = 0; i < frames.size(); ++i)
        {
            EXPECT_EQ (frames[i].timecode, expected) << i;
            expected = TimecodeArithmetic::next (expected, { 25, false });

            // Reported at the end of the block that holds the frame's last sample, or the next one.
            const auto frameEnd = (juce::int64) (i + 1) * 1920;
            // With 512-sample blocks, frame 0 ends at 1920: the first block end after that is
            // 2048, and anything up to 2944 is accepted.
            EXPECT_GE (frames[i].sample, frameEnd) << i;
            EXPECT_LE (frames[i].sample, frameEnd + 2 * blockSize) << i;
            EXPECT_NEAR (frames[i].level, -6.0, 1.5) << i;
            // The rate stays 0 for the first 25 frames; frame 25 is 10:00:01:00, the first label
            // of a new second.
            EXPECT_EQ (frames[i].rate.framesPerSecond, i >= 25 ? 25 : 0) << i;
        }
    }
}

TEST (OfflineRead, ABlockWithSeveralFramesReportsEachOldestFirst)
{
    PluginProjectAudioProcessor processor;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> audio (2, 512);
    // Hour 35 must come through unchanged, not wrapped to a 24-hour day.
    std::vector<OfflineProcessorRun::FrameReadout> readouts { { { 35, 2, 3, 4 }, 30, true, -9.0 },
                                                               { { 35, 2, 3, 5 }, 30, true, -8.0 } };
    std::vector<DecodedFrame> frames;
    forEachDecodedFrame ({ 1024, 512, audio, midi, processor, readouts }, [&] (const DecodedFrame& f) { frames.push_back (f); });

    ASSERT_EQ (frames.size(), 2u);
    EXPECT_EQ (frames[0].timecode, (Timecode { 35, 2, 3, 4 }));
    EXPECT_EQ (frames[1].timecode, (Timecode { 35, 2, 3, 5 }));
    EXPECT_EQ (frames[0].level, -9.0);
    EXPECT_EQ (frames[1].level, -8.0);

    for (const auto& f : frames)
    {
        // Both frames get the block's end, 1024 + 512, as their position.
        EXPECT_EQ (f.sample, 1536);
        EXPECT_EQ (f.rate, (TimecodeRate { 30, true }));
    }

    // Without readouts there must be no callback, though the block is otherwise the same.
    readouts.clear();
    frames.clear();
    forEachDecodedFrame ({ 1024, 512, audio, midi, processor, readouts }, [&] (const DecodedFrame& f) { frames.push_back (f); });
    EXPECT_TRUE (frames.empty());
}
