/*
 * Extracts the messages that can carry MIDI Time Code from a Standard MIDI File and gives each its
 * time in seconds. read() checks the header, and readTrack() walks each track, collecting
 * quarter-frames, short System Exclusive messages and tempo changes by tick. Ticks turn into
 * seconds only once every track is in, because a tempo in one track applies to all of them.
 * Messages are sorted by tick before that, and `messages` is filled last, so it stays empty when
 * read() returns an error.
 */
#include "MidiFileTimeCode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
struct TickedMessage
{
    juce::int64 tick;
    int track;
    MidiFileTimeCode::Message message;
};

struct Tempo
{
    juce::int64 tick;
    // As collected from a track this is the length of a quarter note in seconds; read() divides it
    // by the file's division when the tempo takes effect.
    double secondsPerTick;
};

// A bounds-checked cursor over bytes it does not own. `pos` never passes `size`, so left() cannot
// wrap round. A failed read may already have consumed some bytes, so callers give up after one.
class ByteReader
{
public:
    ByteReader (const juce::uint8* d, size_t n) : data (d), size (n) {}

    bool atEnd() const noexcept { return pos >= size; }
    size_t left() const noexcept { return size - pos; }
    size_t position() const noexcept { return pos; }
    const juce::uint8* here() const noexcept { return data + pos; }

    bool byte (juce::uint8& b) noexcept
    {
        if (pos >= size)
            return false;

        b = data[pos++];
        return true;
    }

    bool peek (juce::uint8& b) const noexcept
    {
        if (pos >= size)
            return false;

        b = data[pos];
        return true;
    }

    bool skip (size_t n) noexcept
    {
        // Compared with what is left instead of adding to `pos` first, so a huge length cannot
        // overflow.
        if (n > left())
            return false;

        pos += n;
        return true;
    }

    bool bigEndian (int numBytes, juce::uint32& value) noexcept
    {
        value = 0;

        for (int i = 0; i < numBytes; ++i)
        {
            juce::uint8 b = 0;

            if (! byte (b))
                return false;

            value = (value << 8) | b;
        }

        return true;
    }

    /** At most four bytes, as the format allows: a longer one is refused, not read on. */
    bool variableLength (juce::uint32& value) noexcept
    {
        value = 0;

        for (int i = 0; i < 4; ++i)
        {
            juce::uint8 b = 0;

            if (! byte (b))
                return false;

            // Seven bits a byte, highest first, the top bit saying that more follow: 0x81 0x48
            // gives 1 * 128 + 72 = 200.
            value = (value << 7) | (b & 0x7f);

            if ((b & 0x80) == 0)
                return true;
        }

        overlong = true;
        return false;
    }

    /** Why the last read failed, for a track. */
    juce::String failure() const
    {
        return overlong ? "a track has a variable-length number longer than the four bytes the format allows"
                        : "a track is cut short";
    }

private:
    const juce::uint8* data;
    size_t size;
    size_t pos = 0;
    bool overlong = false;
};

void addMessage (std::vector<TickedMessage>& out, juce::int64 tick, int track, const juce::uint8* bytes, size_t n)
{
    // A message that does not fit the fixed buffer is dropped without an error.
    if (n == 0 || n > sizeof (MidiFileTimeCode::Message::bytes))
        return;

    TickedMessage m { tick, track, {} };
    std::memcpy (m.message.bytes, bytes, n);
    m.message.size = (int) n;
    out.push_back (m);
}

/** The messages an escape event carries: its bytes go to the wire as they stand, so it may
    hold a quarter-frame, a whole System Exclusive message, or several of them.
*/
void addEscaped (std::vector<TickedMessage>& out, juce::int64 tick, int track, const juce::uint8* bytes, size_t n)
{
    for (size_t i = 0; i < n;)
    {
        // A quarter-frame is two bytes, so f1 03 f1 14 gives two messages. An f1 in last place has
        // no data byte and is passed over.
        if (bytes[i] == 0xf1 && i + 1 < n)
        {
            addMessage (out, tick, track, bytes + i, 2);
            i += 2;
        }
        else if (bytes[i] == 0xf0)
        {
            auto end = i + 1;

            while (end < n && bytes[end] != 0xf7)
                ++end;

            // Without a closing f7 nothing is added, and the step below moves past `n`, which ends
            // the loop.
            if (end < n)
                addMessage (out, tick, track, bytes + i, end + 1 - i);

            i = end + 1;
        }
        else
        {
            ++i;
        }
    }
}

// The reader comes by value, so the caller's own position does not move and it steps over the
// chunk itself. `lastTick` is shared by all tracks and only grows. An empty string means success.
juce::String readTrack (ByteReader r, int track, std::vector<TickedMessage>& out, std::vector<Tempo>& tempi, juce::int64& lastTick)
{
    juce::int64 tick = 0;
    juce::uint8 runningStatus = 0;

    while (! r.atEnd())
    {
        juce::uint32 delta = 0;
        juce::uint8 status = 0;

        if (! r.variableLength (delta) || ! r.peek (status))
            return r.failure();

        tick += delta;
        // Taken from every event, kept or not, so the delta time before the end-of-track event
        // counts towards the file's length too.
        lastTick = juce::jmax (lastTick, tick);

        // Below 0x80 the byte is already the first data byte of a message with running status. It
        // was only peeked at, so it is still there to be read as data.
        if (status < 0x80)
        {
            if (runningStatus == 0)
                return "a track has data with no status byte";

            status = runningStatus;
        }
        else
        {
            r.skip (1);
        }

        if (status == 0xff)
        {
            juce::uint8 type = 0;
            juce::uint32 length = 0;

            if (! r.byte (type) || ! r.variableLength (length) || length > r.left())
                return r.failure();

            if (type == 0x51 && length == 3)
            {
                const auto* t = r.here();
                // The bytes 07 a1 20 make 500000 microseconds a quarter note, which is 120 bpm.
                const auto microseconds = (t[0] << 16) | (t[1] << 8) | t[2];
                tempi.push_back ({ tick, microseconds * 1.0e-6 });
            }

            r.skip (length);

            // Bytes after the end-of-track event are ignored. A track that just runs out of bytes
            // without one is accepted as well.
            if (type == 0x2f)
                break;

            runningStatus = 0;
        }
        else if (status == 0xf0 || status == 0xf7)
        {
            juce::uint32 length = 0;

            if (! r.variableLength (length) || length > r.left())
                return r.failure();

            if (status == 0xf0)
            {
                // The file leaves f0 out of the event's length, so it is put back in front. A
                // full-frame message is ten bytes and has a length of 9 here; anything over 16
                // bytes in all is skipped, as it cannot be one.
                juce::uint8 message[16] = { 0xf0 };
                const auto n = juce::jmin ((size_t) length, sizeof (message) - 1);
                std::memcpy (message + 1, r.here(), n);

                if (length + 1 <= sizeof (message))
                    addMessage (out, tick, track, message, length + 1);
            }
            else
            {
                addEscaped (out, tick, track, r.here(), length);
            }

            r.skip (length);
            runningStatus = 0;
        }
        else
        {
            // Channel messages keep their running status; system common and real-time
            // messages (not allowed bare in a file, but written by some tools) do not.
            int dataBytes = 0;

            if (status < 0xf0)
            {
                // The mask picks out 0xc0 to 0xdf, program change and channel pressure, which have
                // one data byte; the other channel messages have two. They are read only to find
                // where the next event begins.
                dataBytes = (status & 0xe0) == 0xc0 ? 1 : 2;
                runningStatus = status;
            }
            else
            {
                dataBytes = status == 0xf2 ? 2 : (status == 0xf1 || status == 0xf3) ? 1
                                                                                    : 0;
                runningStatus = 0;
            }

            juce::uint8 message[3] = { status };

            for (int i = 0; i < dataBytes; ++i)
                if (! r.byte (message[1 + i]))
                    return "a track is cut short";

            if (status == 0xf1)
                addMessage (out, tick, track, message, 2);
        }
    }

    return {};
}

juce::String tooLongError (double seconds)
{
    // The cap keeps the cast to an integer in range however large the time is.
    return "the MIDI file's timeline runs past " + juce::String ((int) (MidiFileTimeCode::longestSeconds / 3600.0))
        + " hours (to " + juce::String ((juce::int64) std::floor (juce::jmin (seconds / 3600.0, 1.0e15))) + " hours)";
}
} // namespace

//==============================================================================
juce::String MidiFileTimeCode::read (const void* data, size_t size)
{
    messages.clear();
    ByteReader r (static_cast<const juce::uint8*> (data), size);
    juce::uint32 tag = 0, length = 0, format = 0, numTracks = 0, division = 0;

    // The order matters: each field is read only if those before it were there. The tag is "MThd",
    // and a header longer than six bytes has its surplus skipped.
    if (! r.bigEndian (4, tag) || tag != 0x4d546864 || ! r.bigEndian (4, length) || length < 6 || ! r.bigEndian (2, format)
        || ! r.bigEndian (2, numTracks) || ! r.bigEndian (2, division) || ! r.skip (length - 6))
        return "not a Standard MIDI File";

    if (format > 2)
        return "a MIDI file of format " + juce::String (format) + ", which this tool does not know";

    if (division == 0)
        return "the MIDI file has no time division";

    std::vector<TickedMessage> ticked;
    std::vector<Tempo> tempi;
    juce::int64 lastTick = 0; // of any event in any track: the end of the file's timeline
    int track = 0;

    // Ends at whichever comes first, the declared number of tracks or the end of the data: fewer
    // tracks than declared are accepted, and data after the last one is not looked at.
    while (! r.atEnd() && track < (int) numTracks)
    {
        if (! r.bigEndian (4, tag) || ! r.bigEndian (4, length) || length > r.left())
            return "the MIDI file is cut short";

        if (tag == 0x4d54726b) // MTrk; other chunks are passed over, as the format asks
        {
            if (auto error = readTrack (ByteReader (r.here(), length), track, ticked, tempi, lastTick); error.isNotEmpty())
                return error;

            ++track;
        }

        r.skip (length);
    }

    // Stable, because quarter-frames of one track may share a tick and have to keep their order to
    // make up a timecode.
    std::stable_sort (ticked.begin(), ticked.end(), [] (const TickedMessage& a, const TickedMessage& b) {
        return a.tick < b.tick || (a.tick == b.tick && a.track < b.track);
    });

    // Every time is checked against the longest timeline before anything runs over it: a few
    // bytes of delta times at the slowest tempo would otherwise hold a reader for years.
    if ((division & 0x8000) != 0)
    {
        // SMPTE division: frames a second (29 is 29.97) and ticks a frame; no tempo applies.
        const auto framesPerSecond = -(int) (juce::int8) (division >> 8);
        const auto ticksPerFrame = (int) (division & 0xff);

        if (framesPerSecond <= 0 || ticksPerFrame == 0)
            return "the MIDI file's SMPTE division is not one that exists";

        // A division of 0xe728 has -25 in its high byte and 40 in its low one: 25 frames of 40
        // ticks, so 1000 ticks a second.
        const auto ticksPerSecond = (framesPerSecond == 29 ? 30000.0 / 1001.0 : (double) framesPerSecond) * ticksPerFrame;

        if (const auto end = (double) lastTick / ticksPerSecond; end > longestSeconds)
            return tooLongError (end);

        for (auto& t : ticked)
        {
            t.message.seconds = (double) t.tick / ticksPerSecond;
            messages.push_back (t.message);
        }

        return {};
    }

    // A quarter-note division: the tempo map, from every track, at 120 bpm until it says more.
    std::stable_sort (tempi.begin(), tempi.end(), [] (const Tempo& a, const Tempo& b) { return a.tick < b.tick; });
    // With 480 ticks a quarter and a tempo of one second a quarter from tick 960, tick 1440 falls
    // at 960 * 0.5 / 480 + 480 * 1.0 / 480 = 2 seconds.
    const auto perQuarter = (double) division;
    double secondsAtTempo = 0.0, secondsPerTick = 0.5 / perQuarter;
    juce::int64 tempoTick = 0;
    size_t nextTempo = 0;

    // Ticks come in time order; doubles hold any tick count times any tempo without overflow.
    const auto secondsAt = [&] (juce::int64 tick) {
        // Moves forward through the tempo map and never back, so calls must come with ticks that
        // do not decrease. Of several tempi at one tick the last sorted holds, as those before it
        // span no ticks.
        while (nextTempo < tempi.size() && tempi[nextTempo].tick <= tick)
        {
            secondsAtTempo += (double) (tempi[nextTempo].tick - tempoTick) * secondsPerTick;
            tempoTick = tempi[nextTempo].tick;
            secondsPerTick = tempi[nextTempo].secondsPerTick / perQuarter;
            ++nextTempo;
        }

        return secondsAtTempo + (double) (tick - tempoTick) * secondsPerTick;
    };

    for (auto& t : ticked)
        t.message.seconds = secondsAt (t.tick);

    // `lastTick` is at or after every message, so this call keeps the order secondsAt() needs, and
    // its result bounds all the times set above.
    if (const auto end = secondsAt (lastTick); end > longestSeconds)
        return tooLongError (end);

    for (const auto& t : ticked)
        messages.push_back (t.message);

    return {};
}

juce::String MidiFileTimeCode::readFile (const juce::File& file)
{
    juce::MemoryBlock data;
    const auto name = file.getFullPathName();

    // Tested first, as a folder would fail the next test and be reported as missing.
    if (file.isDirectory())
        return name + ": is a folder";

    if (! file.existsAsFile())
        return name + ": no such file";

    if (! file.loadFileAsData (data))
        return name + ": cannot be read";

    if (auto error = read (data.getData(), data.getSize()); error.isNotEmpty())
        return name + ": " + error;

    return {};
}

juce::int64 MidiFileTimeCode::sampleOf (const Message& m, double sampleRate) noexcept
{
    // Limited before multiplying, so the rounding gets a finite product within range at ordinary
    // sample rates: 1.5 seconds at 48000 Hz is sample 72000, and a negative time gives 0.
    return (juce::int64) std::llround (juce::jlimit (0.0, longestSeconds, m.seconds) * sampleRate);
}

juce::String MidiFileTimeCode::noTimecodeError()
{
    // Like the errors of read(), this has no file name in it; readFile() puts the name before
    // those.
    return "no MIDI Time Code in it (neither a whole cycle of quarter-frames nor a full-frame message)";
}
