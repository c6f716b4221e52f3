//==============================================================================
// Counts heap allocations on the thread that plays the audio thread while the live analysis
// is watched: the measuring thread allocates as it likes, the audio thread must not. This
// executable replaces the process's allocator entry points with counting ones, which is why
// it is a program of its own.

#include <gtest/gtest.h>

#include "support/AllocationHooks.h"
#include "support/LtcTestSignals.h"

#include <atomic>
#include <thread>

using namespace LtcTestSignals;

namespace
{
thread_local bool onAudioThread = false;
std::atomic<bool> counting { false };
std::atomic<int> audioThreadAllocations { 0 }, otherThreadAllocations { 0 };

void noteAllocation() noexcept
{
    if (! counting.load (std::memory_order_relaxed))
        return;

    if (onAudioThread)
        audioThreadAllocations.fetch_add (1, std::memory_order_relaxed);
    else
        otherThreadAllocations.fetch_add (1, std::memory_order_relaxed);
}

const bool hookInstalled = AllocationHooks::observe (noteAllocation);
} // namespace

TEST (AnalysisTapAllocation, CountingSeesAnAllocation)
{
    ASSERT_TRUE (hookInstalled);
    audioThreadAllocations = 0;
    counting = true;
    onAudioThread = true;
    juce::String ("something long enough to need the heap, whatever the library").hashCode();
    onAudioThread = false;
    counting = false;
    EXPECT_GE (audioThreadAllocations.load(), 1);
}

TEST (AnalysisTapAllocation, NoneOnTheAudioThreadWhileTheAnalysisIsWatched)
{
    const FrameRate fps25 { 25, false, false };
    const auto input = concatenate ({
        encodeLabels (fps25, labelsFrom ({ 1, 0, 0, 0 }, 75, fps25)),
        std::vector<float> (10 * 1920, 0.0f),
        encodeLabels (fps25, labelsFrom ({ 1, 0, 5, 0 }, 75, fps25), -20.0),
    });

    constexpr int blockSize = 256;
    PluginProjectAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    auto& tap = processor.getAnalysisTap();
    tap.startWatching();

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    audioThreadAllocations = 0;
    otherThreadAllocations = 0;
    counting = true;

    for (size_t start = 0; start + blockSize <= input.size(); start += blockSize)
    {
        buffer.copyFrom (0, 0, input.data() + start, blockSize);
        buffer.clear (1, 0, blockSize);

        onAudioThread = true;
        processor.processBlock (buffer, midi);
        onAudioThread = false;

        // About real time, so that the measuring thread works (and allocates) beside it.
        if (start % (blockSize * 16) == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    for (int i = 0; i < 500 && (tap.getBacklog() > 0 || tap.getSnapshot().figures.framesRead == 0); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    counting = false;
    const auto live = tap.getSnapshot();
    tap.stopWatching();

    EXPECT_EQ (audioThreadAllocations.load(), 0);

    // The count was live while the measuring ran, and the samples reached it.
    EXPECT_GT (otherThreadAllocations.load(), 0);
    EXPECT_GT (live.figures.framesRead, 0);
    EXPECT_EQ (live.droppedSamples, 0);
}
