//==============================================================================
// Counts heap allocations on the audio thread's side while the processor follows two sources
// and fails over between them. This executable replaces the process's allocator entry points
// with counting ones, which is why it is a program of its own.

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

TEST (SourceFailoverAllocation, CountingSeesAnAllocation)
{
    ASSERT_TRUE (hookInstalled);
    EXPECT_GE (AllocationCounter::countAnAllocationMadeOnPurpose(), 1);
}

TEST (SourceFailoverAllocation, NoneWhileSourcesComeGoAndChange)
{
    const FrameRate rate { 25, false, false };
    const auto period = sampleRate / 25.0;
    const auto labels = labelsFrom ({ 1, 0, 0, 0 }, 10 * 25, rate);
    auto ltc = encodeLabels (rate, labels);

    // LTC gone from 2 s to 6 s; MIDI Time Code throughout, Art-Net from 4 s, ten seconds on.
    std::fill (ltc.begin() + (long) (2 * sampleRate), ltc.begin() + (long) (6 * sampleRate), 0.0f);
    const auto elsewhere = labelsFrom ({ 2, 0, 10, 0 }, 10 * 25, rate);

    PluginProjectAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, 256);
    processor.prepareToPlay (sampleRate, 256);
    TimecodeSourceList list;
    list.add (TimecodeSource::ltcInput);
    list.add (TimecodeSource::mtcInput);
    list.add (TimecodeSource::artNetInput);
    processor.setTimecodeSources (list);
    processor.setFailbackSeconds (1.0);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    int next = 0, blocks = 0;
    allocations = 0;

    for (int start = 0; start + 256 <= (int) ltc.size(); start += 256, ++blocks)
    {
        buffer.clear();
        buffer.copyFrom (0, 0, ltc.data() + start, 256);

        // The message thread would change the list; the audio thread only takes it in.
        if (blocks == 1400)
        {
            TimecodeSourceList two;
            two.add (TimecodeSource::mtcInput);
            two.add (TimecodeSource::ltcInput);
            processor.setTimecodeSources (two);
        }

        counting = true;

        for (; next < (int) labels.size() && next * period < start + 256; ++next)
        {
            const auto at = (juce::int64) std::llround (next * period) - start;
            processor.takeExternalFrame (TimecodeSource::mtcInput, labels[(size_t) next], MtcRateCode::fps25, at);

            if (next * period >= 4 * sampleRate)
                processor.takeExternalFrame (TimecodeSource::artNetInput, elsewhere[(size_t) next], MtcRateCode::fps25, at);
        }

        processor.processBlock (buffer, midi);
        counting = false;
    }

    EXPECT_EQ (allocations.load(), 0);

    // It did follow each of them.
    EXPECT_GE (processor.getSourceInput (TimecodeSource::ltcInput).timesFollowed.load(), 1);
    EXPECT_GE (processor.getSourceInput (TimecodeSource::mtcInput).timesFollowed.load(), 1);
    // Art-Net's frames count from 4 s until the list leaves it out, at block 1400 (7.5 s).
    EXPECT_GT (processor.getSourceInput (TimecodeSource::artNetInput).framesTaken.load(), 80);
}
