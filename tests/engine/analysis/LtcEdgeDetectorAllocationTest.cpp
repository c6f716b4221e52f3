//==============================================================================
// Counts heap allocations while edges are found, as they will be on the audio thread. This
// executable replaces the process's allocator entry points with counting ones, which is why
// it is a program of its own.

#include <gtest/gtest.h>

#include "support/AllocationCounter.h"
#include "support/LtcImpairedSignal.h"

#include "engine/analysis/LtcEdgeDetector.h"

#include <atomic>

namespace
{
using AllocationCounter::allocations;
using AllocationCounter::counting;
const bool hookInstalled = AllocationCounter::install();
} // namespace

TEST (LtcEdgeDetectorAllocation, CountingSeesAnAllocation)
{
    ASSERT_TRUE (hookInstalled);
    EXPECT_GE (AllocationCounter::countAnAllocationMadeOnPurpose(), 1);
}

TEST (LtcEdgeDetectorAllocation, NoneWhileFindingEdges)
{
    // Every path: signal, a dropout (silence resets the levels), broken cells, a DC offset.
    ImpairedLtc signal;
    signal.numFrames = 100;
    signal.dc = 0.05;
    signal.jitterUs = 5.0;
    signal.brokenFrames = { 30 };
    signal.dropoutFrame = 60;
    signal.dropoutFrames = 3.0;
    const auto samples = signal.render().samples;
    LtcEdgeDetector detector (signal.sampleRate);
    int edges = 0;

    allocations = 0;
    counting = true;

    for (size_t i = 0; i < samples.size(); i += 128)
        detector.process (samples.data() + i, (int) std::min<size_t> (128, samples.size() - i), [&] (const LtcEdge&) { ++edges; });

    detector.reset();
    counting = false;

    EXPECT_GT (edges, 100 * 80);
    EXPECT_EQ (allocations.load(), 0);
}
