#pragma once

#include "MtcDecoder.h"
#include "engine/system/SpscQueue.h"

#include <atomic>

//==============================================================================
/** Decodes MIDI Time Code on the thread where it arrives and hands the frame edges it places
    to the audio thread.

    Each input path (a MIDI device, a JACK port) has its own receiver: one producer thread
    calls handle() with every message as it arrives and the time it arrived, in whatever unit
    that path keeps time (nanoseconds of the steady clock, JACK frames), the same unit for
    every message; the audio thread drains the frames and places them in its own stream.
    Neither side allocates, locks or waits.

    The longest gap between two pieces that still follow on is set in the same unit; a
    stream that stops for longer starts a new cycle, so a cycle is never assembled from
    pieces either side of a stop.
*/
class MtcReceiver
{
public:
    /** A frame edge placed by the decoder: `time` in the producer's unit. */
    struct Arrival
    {
        Timecode timecode;
        int rateCode = 0;
        bool backwards = false;
        bool fullFrame = false;
        juce::int64 time = 0;
    };

    explicit MtcReceiver (int capacity = 256);

    /** Producer side; before the first message or between streams. */
    void setLongestPieceGap (juce::int64 gap) noexcept { decoder.setLongestPieceGap (gap); }

    /** Producer side: one whole message that arrived at `time`. */
    void handle (const juce::uint8* data, int size, juce::int64 time) noexcept;

    /** Producer side: forgets the cycle under way, e.g. when the input changes. */
    void resetDecoder() noexcept { decoder.reset(); }

    /** Consumer: hands every queued frame, oldest first, to `f (const Arrival&)`. */
    template <typename Function>
    void drain (Function&& f) noexcept
    {
        Arrival a;
        while (queue.pop (a))
            f (static_cast<const Arrival&> (a));
    }

    //==============================================================================
    /** Counters for diagnostics and tests; any thread. Each only grows. */
    juce::int64 getNumMessages() const noexcept { return numMessages.load (std::memory_order_relaxed); }
    juce::int64 getNumFrames() const noexcept { return numFrames.load (std::memory_order_relaxed); }
    juce::int64 getNumOverflowed() const noexcept { return numOverflowed.load (std::memory_order_relaxed); }
    juce::int64 getNumRejected() const noexcept { return numRejected.load (std::memory_order_relaxed); }

private:
    MtcDecoder decoder; // the producer's alone
    SpscQueue<Arrival> queue;
    std::atomic<juce::int64> numMessages { 0 }, numFrames { 0 }, numOverflowed { 0 }, numRejected { 0 };

    JUCE_DECLARE_NON_COPYABLE (MtcReceiver)
};
