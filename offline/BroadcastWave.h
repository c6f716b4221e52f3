#pragma once

#include <juce_core/juce_core.h>

#include <optional>

//==============================================================================
/** The Broadcast WAV time stamp: the `bext` chunk's TimeReference, the file's first sample
    counted in samples since midnight. Field recorders and editors place a file by it.

    Files are handled chunk by chunk as RIFF lays them out, so a stamp changes the eight bytes
    of the TimeReference (or adds a `bext` chunk in front of the audio) and copies every other
    byte as it was.
*/
namespace BroadcastWave
{
/** The TimeReference of a WAV file; nothing when it has no `bext` chunk or is no RIFF
        WAVE file.
    */
std::optional<juce::uint64> readTimeReference (const juce::File&);

/** Writes `source` to `destination` with the TimeReference set, through a temporary file
        that replaces `destination` only when complete (`destination` may be `source`).
        Returns an empty string, or one line saying what failed.
    */
juce::String writeTimeReference (const juce::File& source, const juce::File& destination, juce::uint64 timeReference);

/** The channel count and sample rate a RIFF WAVE file's `fmt ` chunk declares. */
struct DeclaredFormat
{
    int numChannels;
    juce::uint32 sampleRate;
};
std::optional<DeclaredFormat> readDeclaredFormat (const juce::File&);

/** The most channels any `fmt ` chunk of a RIFF WAVE file declares (a file may hold several),
    or 0 for a file that is no RIFF WAVE file.
*/
int mostDeclaredChannels (const juce::File&);

/** Where a RIFF WAVE file's `data` chunk body lies, in bytes from the file's start. */
std::optional<juce::Range<juce::int64>> findAudioData (const juce::File&);

/** The first chunk of a RIFF WAVE file, but the audio data, that claims more bytes than the
    file holds: its id as an error line can show it. Nothing when every chunk fits, or when the
    file is no RIFF WAVE file.
*/
std::optional<juce::String> findChunkPastEnd (const juce::File&);

/** A `bext` chunk body with everything zero but the TimeReference (version 1). */
juce::MemoryBlock makeBextChunk (juce::uint64 timeReference);

/** Where the TimeReference sits in a `bext` chunk's body. */
constexpr int timeReferenceOffset = 256 + 32 + 32 + 10 + 8;
constexpr int bextChunkSize = 602;
}
