#pragma once

#include "OfflineProcessorRun.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

//==============================================================================
/** How sample times become MIDI file ticks: a quarter-note resolution and a tempo chosen so
    that one tick is one sample wherever the sample rate allows it (44100 Hz: 22050 ticks per
    quarter at 120 bpm; 96000 Hz: 24000 at 240 bpm). Other rates get 48000 ticks per second
    and times rounded to the nearest tick.
*/
struct MidiFileTiming
{
    int ticksPerQuarterNote = 24000;
    int microsecondsPerQuarterNote = 500000;

    static MidiFileTiming forSampleRate (double sampleRate) noexcept;

    double ticksPerSecond() const noexcept;
    bool isSampleAccurate (double sampleRate) const noexcept;
    double ticksForSample (juce::int64 sample, double sampleRate) const noexcept;
};

//==============================================================================
/** Collects the MIDI Time Code that the processor puts out, block by block, at the sample
    time each message fell due, and writes it as a Standard MIDI File: format 0, one track, a
    tempo event and (when known) an SMPTE offset event first. Full-frame messages are System
    Exclusive events (F0 length data); a quarter-frame message is a system common message,
    which a MIDI file can carry only inside an escape event (F7 02 F1 xx), so every reader
    keeps its place in the track. A silence longer than a delta time holds (2^28 - 1 ticks)
    is bridged by empty text events (FF 01 00), which carry no MIDI.
*/
class MtcFileExport
{
public:
    explicit MtcFileExport (double sampleRate);

    void addBlock (const OfflineProcessorRun::Block&);

    int getNumQuarterFrames() const noexcept { return numQuarterFrames; }
    int getNumFullFrames() const noexcept { return numFullFrames; }
    const MidiFileTiming& getTiming() const noexcept { return timing; }

    /** The timecode at the file's first tick (the recording's first sample), written as an
        SMPTE offset event: hours, minutes, seconds, frames and hundredths of a frame, with the
        MIDI Time Code rate code in the hours byte.
    */
    void setStartTimecode (const Timecode&, int hundredths, int mtcRateCode);

    /** False when the stream fails, or when the run is longer than MidiFileTimeCode reads
        (MidiFileTimeCode::longestSeconds).
    */
    bool writeTo (juce::OutputStream&) const;

    /** "sample  F1 2A": the message's absolute sample time and its bytes in hexadecimal. */
    static juce::String formatHexLine (juce::int64 sample, const juce::uint8* data, int numBytes);

private:
    double sampleRate;
    MidiFileTiming timing;
    struct Event
    {
        juce::int64 tick;
        juce::uint8 bytes[17]; // as stored in the file, after the delta time
        int numBytes;
    };

    std::vector<Event> events;
    std::optional<Event> startOffset;
    int numQuarterFrames = 0;
    int numFullFrames = 0;
};
