#include "OfflineFixtures.h"
#include "offline/AudioFileInput.h"
#include "offline/ReadReportWriter.h"
#include "support/LtcTestSignals.h"

#include <gtest/gtest.h>

using namespace OfflineFixtures;

TEST (OfflineRead, ReportsEveryFrameTheProcessorTakesOnce)
{
    TempFolder temp;
    juce::WavAudioFormat wav;
    const auto ltc = LtcTestSignals::encodeLtc (25.0, { 10, 0, 0, 0 }, 75, -6.0);
    const auto file = writeFile (temp.folder.getChildFile ("ltc.wav"), wav, 24, LtcTestSignals::sampleRate,
                                 { std::vector<float> (ltc.size()), ltc });

    AudioFileInput input;
    juce::String error;
    ASSERT_TRUE (input.open (file, error)) << error;

    // 4096-sample blocks hold two frames or more each; a block of one sample is the smallest
    // the file tool accepts.
    for (const int blockSize : { 1, 512, 4096 })
    {
        SCOPED_TRACE (blockSize);
        ASSERT_TRUE (input.open (file, error)) << error;
        OfflineProcessorRun run (input.getSampleRate(), blockSize);
        std::vector<DecodedFrame> frames;
        std::vector<juce::int64> blockEnds;
        const int channels[2] = { 0, 1 };

        const auto result = run.runFile (input, channels, [&] (const OfflineProcessorRun::Block& block) {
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
            EXPECT_GE (frames[i].sample, frameEnd) << i;
            EXPECT_LE (frames[i].sample, frameEnd + 2 * blockSize) << i;
            EXPECT_NEAR (frames[i].level, -6.0, 1.5) << i;
            // Known from the period once the clock locks, on the third or fourth frame.
            if (i >= 4)
            {
                EXPECT_EQ (frames[i].rate.framesPerSecond, 25) << i;
            }
            else
            {
                EXPECT_TRUE (frames[i].rate.framesPerSecond == 0 || frames[i].rate.framesPerSecond == 25) << i;
            }
        }
    }
}

TEST (OfflineRead, ABlockWithSeveralFramesReportsEachOldestFirst)
{
    PluginProjectAudioProcessor processor;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> audio (2, 512);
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
        EXPECT_EQ (f.sample, 1536);
        EXPECT_EQ (f.rate, (FrameRate { 30, true }));
    }

    readouts.clear();
    frames.clear();
    forEachDecodedFrame ({ 1024, 512, audio, midi, processor, readouts }, [&] (const DecodedFrame& f) { frames.push_back (f); });
    EXPECT_TRUE (frames.empty());
}

TEST (OfflineRead, EveryTakeOnALongReelIsRead)
{
    // A reel with many takes, with tape hiss or silence between them: far more relocks than the
    // processor keeps fresh decoders in stock, so the run has to restock them as a device's
    // message loop would. Each take is cut off in the middle of a frame, and the cut-off frame
    // must never surface when the next take begins.
    constexpr int numTakes = 3 * LtcReader::numSpareDecoders;
    constexpr int framesPerTake = 50;
    juce::Random random (11);
    std::vector<float> reel;
    std::vector<std::pair<juce::int64, Timecode>> takeStarts;

    for (int take = 0; take < numTakes; ++take)
    {
        const Timecode start { 2, take, 0, 0 };
        takeStarts.push_back ({ (juce::int64) reel.size(), start });
        auto ltc = LtcTestSignals::encodeLtc (25.0, start, framesPerTake, -6.0);
        ltc.resize (ltc.size() - 1920 + (size_t) (137 * take) % 1900);

        const auto gap = take % 2 == 0 ? LtcTestSignals::whiteNoise (random, (int) LtcTestSignals::sampleRate,
                                                                     -35.0 + 15.0 * random.nextDouble())
                                       : std::vector<float> ((size_t) LtcTestSignals::sampleRate);
        reel.insert (reel.end(), ltc.begin(), ltc.end());
        reel.insert (reel.end(), gap.begin(), gap.end());
    }

    TempFolder temp;
    juce::WavAudioFormat wav;
    const auto file = writeFile (temp.folder.getChildFile ("takes.wav"), wav, 24, LtcTestSignals::sampleRate, { reel });

    AudioFileInput input;
    juce::String error;
    ASSERT_TRUE (input.open (file, error)) << error;
    OfflineProcessorRun run (input.getSampleRate(), 512);
    std::vector<int> framesPerTakeRead ((size_t) numTakes, 0);
    const int channels[2] = { 0, -1 };

    const auto result = run.runFile (input, channels, [&] (const OfflineProcessorRun::Block& block) {
        forEachDecodedFrame (block, [&] (const DecodedFrame& f) {
            // The take whose samples came last before this frame was reported.
            int take = numTakes - 1;

            while (take > 0 && takeStarts[(size_t) take].first >= f.sample)
                --take;

            EXPECT_EQ (f.timecode.minutes, takeStarts[(size_t) take].second.minutes)
                << f.timecode.toString() << " at sample " << f.sample;
            ++framesPerTakeRead[(size_t) take];
        });
    });

    ASSERT_EQ (result, OfflineProcessorRun::Result::finished);

    // A relock takes at most 300 ms, seven or eight frames.
    for (int take = 0; take < numTakes; ++take)
        EXPECT_GE (framesPerTakeRead[(size_t) take], framesPerTake - 9) << "take " << take;
}
