/*
 * Runs every incoming message through the decoder and queues the frame edges it yields, counting
 * as it goes for readers on other threads.
 */
#include "MtcReceiver.h"

MtcReceiver::MtcReceiver (int capacity)
    : queue (capacity)
{
}

void MtcReceiver::handle (const juce::uint8* data, int size, juce::int64 time) noexcept
{
    numMessages.fetch_add (1, std::memory_order_relaxed);
    const auto result = decoder.handle (data, size, time);

    // The decoder is the producer thread's alone, so its two totals are copied into an atomic that
    // other threads may read.
    numRejected.store ((juce::int64) decoder.getPiecesOutOfSequence() + (juce::int64) decoder.getInvalidTimes(),
                       std::memory_order_relaxed);

    for (int i = 0; i < result.numFrames; ++i)
    {
        const auto& f = result.frames[i];

        if (! queue.push ({ f.timecode, f.rateCode, f.backwards, f.fullFrame, f.startSample }))
        {
            numOverflowed.fetch_add (1, std::memory_order_relaxed);
            continue;
        }

        numFrames.fetch_add (1, std::memory_order_relaxed);
    }
}
