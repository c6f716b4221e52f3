#include "FrameContinuity.h"

#include <algorithm>
#include <cmath>
#include <limits>

Timecode timecodeFromLtcFrame (const LTCFrame& frame) noexcept
{
    auto copy = frame;
    SMPTETimecode time {};
    ltc_frame_to_time (&time, &copy, 0);
    return { time.hours, time.mins, time.secs, time.frame };
}

bool hasPossibleDigits (const LTCFrame& frame) noexcept
{
    auto number = [] (unsigned int tens, unsigned int units, unsigned int limit) {
        return units <= 9 && tens * 10 + units < limit;
    };

    return number (frame.frame_tens, frame.frame_units, 30)
        && number (frame.secs_tens, frame.secs_units, 60)
        && number (frame.mins_tens, frame.mins_units, 60)
        && number (frame.hours_tens, frame.hours_units, 24);
}

//==============================================================================
namespace
{
juce::int64 secondsSinceMidnight (const Timecode& t) noexcept
{
    return ((juce::int64) t.hours * 60 + t.minutes) * 60 + t.seconds;
}

/** Whether `to` lies at most `longestStep` frames before or after `from`; the same frame again
    is what a tape shows as it turns round. The frame rate need not be known: the step is
    counted at whichever of 24, 25 and 30 frames per second makes it shortest.
*/
bool followsOn (const Timecode& from, const Timecode& to, const FrameRate& rate,
                juce::int64 longestStep = FrameContinuity::longestStep) noexcept
{
    if (rate.isKnown())
    {
        const auto day = TimecodeArithmetic::framesPerDay (rate);
        auto step = (TimecodeArithmetic::toFrameCount (to, rate) - TimecodeArithmetic::toFrameCount (from, rate)) % day;

        if (step > day / 2)
            step -= day;
        else if (step < -day / 2)
            step += day;

        return std::abs (step) <= longestStep;
    }

    constexpr juce::int64 secondsPerDay = 24 * 3600;
    auto seconds = secondsSinceMidnight (to) - secondsSinceMidnight (from);

    // Timecode runs on past midnight from 23:59:59 to 00:00:00, and back the other way.
    if (seconds > secondsPerDay / 2)
        seconds -= secondsPerDay;
    else if (seconds < -secondsPerDay / 2)
        seconds += secondsPerDay;

    if (std::abs (seconds) > 1)
        return false;

    // A drop-frame minute other than every tenth starts at frame 2, as if the second before it
    // had 28 frames.
    const auto& later = seconds >= 0 ? to : from;
    const bool dropFrameMinute = seconds != 0 && later.seconds == 0 && later.minutes % 10 != 0;

    juce::int64 shortest = std::numeric_limits<juce::int64>::max();

    for (const int fps : { 24, 25, 30, dropFrameMinute ? 28 : 30 })
        shortest = std::min (shortest, std::abs (seconds * fps + to.frames - from.frames));

    return shortest <= longestStep;
}
} // namespace

bool FrameContinuity::take (const Timecode& t, int periodsElapsed, const FrameRate& knownRate) noexcept
{
    if (anyTaken && ! followsOn (lastTaken, t, knownRate, longestStep + juce::jmax (0, periodsElapsed - 1)))
    {
        heldRun = heldRun > 0 && followsOn (lastHeld, t, knownRate) ? heldRun + 1 : 1;
        lastHeld = t;

        if (heldRun < framesToConfirm)
            return false;
    }

    heldRun = 0;
    lastTaken = t;
    anyTaken = true;
    return true;
}
