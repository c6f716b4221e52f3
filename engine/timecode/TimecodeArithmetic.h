#pragma once

#include "Timecode.h"

#include <optional>

//==============================================================================
/** Counting with timecode labels at a known rate, drop-frame numbering included. */
namespace TimecodeArithmetic
{
/** True when every field is within its range at this rate, including the labels that
        drop-frame numbering leaves out.
    */
bool isValid (const Timecode&, const FrameRate&) noexcept;

/** The timecode that follows, wrapping from the last frame of the day to 00:00:00:00. */
Timecode next (const Timecode&, const FrameRate&) noexcept;

/** The timecode that comes before, wrapping from 00:00:00:00 to the last frame of the day. */
Timecode previous (const Timecode&, const FrameRate&) noexcept;

/** Frames from 00:00:00:00 to this label. Fields out of range are counted as they stand, so
        a drop-frame label that does not exist (such as 00:01:00:00) still gives a number.
    */
juce::int64 toFrameCount (const Timecode&, const FrameRate&) noexcept;

/** The label itself where the rate has it; a drop-frame label that the numbering skips
        (frames 0 and 1 of most minutes) gives the first label after it, 00:01:00;02 for
        00:01:00;00, so that counting a typed label never goes backwards.
    */
Timecode existingLabelFrom (const Timecode&, const FrameRate&) noexcept;

/** The label of a frame count, modulo one day. */
Timecode fromFrameCount (juce::int64 frames, const FrameRate&) noexcept;

/** Frames in one day of timecode. */
juce::int64 framesPerDay (const FrameRate&) noexcept;

/** Moves a valid timecode by `frames` (negative: backwards), wrapping at midnight. */
Timecode offset (const Timecode&, juce::int64 frames, const FrameRate&) noexcept;

/** Reads "HH:MM:SS:FF" or its trailing fields alone ("SS:FF", "FF"), with colons or dots.
        Minutes and seconds must be below 60 and frames below the rate; hours are not limited.
        Returns nothing for any other text.
    */
std::optional<Timecode> parseStrict (const juce::String& text, const FrameRate&);
}
