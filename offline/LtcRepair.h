#pragma once

#include "engine/timecode/Timecode.h"

#include <juce_core/juce_core.h>

//==============================================================================
/** One repair the regenerator made to a damaged LTC track, as its report lists it: where in
    the file it starts and what was done there.
*/
struct LtcRepair
{
    enum class Kind
    {
        damaged, // one frame replaced
        dropout, // frames filled
        silence, // no signal beyond the freewheel time
        jump,    // kept, confirmed
        reverse  // backwards play left as silence
    };

    Kind kind;
    juce::int64 sample = 0;    // where in the file it starts
    Timecode first, last;      // the frames written (dropout, damaged), or the reverse frames read
    int frames = 0;            // frames written, or reverse frames left out
    Timecode expected;         // jump: what counting on would have given
    Timecode to;               // jump: where it went
    juce::int64 endSample = 0; // silence, reverse: one past its last sample

    static const char* kindName (Kind) noexcept;

    /** One line, e.g. "00:00:12.480  dropout 00:01:02:03–00:01:02:12 filled (10 frames)". */
    juce::String describe (double sampleRate) const;
    juce::var toVar (double sampleRate) const;
};
