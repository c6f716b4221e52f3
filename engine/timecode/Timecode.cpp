/*
 * Formats the four fields as they stand, without range checks.
 */
#include "Timecode.h"

juce::String Timecode::toString() const
{
    return juce::String::formatted ("%02d:%02d:%02d:%02d", hours, minutes, seconds, frames);
}
