#pragma once

#include <juce_core/juce_core.h>

#include <vector>

//==============================================================================
/** The MIDI Time Code messages of a Standard MIDI File, each at its time in seconds from the
    file's start: quarter-frames (bare F1 xx, or in escape events F7 02 F1 xx as the tool's own
    exports and most sequencers store them) and System Exclusive messages, from every track
    of a format 0, 1 or 2 file, with the file's tempo map applied to a quarter-note division
    or the frames and ticks of an SMPTE division.

    It reads the file itself: juce::MidiFile takes an escape event for a one-byte message and
    its length byte for a time step, which would move every quarter-frame after it.
*/
struct MidiFileTimeCode
{
    struct Message
    {
        double seconds = 0.0;
        juce::uint8 bytes[16] = {};
        int size = 0;
    };

    std::vector<Message> messages; // in time order

    /** Reads `data`; returns an empty string, or one line saying why it is no MIDI file. */
    juce::String read (const void* data, size_t size);

    /** Loads and reads `file`; an empty string, or one line that starts with its path and
        says why it cannot be read.
    */
    juce::String readFile (const juce::File& file);

    /** The end of the line that says a file holds no MIDI Time Code, after its path. */
    static juce::String noTimecodeError();
};
