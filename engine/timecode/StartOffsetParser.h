#pragma once

#include <juce_core/juce_core.h>

/** Reads a typed start offset such as "2.15.12" (2 minutes, 15 seconds, 12 frames) or "10"
    (10 frames). Fields may be separated by dots or colons, the trailing fields may be given
    alone and leading zeroes may be left out.

    The four numbers hold the defaults on entry; fields the text does not give keep them.
    On return they hold the timecode, each field limited to its range (frames to 0..29 at every
    rate), and text holds its normalised form HH:MM:SS:FF. No text is rejected.
*/
void parseStartOffset (juce::String& text, int& hours, int& minutes, int& seconds, int& frames);
