//==============================================================================
// Counts heap allocations while the processor chases a source and writes LTC: a stripe with a
// dropout, a splice, a change of speed and a stretch played backwards. This executable
// replaces the process's allocator entry points with counting ones, which is why it is a
// program of its own.

#include <gtest/gtest.h>

#include "support/AllocationCounter.h"
#include "support/LtcTestSignals.h"

#include <atomic>

using namespace LtcTestSignals;

namespace
{
using AllocationCounter::allocations;
using AllocationCounter::counting;
const bool hookInstalled = AllocationCounter::install();
} // namespace

TEST (LtcChaserAllocation, CountingSeesAnAllocation)
{
    ASSERT_TRUE (hookInstalled);
    EXPECT_GE (AllocationCounter::countAnAllocationMadeOnPurpose(), 1);
}

TEST (LtcChaserAllocation, NoneWhileChasing)
{
    const FrameRate fps25 { 25, false, false };
    const auto input = concatenate ({
        encodeLabels (fps25, labelsFrom ({ 1, 0, 0, 0 }, 50, fps25)),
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
    processor.setTimecodeSource (TimecodeSource::ltcInput);
    processor.setGenerateMode (GenerateMode::chaseSource);
    processor.setChaseLead (300);
    processor.setGenerating (true, 0, 0, 0, 0);
    ASSERT_TRUE (processor.generating.load());

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    int blocksWithLtc = 0;
    allocations = 0;

    for (size_t start = 0; start + blockSize <= input.size(); start += blockSize)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input.data() + start, blockSize);

        counting = true;
        processor.processBlock (buffer, midi);
        counting = false;

        if (buffer.getMagnitude (0, 0, blockSize) > 0.0f)
            ++blocksWithLtc;

        // What the audio thread lets go of is freed between blocks, as the message thread does.
        processor.releaseRetiredResources();
    }

    EXPECT_EQ (allocations.load(), 0);
    EXPECT_GT (blocksWithLtc, (int) (input.size() / blockSize) / 2);
}
