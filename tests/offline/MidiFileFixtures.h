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
    Bytes chunk { 'M', 'T', 'r', 'k' };
    putBigEndian (chunk, (juce::uint32) body.size(), 4);
    chunk.insert (chunk.end(), body.begin(), body.end());
    return chunk;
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
} // namespace MidiFileFixtures
