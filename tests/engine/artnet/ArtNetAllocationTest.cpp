//==============================================================================
// Counts heap allocations while Art-Net TimeCode goes out and comes in: on the thread that
// plays the audio thread (push() and drain()) and on every other thread (the sending and the
// reading thread). This executable replaces the process's allocator entry points with
// counting ones, which is why it is a program of its own.

#include <gtest/gtest.h>

#include "support/AllocationHooks.h"

#include "engine/artnet/ArtNetSender.h"
#include "support/ArtNetLoopback.h"

#include <atomic>

namespace
{
thread_local bool onAudioThread = false; // allocations here count as the audio thread's
thread_local bool onTestThread = false;  // the test's own work, such as sending packets
std::atomic<bool> counting { false };
std::atomic<int> audioThreadAllocations { 0 }, otherThreadAllocations { 0 };

void noteAllocation() noexcept
{
    if (! counting.load (std::memory_order_relaxed))
        return;

    if (onAudioThread)
        audioThreadAllocations.fetch_add (1, std::memory_order_relaxed);
    else if (! onTestThread)
        otherThreadAllocations.fetch_add (1, std::memory_order_relaxed);
}

/** Runs `f` as the audio thread would. */
template <typename F>
void asAudioThread (F&& f)
{
    onAudioThread = true;
    f();
    onAudioThread = false;
}
} // namespace

namespace
{
const bool hookInstalled = AllocationHooks::observe (noteAllocation);
} // namespace

using namespace ArtNetLoopback;
using Clock = ArtNetSender::Clock;

TEST (ArtNetAllocation, CountingSeesAnAllocation)
{
    ASSERT_TRUE (hookInstalled);
    counting = true;
    audioThreadAllocations = 0;
    asAudioThread ([] { juce::String ("something long enough to need the heap, whatever the library").hashCode(); });
    counting = false;
    EXPECT_GE (audioThreadAllocations.load(), 1);
}

TEST (ArtNetAllocation, NoneOnTheAudioThreadNorOnTheSendingAndReadingThreads)
{
    onTestThread = true;

    ArtNetReceiver receiver (64);
    receiver.setStreamId (ArtNetReceiver::anyStream);
    ASSERT_TRUE (receiver.start (loopback, 0));

    ArtNetSender sender (64);
    sender.setDestination ({ 0x7f000001u, receiver.getBoundPort() });
    ASSERT_TRUE (sender.start());

    RawSender rival;
    const auto frames = runOfFrames ({ 1, 0, 0, 0 }, 1, 60);
    int drained = 0;

    // The first packet each way finds what is made lazily: the socket's cached address.
    asAudioThread ([&] { sender.push (Clock::now(), frames[0], 1); });
    ASSERT_TRUE (waitFor ([&] { return receiver.getNumRead() >= 1; }));
    asAudioThread ([&] { receiver.drain ([&] (const ArtNetReceiver::Arrival&) { ++drained; }); });

    audioThreadAllocations = 0;
    otherThreadAllocations = 0;
    counting = true;

    for (size_t i = 1; i < frames.size(); ++i)
    {
        asAudioThread ([&] {
            sender.push (Clock::now() - std::chrono::seconds (1), frames[i], 1); // replaced if seen late
            sender.push (Clock::now(), { 0, 0, 0, 99 }, 1);                      // refused
            sender.push (Clock::now(), frames[i], 1);
        });

        rival.send (receiver.getBoundPort(), ArtNetTimecode::build (frames[i], 9, 0)); // dropped as bad
        ASSERT_TRUE (waitFor ([&] { return sender.getNumSent() + sender.getNumDroppedLate() >= 2 * (juce::int64) i + 1; }));
        ASSERT_TRUE (waitFor ([&] { return receiver.getNumRead() >= sender.getNumSent() + (juce::int64) i; }));
        asAudioThread ([&] { receiver.drain ([&] (const ArtNetReceiver::Arrival&) { ++drained; }); });
    }

    counting = false;
    sender.stop();
    receiver.stop();
    onTestThread = false;

    EXPECT_EQ (drained, (int) sender.getNumSent());
    EXPECT_GT (drained, 1);
    EXPECT_EQ (sender.getNumSent() + sender.getNumDroppedLate(), 2 * (juce::int64) frames.size() - 1);
    EXPECT_EQ (sender.getNumRejected(), (juce::int64) frames.size() - 1);
    EXPECT_EQ (audioThreadAllocations.load(), 0);
    EXPECT_EQ (otherThreadAllocations.load(), 0);
}
