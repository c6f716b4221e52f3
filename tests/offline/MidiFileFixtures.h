#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <utility>
#include <vector>

/** Standard MIDI Files built byte by byte for the tests of reading them. */
namespace MidiFileFixtures
{
using Bytes = std::vector<juce::uint8>;

inline void putVariableLength (Bytes& out, juce::uint32 value)
{
    Bytes groups { (juce::uint8) (value & 0x7f) };

    while ((value >>= 7) != 0)
        groups.insert (groups.begin(), (juce::uint8) (0x80 | (value & 0x7f)));

    out.insert (out.end(), groups.begin(), groups.end());
}

inline void putBigEndian (Bytes& out, juce::uint32 value, int numBytes)
{
    for (int i = numBytes - 1; i >= 0; --i)
        out.push_back ((juce::uint8) (value >> (8 * i)));
}

/** A track chunk around `body`, the events as stored, taken as it stands. */
inline Bytes rawTrack (const Bytes& body)
{
    Bytes chunk { 'M', 'T', 'r', 'k' };
    putBigEndian (chunk, (juce::uint32) body.size(), 4);
    chunk.insert (chunk.end(), body.begin(), body.end());
    return chunk;
}

/** A track from (delta ticks, bytes as stored after the delta) pairs, with its end added. */
inline Bytes track (const std::vector<std::pair<juce::uint32, Bytes>>& events)
{
    Bytes body;

    for (const auto& [delta, bytes] : events)
    {
        putVariableLength (body, delta);
        body.insert (body.end(), bytes.begin(), bytes.end());
    }

    body.insert (body.end(), { 0x00, 0xff, 0x2f, 0x00 });
    return rawTrack (body);
}

inline Bytes midiFile (int format, juce::uint16 division, std::initializer_list<Bytes> tracks)
{
    Bytes file { 'M', 'T', 'h', 'd', 0, 0, 0, 6 };
    putBigEndian (file, (juce::uint32) format, 2);
    putBigEndian (file, (juce::uint32) tracks.size(), 2);
    putBigEndian (file, division, 2);

    for (const auto& t : tracks)
        file.insert (file.end(), t.begin(), t.end());

    return file;
}
//==============================================================================
/** A file no recording makes, and the words that refusing it has to contain. */
struct RefusedFile
{
    const char* what;
    Bytes file;
    const char* error;
};

inline const Bytes fullFrameEvent { 0xf0, 0x09, 0x7f, 0x7f, 0x01, 0x01, 0x21, 0x00, 0x00, 0x00, 0xf7 };
inline const Bytes slowestTempo { 0xff, 0x51, 0x03, 0xff, 0xff, 0xff };
constexpr juce::uint32 longestDelta = 0x0fffffff; // the most four bytes hold

/** `count` of the longest delta times, each followed by a quarter-frame. */
inline Bytes longDeltas (int count, juce::uint16 division)
{
    std::vector<std::pair<juce::uint32, Bytes>> events;

    for (int i = 0; i < count; ++i)
        events.push_back ({ longestDelta, { 0xf7, 0x02, 0xf1, (juce::uint8) (i % 8 << 4) } });

    return midiFile (0, division, { track (events) });
}

/** Files whose timing runs past two days, or past what the format can hold. */
inline std::vector<RefusedFile> filesOfAbsurdTiming()
{
    const auto pastTwoDays = "timeline runs past 48 hours";
    const auto overlong = "variable-length number longer than the four bytes";
    Bytes fiveByteDelta;
    putVariableLength (fiveByteDelta, longestDelta + 1);

    Bytes overlongLength { 0x00, 0xf0 };
    putVariableLength (overlongLength, 0x10000000);

    return {
        // 48 bytes: one tick a quarter note at the slowest tempo, 2^28 ticks to a full frame.
        { "the slowest tempo and the longest delta", midiFile (0, 1, { track ({ { 0, slowestTempo }, { longestDelta, fullFrameEvent } }) }), pastTwoDays },
        { "31 of the longest deltas at one tick a sample", longDeltas (31, 24000), pastTwoDays },
        { "an SMPTE division of 24 frames and one tick", midiFile (0, 0xe801, { track ({ { longestDelta, fullFrameEvent } }) }), pastTwoDays },
        { "the slowest tempo from a second track",
          midiFile (1, 96, { track ({ { 0, slowestTempo } }), track ({ { 0, fullFrameEvent }, { 0x00ffffff, fullFrameEvent } }) }), pastTwoDays },
        { "a last event past two days, after the timecode",
          midiFile (0, 96, { track ({ { 0, fullFrameEvent }, { longestDelta, { 0xff, 0x01, 0x00 } } }) }), pastTwoDays },
        { "a delta time of five bytes", midiFile (0, 96, { rawTrack ([&] { auto b = fiveByteDelta; b.insert (b.end(), fullFrameEvent.begin(), fullFrameEvent.end()); return b; }()) }), overlong },
        { "a System Exclusive length of five bytes", midiFile (0, 96, { rawTrack (overlongLength) }), overlong },
    };
}
} // namespace MidiFileFixtures
