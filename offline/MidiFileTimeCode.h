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

    /** The longest timeline read, in seconds: two days, longer than any recording, so that a
        file of absurd delta times or tempi is refused before anything runs over it.
    */
    static constexpr double longestSeconds = 48.0 * 3600.0;

    /** Reads `data`; returns an empty string, or one line saying why it is no MIDI file (or
        one that cannot be timed: a variable-length number longer than four bytes, or a
        timeline past `longestSeconds`). Every message's time is then within `longestSeconds`.
    */
    juce::String read (const void* data, size_t size);

    /** Loads and reads `file`; an empty string, or one line that starts with its path and
        says why it cannot be read.
    */
    juce::String readFile (const juce::File& file);

    /** A message's time as a sample count at `sampleRate`, held within `longestSeconds` for
        messages not read from a file, so that no count can overflow.
    */
    static juce::int64 sampleOf (const Message&, double sampleRate) noexcept;

    /** The end of the line that says a file holds no MIDI Time Code, after its path. */
    static juce::String noTimecodeError();
};
