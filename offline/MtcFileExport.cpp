#include "MtcFileExport.h"
#include "MidiFileTimeCode.h"

#include <cmath>

// Tries the tempi from slowest to fastest and takes the first that fits. 192000 Hz would need
// 96000, 48000 and 38400 ticks at the first three, all too many, and settles on 24000 at 125000
// microseconds.
MidiFileTiming MidiFileTiming::forSampleRate (double sampleRate) noexcept
{
    // The file format allows up to 32767 ticks per quarter note; the tempo is a whole number
    // of microseconds. Both must come out whole for one tick to be exactly one sample.
    const auto rate = (juce::int64) sampleRate;

    if ((double) rate == sampleRate && rate > 0)
        for (juce::int64 tempo : { 500000, 250000, 200000, 125000, 100000, 62500, 50000, 40000, 31250,
                                   25000, 20000, 15625, 12500, 10000, 8000, 6250, 5000, 4000, 3125, 2500,
                                   2000, 1600, 1250, 1000 })
            if ((rate * tempo) % 1000000 == 0 && rate * tempo / 1000000 <= 32767)
                return { (int) (rate * tempo / 1000000), (int) tempo };

    return {};
}

double MidiFileTiming::ticksPerSecond() const noexcept
{
    return ticksPerQuarterNote * 1.0e6 / microsecondsPerQuarterNote;
}

bool MidiFileTiming::isSampleAccurate (double sampleRate) const noexcept
{
    // An exact comparison works here: when a tempo was found, the product and the quotient are
    // both whole numbers that a double holds exactly.
    return ticksPerSecond() == sampleRate;
}

double MidiFileTiming::ticksForSample (juce::int64 sample, double sampleRate) const noexcept
{
    if (isSampleAccurate (sampleRate))
        return (double) sample;

    // At 22051 Hz no listed tempo fits, so there are 48000 ticks a second and sample 100 goes from
    // 217.68 to tick 218.
    return std::round ((double) sample * ticksPerSecond() / sampleRate);
}

//==============================================================================
MtcFileExport::MtcFileExport (double rate)
    : sampleRate (rate), timing (MidiFileTiming::forSampleRate (rate))
{
    events.reserve (4096);
}

void MtcFileExport::addBlock (const OfflineProcessorRun::Block& block)
{
    for (const auto m : block.midi)
    {
        // The tick comes from the absolute sample, not from the event before, so rounding errors
        // do not add up.
        Event e { (juce::int64) timing.ticksForSample (block.start + m.samplePosition, sampleRate), {}, 0 };

        // One byte of the array is kept for the added length, which leaves room for messages of up
        // to 16 bytes. That length is below 128, so it fits one byte in the file's variable-length
        // form.
        if (m.data[0] == 0xf0 && m.numBytes >= 2 && m.numBytes <= (int) sizeof (e.bytes) - 1)
        {
            // A System Exclusive event: F0, the length of what follows, then the rest.
            e.bytes[0] = 0xf0;
            e.bytes[1] = (juce::uint8) (m.numBytes - 1);
            std::copy (m.data + 1, m.data + m.numBytes, e.bytes + 2);
            e.numBytes = m.numBytes + 1;

            if (m.numBytes == 10)
                ++numFullFrames;
        }
        else if (m.data[0] == 0xf1 && m.numBytes == 2)
        {
            const juce::uint8 escaped[] = { 0xf7, 0x02, 0xf1, m.data[1] };
            std::copy (escaped, escaped + 4, e.bytes);
            e.numBytes = 4;
            ++numQuarterFrames;
        }
        else
        {
            jassertfalse; // the processor sends MIDI Time Code and nothing else
            continue;
        }

        events.push_back (e);
    }
}

void MtcFileExport::setStartTimecode (const Timecode& t, int hundredths, int mtcRateCode)
{
    // The rate code sits above the five bits of the hours: code 3 at 10 hours gives 0x6A. The
    // event is held apart from the others, so this may be called before or after blocks are added;
    // a later call replaces it.
    startOffset = Event { 0, { 0xff, 0x54, 0x05, (juce::uint8) (((mtcRateCode & 3) << 5) | (t.hours & 0x1f)), (juce::uint8) t.minutes, (juce::uint8) t.seconds, (juce::uint8) t.frames, (juce::uint8) juce::jlimit (0, 99, hundredths) }, 8 };
}

namespace
{
constexpr juce::int64 longestDelta = 0x0fffffff; // the most that four bytes hold

void writeVariableLength (juce::MemoryOutputStream& out, juce::uint32 value)
{
    jassert (value <= longestDelta);
    juce::uint8 bytes[5];
    int n = 0;

    do
    {
        bytes[n++] = (juce::uint8) (value & 0x7f);
        value >>= 7;
    } while (value != 0);

    while (n > 0)
    {
        --n;
        out.writeByte ((char) (bytes[n] | (n > 0 ? 0x80 : 0)));
    }
}
}

bool MtcFileExport::writeTo (juce::OutputStream& out) const
{
    const auto lastTick = events.empty() ? (juce::int64) 0 : events.back().tick;

    // As long as the reader of such files takes, so that the tool reads back whatever it wrote.
    if ((double) lastTick / timing.ticksPerSecond() > MidiFileTimeCode::longestSeconds)
        return false;

    juce::MemoryOutputStream track;
    const auto tempo = timing.microsecondsPerQuarterNote;
    const juce::uint8 tempoEvent[] = { 0xff, 0x51, 0x03, (juce::uint8) (tempo >> 16), (juce::uint8) (tempo >> 8), (juce::uint8) tempo };
    writeVariableLength (track, 0);
    track.write (tempoEvent, sizeof (tempoEvent));

    if (startOffset.has_value())
    {
        writeVariableLength (track, 0);
        track.write (startOffset->bytes, (size_t) startOffset->numBytes);
    }

    juce::int64 previous = 0;

    for (const auto& e : events)
    {
        // A delta time has four bytes at most, 2^28 - 1 ticks (an hour and a half at 48000
        // ticks a second). A longer silence is bridged by empty text events: a meta event
        // never reaches a MIDI port, so every reader passes over it and keeps the time.
        auto delta = e.tick - previous;

        for (; delta > longestDelta; delta -= longestDelta)
        {
            const juce::uint8 emptyText[] = { 0xff, 0x01, 0x00 };
            writeVariableLength (track, (juce::uint32) longestDelta);
            track.write (emptyText, sizeof (emptyText));
        }

        writeVariableLength (track, (juce::uint32) delta);
        track.write (e.bytes, (size_t) e.numBytes);
        previous = e.tick;
    }

    const juce::uint8 endOfTrack[] = { 0xff, 0x2f, 0x00 };
    writeVariableLength (track, 0);
    track.write (endOfTrack, sizeof (endOfTrack));

    return out.write ("MThd", 4)
        && out.writeIntBigEndian (6)
        && out.writeShortBigEndian (0)
        && out.writeShortBigEndian (1)
        && out.writeShortBigEndian ((short) timing.ticksPerQuarterNote)
        && out.write ("MTrk", 4)
        && out.writeIntBigEndian ((int) track.getDataSize())
        && out.write (track.getData(), track.getDataSize());
}

juce::String MtcFileExport::formatHexLine (juce::int64 sample, const juce::uint8* data, int numBytes)
{
    return juce::String::formatted ("%12lld  ", (long long) sample)
        + juce::String::toHexString (data, numBytes, 1).toUpperCase();
}
