#pragma once

#include "FrameRate.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

//==============================================================================
/** A timecode as four plain numbers. Decoded values are the frame's BCD digits as they arrive,
    so they can exceed the usual ranges when a signal is damaged.
*/
struct Timecode
{
    int32_t hours = 0;
    int32_t minutes = 0;
    int32_t seconds = 0;
    int32_t frames = 0;

    /** "HH:MM:SS:FF", two digits at least per field. */
    juce::String toString() const;

    bool operator== (const Timecode& other) const noexcept
    {
        return hours == other.hours && minutes == other.minutes
            && seconds == other.seconds && frames == other.frames;
    }

    bool operator!= (const Timecode& other) const noexcept { return ! operator== (other); }
};

//==============================================================================
/** A timecode shared between the audio thread (writer) and the display (reader). Each field is
    atomic on its own, so a reader may combine fields of two consecutive frames; that is fine
    for a display refreshed thirty times a second.
*/
struct AtomicTimecode
{
    std::atomic<int32_t> hours { 0 };
    std::atomic<int32_t> minutes { 0 };
    std::atomic<int32_t> seconds { 0 };
    std::atomic<int32_t> frames { 0 };

    Timecode load() const noexcept
    {
        return { hours.load (std::memory_order_relaxed), minutes.load (std::memory_order_relaxed),
                 seconds.load (std::memory_order_relaxed), frames.load (std::memory_order_relaxed) };
    }

    void store (const Timecode& t) noexcept
    {
        hours.store (t.hours, std::memory_order_relaxed);
        minutes.store (t.minutes, std::memory_order_relaxed);
        seconds.store (t.seconds, std::memory_order_relaxed);
        frames.store (t.frames, std::memory_order_relaxed);
    }
};
