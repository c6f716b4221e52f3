//==============================================================================
// Counts heap allocations while the processor sends MIDI Time Code and frame edges at rates
// and offsets of their own: a stripe across midnight with a dropout, a locate, a change of
// speed and a stretch played backwards. This executable replaces the process's allocator
// entry points with counting ones, which is why it is a program of its own.

#include <gtest/gtest.h>

#include "support/AllocationCounter.h"
#include "support/LtcTestSignals.h"

#include <atomic>

using namespace LtcTestSignals;

namespace
{
using AllocationCounter::allocations;
using AllocationCounter::counting;
// Runs while the program's globals are set up, before any test. The result is kept because a count
// of zero means nothing if the hook is not in place.
const bool hookInstalled = AllocationCounter::install();
} // namespace

TEST (OutputAllocation, CountingSeesAnAllocation)
{
    ASSERT_TRUE (hookInstalled);
    // Proves that the counter works, since the tests below pass on a count of zero.
    EXPECT_GE (AllocationCounter::countAnAllocationMadeOnPurpose(), 1);
}

TEST (OutputAllocation, NoneWhileOutputsConvert)
{
    const FrameRate df { 30, true, false };
    // At 1600 samples a frame, midnight comes after 60 of the first 90 frames, and the silence
    // lasts ten frames. Encoding for sampleRate / 1.1 gives about 1455 samples a frame, so that
    // stretch plays a tenth too fast. The two silent seconds at the end outlast the one second of
    // freewheeling set below.
    const auto input = concatenate ({
        encodeLabels (df, labelsFrom ({ 23, 59, 58, 0 }, 90, df)),
        std::vector<float> (10 * 1600, 0.0f),
        encodeLabels (df, labelsFrom ({ 1, 0, 2, 10 }, 50, df)),
        encodeLabels (df, labelsFrom ({ 2, 0, 0, 0 }, 50, df), -6.0, sampleRate / 1.1),
        reversed (encodeLabels (df, labelsFrom ({ 3, 0, 0, 0 }, 50, df))),
        std::vector<float> ((size_t) (2 * sampleRate), 0.0f),
    });

    constexpr int blockSize = 256;
    PluginProjectAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    processor.setFreewheelSeconds (1.0);
    // None of these rates is the 29.97 drop-frame of the input, so each output has to convert and
    // not just pass frames on. All the settings are made before counting starts, so what they
    // allocate is left out.
    processor.setOutputRoute (OutputId::mtc, { *SyncOffset::parse ("00:00:00:02"), OutputRate::fps25 });
    processor.setOutputRoute (OutputId::artNet, { *SyncOffset::parse ("-01:00:00:00"), OutputRate::fps24 });
    processor.setOutputRoute (OutputId::osc, { *SyncOffset::parse ("00:00:00:01"), OutputRate::fps30 });
    auto osc = processor.getOscSettings();
    osc.send = true;
    processor.setOscSettings (osc);
    auto artNet = processor.getArtNetSettings();
    artNet.send = true;
    processor.setArtNetSettings (artNet);
    processor.setNtpShmUnit (2);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // Room is made up front, so that the buffer growing as events are added is not counted against
    // the processor.
    midi.ensureSize (4096);
    int messages = 0, edges = 0, oscEdges = 0;
    allocations = 0;

    for (size_t start = 0; start + blockSize <= input.size(); start += blockSize)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input.data() + start, blockSize);

        // Counting is on for processBlock alone; the copying before it and the sums after it are
        // the test's own work.
        counting = true;
        processor.processBlock (buffer, midi);
        counting = false;
        messages += midi.getNumEvents();
        edges += processor.getFrameEdges().size();
        oscEdges += processor.getOscFrameEdges().size();
    }

    // These floors show that the outputs were really sending. A processor that did nothing would
    // allocate nothing as well.
    EXPECT_GT (messages, 400);
    EXPECT_GT (edges, 100);
    EXPECT_GT (oscEdges, 100);
    EXPECT_EQ (allocations.load(), 0);
}

TEST (OutputAllocation, NoneWhileTheJamSyncLtcConverts)
{
    const FrameRate fps25 { 25 };
    // The same course as in the test above, at 25 fps: 1920 samples a frame, with midnight after
    // 50 of the first 75 frames.
    const auto input = concatenate ({
        encodeLabels (fps25, labelsFrom ({ 23, 59, 58, 0 }, 75, fps25)),
        std::vector<float> (10 * 1920, 0.0f),
        encodeLabels (fps25, labelsFrom ({ 1, 0, 2, 10 }, 50, fps25)),
        encodeLabels (fps25, labelsFrom ({ 2, 0, 0, 0 }, 50, fps25), -6.0, sampleRate / 1.1),
        reversed (encodeLabels (fps25, labelsFrom ({ 3, 0, 0, 0 }, 50, fps25))),
        std::vector<float> ((size_t) (2 * sampleRate), 0.0f),
    });

    constexpr int blockSize = 256;
    PluginProjectAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    processor.setFreewheelSeconds (1.0);
    // The LTC out runs at 30 fps against a 25 fps source, so its frames must be converted and
    // cannot be copied one to one.
    processor.setOutputRoute (OutputId::ltcOut, { *SyncOffset::parse ("-00:00:00:02"), OutputRate::fps30 });
    processor.setGenerateMode (GenerateMode::chaseSource);
    processor.setGenerating (true, 0, 0, 0, 0);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    int written = 0;
    allocations = 0;

    for (size_t start = 0; start + blockSize <= input.size(); start += blockSize)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input.data() + start, blockSize);

        counting = true;
        processor.processBlock (buffer, midi);
        counting = false;

        // LTC does not rest at zero between its swings, so the number of samples that aren't zero
        // tells how long it was written for. The check below needs more than 48000 of them.
        for (int i = 0; i < blockSize; ++i)
            written += buffer.getSample (0, i) != 0.0f ? 1 : 0;
    }

    EXPECT_GT (written, (int) sampleRate); // the chase wrote LTC for more than a second
    EXPECT_EQ (allocations.load(), 0);
}
