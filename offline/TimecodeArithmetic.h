#pragma once

#include "engine/Timecode.h"

#include <optional>

//==============================================================================
/** A frame rate as a count of frames in a timecode second, with or without drop-frame
    numbering. Drop-frame numbering only exists at 30: it leaves out frames 0 and 1 at the
    start of every minute except minutes 0, 10, 20, 30, 40 and 50.
*/
struct TimecodeRate
{
    int framesPerSecond = 0;
    bool dropFrame = false;

    bool isKnown() const noexcept { return framesPerSecond > 0; }
    bool usesDropFrame() const noexcept { return dropFrame && framesPerSecond == 30; }

    /** Real frames per second: 29.97... for drop-frame, the nominal count otherwise. */
    double realFramesPerSecond() const noexcept;

    /** "24", "25", "30" or "30df". */
    juce::String toString() const;

    bool operator== (const TimecodeRate& other) const noexcept
    {
        return framesPerSecond == other.framesPerSecond && dropFrame == other.dropFrame;
    }
};

namespace TimecodeArithmetic
{
    /** True when every field is within its range at this rate, including the labels that
        drop-frame numbering leaves out.
    */
    bool isValid (const Timecode&, const TimecodeRate&) noexcept;

    /** The timecode that follows, wrapping from the last frame of the day to 00:00:00:00. */
    Timecode next (const Timecode&, const TimecodeRate&) noexcept;

    /** The timecode that comes before, wrapping from 00:00:00:00 to the last frame of the day. */
    Timecode previous (const Timecode&, const TimecodeRate&) noexcept;

    /** Frames from 00:00:00:00 to this label. Fields out of range are counted as they stand, so
        a drop-frame label that does not exist (such as 00:01:00:00) still gives a number.
    */
    juce::int64 toFrameCount (const Timecode&, const TimecodeRate&) noexcept;

    /** The label of a frame count, modulo one day. */
    Timecode fromFrameCount (juce::int64 frames, const TimecodeRate&) noexcept;

    /** Frames in one day of timecode. */
    juce::int64 framesPerDay (const TimecodeRate&) noexcept;

    /** Moves a valid timecode by `frames` (negative: backwards), wrapping at midnight. */
    Timecode offset (const Timecode&, juce::int64 frames, const TimecodeRate&) noexcept;

    /** Reads "HH:MM:SS:FF" or its trailing fields alone ("SS:FF", "FF"), with colons or dots.
        Minutes and seconds must be below 60 and frames below the rate; hours are not limited.
        Returns nothing for any other text.
    */
    std::optional<Timecode> parseStrict (const juce::String& text, const TimecodeRate&);
}
