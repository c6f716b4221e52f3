// A JACK client for the end-to-end tests that plays a mono signal into other clients' ports and
// records, with their exact JACK frame times, what other clients' audio and MIDI ports put out.
//
//   jack_timecode_probe --out PREFIX --seconds S [--name NAME]
//                       [--play FILE [--play-delay S] [--play-to PORT]...]
//                       [--play-midi FILE [--play-midi-to PORT]...]
//                       [--record-audio-from PORT] [--record-midi-from PORT]
//
// FILE is a WAV file (PCM 16/24/32-bit or 32-bit float; its first channel is played) or raw
// 32-bit float samples. A MIDI FILE has a line "SAMPLE HEX_BYTES..." for each message, in
// order, SAMPLE counted from the start of play as the audio's samples are; each message
// leaves at exactly that frame. The probe connects the ports itself, so that play and recording begin
// only once every connection stands. Recording begins in the first cycle after that and lasts S
// seconds; play begins the play delay later. After recording it writes:
//
//   PREFIX.txt  "key value" lines (rate, period, record_start, recorded_samples, play_start,
//               play_samples, xruns, midi_lost, monotonic_minus_jack_ns,
//               realtime_minus_monotonic_ns), then "cycle
//               SAMPLE_INDEX FRAME_TIME FRAMES USECS" for every recorded cycle (USECS: when it
//               began on JACK's clock) and "midi FRAME_TIME HEX_BYTES..." for every event
//   PREFIX.f32  the recorded audio, raw 32-bit float, native byte order
//
// Frame times are JACK's own 32-bit counters, unwrapped by nobody.

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
//==============================================================================
struct Options
{
    // Only a base: main opens one client with "-play" appended and one with "-rec".
    std::string name = "timecode-probe";
    std::string out;
    // Zero stands for "not given"; parseOptions refuses it, so the option is mandatory.
    double seconds = 0.0;
    std::string playFile;
    double playDelay = 0.0;
    std::vector<std::string> playTo;
    std::string playMidiFile;
    std::vector<std::string> playMidiTo;
    std::string recordAudioFrom, recordMidiFrom;
};

// Reads the arguments in pairs of option and value. An unknown option or one without a value
// returns false. Port options for playing add up when repeated, while any other option keeps its
// last value.
bool parseOptions (int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];

        if (i + 1 >= argc)
            return false;

        const std::string value = argv[++i];

        if (arg == "--name")
            o.name = value;
        else if (arg == "--out")
            o.out = value;
        else if (arg == "--seconds")
            o.seconds = std::stod (value);
        else if (arg == "--play")
            o.playFile = value;
        else if (arg == "--play-delay")
            o.playDelay = std::stod (value);
        else if (arg == "--play-to")
            o.playTo.push_back (value);
        else if (arg == "--play-midi")
            o.playMidiFile = value;
        else if (arg == "--play-midi-to")
            o.playMidiTo.push_back (value);
        else if (arg == "--record-audio-from")
            o.recordAudioFrom = value;
        else if (arg == "--record-midi-from")
            o.recordMidiFrom = value;
        else
            return false;
    }

    return ! o.out.empty() && o.seconds > 0.0;
}

//==============================================================================
std::uint32_t littleEndian (const unsigned char* p, int bytes)
{
    std::uint32_t v = 0;

    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];

    return v;
}

/** The first channel of a WAV file as floats, or the whole file as raw floats. */
bool loadSamples (const std::string& path, std::vector<float>& samples, std::string& error)
{
    std::ifstream in (path, std::ios::binary);
    const std::vector<unsigned char> data ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());

    // A file that did not open has its fail bit set without the end-of-file bit. An empty file
    // does open and ends up as zero raw samples.
    if (! in.eof() && in.fail())
    {
        error = "cannot read " + path;
        return false;
    }

    // Whatever lacks the RIFF and WAVE marks counts as raw floats in native byte order. Bytes that
    // do not fill a whole float are dropped: 10 bytes give 2 samples.
    if (data.size() < 12 || std::memcmp (data.data(), "RIFF", 4) != 0 || std::memcmp (data.data() + 8, "WAVE", 4) != 0)
    {
        samples.resize (data.size() / sizeof (float));
        std::memcpy (samples.data(), data.data(), samples.size() * sizeof (float));
        return true;
    }

    // These stay 0 until a "fmt " chunk is read, so a "data" chunk that comes first is rejected by
    // the channel check instead of being decoded with a guessed format.
    int format = 0, channels = 0, bits = 0;

    for (std::size_t pos = 12; pos + 8 <= data.size();)
    {
        const auto size = (std::size_t) littleEndian (&data[pos + 4], 4);
        const auto* body = &data[pos + 8];
        // A chunk may claim more bytes than the file holds, for instance when its writer never
        // completed the header. Reading is limited to what is there.
        const auto available = std::min (size, data.size() - pos - 8);

        if (std::memcmp (&data[pos], "fmt ", 4) == 0 && available >= 16)
        {
            format = (int) littleEndian (body, 2);
            channels = (int) littleEndian (body + 2, 2);
            bits = (int) littleEndian (body + 14, 2);

            // WAVE_FORMAT_EXTENSIBLE carries the real format in its sub-format GUID.
            if (format == 0xfffe && available >= 26)
                format = (int) littleEndian (body + 24, 2);
        }
        else if (std::memcmp (&data[pos], "data", 4) == 0)
        {
            const bool isFloat = format == 3 && bits == 32;
            const bool isPcm = format == 1 && (bits == 16 || bits == 24 || bits == 32);

            if (channels < 1 || ! (isFloat || isPcm))
            {
                error = path + ": not 16/24/32-bit PCM or 32-bit float";
                return false;
            }

            const auto bytes = bits / 8;
            const auto stride = (std::size_t) (bytes * channels);

            // Steps over whole frames and reads only the first channel. In 24-bit stereo the
            // stride is 6: bytes 0 to 2 are used and 3 to 5 skipped. An incomplete frame at the
            // end is left out.
            for (std::size_t at = 0; at + stride <= available; at += stride)
            {
                const auto raw = littleEndian (body + at, bytes);

                if (isFloat)
                {
                    float f;
                    std::memcpy (&f, &raw, sizeof f);
                    samples.push_back (f);
                }
                else
                {
                    // Moves the sample's sign bit up to bit 31, so one conversion serves all three
                    // widths. 16-bit 0x4000 becomes 0x40000000, which divided by 2^31 is 0.5;
                    // 24-bit 0x800000 becomes 0x80000000 and thus -1.0.
                    const auto shift = 32 - bits;
                    samples.push_back ((float) ((double) (std::int32_t) (raw << shift) / 2147483648.0));
                }
            }

            return true;
        }

        // RIFF chunks are padded to an even length, but the pad byte is not part of the size.
        // Without the last term, everything after an odd chunk would be read one byte off.
        pos += 8 + size + (size & 1);
    }

    error = path + ": no data chunk";
    return false;
}

//==============================================================================
struct Cycle
{
    // Index in the recorded audio of this cycle's first sample. It ties audio to JACK time: if a
    // cycle has sampleIndex 1024 and frameTime 51024, sample 1100 was at frame 51100.
    std::uint64_t sampleIndex;
    jack_nframes_t frameTime;
    jack_nframes_t frames;
    jack_time_t usecs; // when the cycle began, on JACK's clock
};

// Holds both messages to play and recorded ones. The bytes sit inside the struct, so that the
// record callback can store a message without allocating memory.
struct MidiEvent
{
    // A longer incoming message is not cut short but counted in numEventsLost.
    static constexpr std::size_t maxBytes = 16;

    jack_nframes_t frameTime;
    std::uint32_t size;
    unsigned char bytes[maxBytes];
};

/** Messages to play: frameTime counts samples from the start of play. */
bool loadMidi (const std::string& path, std::vector<MidiEvent>& events, std::string& error)
{
    std::ifstream in (path);
    std::string line;

    while (std::getline (in, line))
    {
        std::istringstream fields (line);
        long long sample = -1;
        MidiEvent e {};
        unsigned int byte = 0;

        // Also enforces ascending order, since playCycle stops at the first message that is not
        // due yet and would hold up an earlier one listed behind it. Equal times are allowed. An
        // empty line has no sample number and counts as an error.
        if (! (fields >> sample) || sample < 0 || (! events.empty() && (jack_nframes_t) sample < events.back().frameTime))
        {
            error = path + ": bad line: " + line;
            return false;
        }

        e.frameTime = (jack_nframes_t) sample;

        // The sample number was read as decimal before this switch to hex. "480 90 3c 7f" gives
        // frame 480 and the bytes 0x90, 0x3c, 0x7f.
        while (e.size < MidiEvent::maxBytes && fields >> std::hex >> byte)
            e.bytes[e.size++] = (unsigned char) byte;

        if (e.size == 0)
        {
            error = path + ": no bytes: " + line;
            return false;
        }

        events.push_back (e);
    }

    return true;
}

/** Everything the two process callbacks touch; sized before the clients are activated. */
struct Probe
{
    // Plain pointers without ownership in this struct; main opens both clients and has to close
    // them.
    jack_client_t* player = nullptr;
    jack_client_t* recorder = nullptr;
    jack_port_t* out = nullptr;
    jack_port_t* audioIn = nullptr;
    jack_port_t* midiIn = nullptr;
    jack_port_t* midiOut = nullptr;

    // The fields from here to playStarted are changed only by the player's callback once it runs,
    // and those from audio to recordStarted only by the recorder's. The two callbacks may
    // therefore overlap without a lock.
    std::vector<float> play;
    std::vector<MidiEvent> playMidi;
    std::size_t nextMidi = 0;
    jack_nframes_t playDelay = 0;
    jack_nframes_t playStart = 0;
    bool playStarted = false;

    std::vector<float> audio;
    std::vector<Cycle> cycles;
    std::vector<MidiEvent> events;
    // Fill levels of the buffers above. The vectors keep their full size, so entries beyond these
    // counts were never recorded.
    std::size_t numRecorded = 0, numCycles = 0, numEvents = 0, numEventsLost = 0;
    jack_nframes_t recordStart = 0;
    bool recordStarted = false;

    // The signals between threads: main sets armed for both callbacks, recordCycle sets done for
    // main, and JACK's shutdown callback sets shutDown to end the wait in main early.
    std::atomic<bool> armed { false }, done { false }, shutDown { false };
    std::atomic<int> xruns { 0 };

    // Runs in the player's process callback. It has to fill the whole output buffer in every
    // cycle, with silence where there is nothing to play, because JACK does not clear the buffer
    // beforehand.
    int playCycle (jack_nframes_t n)
    {
        auto* buffer = static_cast<float*> (jack_port_get_buffer (out, n));
        const auto now = jack_last_frame_time (player);

        if (! playStarted && armed.load (std::memory_order_acquire))
        {
            // Fixed once, in the first cycle that sees armed. Audio and MIDI are both placed
            // relative to this frame, which keeps them aligned with each other.
            playStart = now + playDelay;
            playStarted = true;
        }

        for (jack_nframes_t i = 0; i < n; ++i)
        {
            // Frame times wrap around at 2^32; the difference does not.
            const auto index = (std::int64_t) (std::int32_t) (now + i - playStart);
            // With playStart at 0xfffffff0 and now at 0x10, the first index is 32. During the play
            // delay it is negative and gives silence. Until playStarted is set, playStart is still
            // 0 and the index has no meaning, so the flag must be tested too.
            buffer[i] = playStarted && index >= 0 && index < (std::int64_t) play.size() ? play[(std::size_t) index] : 0.0f;
        }

        if (midiOut != nullptr)
        {
            auto* midi = jack_port_get_buffer (midiOut, n);
            // A JACK MIDI output buffer must be cleared in each cycle before events are written,
            // or the last cycle's events could go out again.
            jack_midi_clear_buffer (midi);

            for (; playStarted && nextMidi < playMidi.size(); ++nextMidi)
            {
                const auto& e = playMidi[nextMidi];
                // Position within this cycle. With playStart 1000, a message at 300 and now at
                // 1280, the offset is 20 and the message goes out in a 64-frame cycle. One at 400
                // has offset 120 and waits; nextMidi stays on it for the next cycle.
                const auto offset = (std::int32_t) (playStart + e.frameTime - now);

                if (offset >= (std::int32_t) n)
                    break;

                // The offset is negative if the cycle the message belonged to was skipped. It then
                // leaves at frame 0, the earliest possible, which also keeps the times in the
                // buffer ascending as JACK requires.
                jack_midi_event_write (midi, (jack_nframes_t) std::max (0, offset), e.bytes, e.size);
            }
        }

        return 0;
    }

    // Runs in the recorder's process callback and only fills buffers allocated in advance. Nothing
    // is stored before armed is seen; from then on each call appends one cycle until a buffer is
    // full.
    int recordCycle (jack_nframes_t n)
    {
        const auto* input = static_cast<const float*> (jack_port_get_buffer (audioIn, n));
        auto* midi = jack_port_get_buffer (midiIn, n);
        const auto now = jack_last_frame_time (recorder);

        if (! recordStarted)
        {
            if (! armed.load (std::memory_order_acquire))
                return 0;

            recordStart = now;
            recordStarted = true;
        }

        // Reached one cycle after the one that filled the buffer. The release store makes
        // everything recorded before it visible to main, which reads done with acquire.
        if (numRecorded >= audio.size() || numCycles >= cycles.size())
        {
            done.store (true, std::memory_order_release);
            return 0;
        }

        // Trims the last cycle to the requested length. With 48000 samples and 1024 frames, the
        // 47th cycle adds only 896, though its entry in cycles still says 1024 frames.
        const auto count = std::min ((std::size_t) n, audio.size() - numRecorded);
        jack_nframes_t cycleFrames = 0;
        jack_time_t cycleUsecs = 0, nextUsecs = 0;
        float periodUsecs = 0.0f;
        jack_get_cycle_times (recorder, &cycleFrames, &cycleUsecs, &nextUsecs, &periodUsecs);
        cycles[numCycles++] = { numRecorded, now, n, cycleUsecs };
        std::copy (input, input + count, audio.begin() + (std::ptrdiff_t) numRecorded);
        numRecorded += count;

        const auto numMidi = jack_midi_get_event_count (midi);

        for (std::uint32_t e = 0; e < numMidi; ++e)
        {
            jack_midi_event_t event;

            if (jack_midi_event_get (&event, midi, e) != 0)
                continue;

            // Recording goes on without the message, and midi_lost in the results tells the reader
            // that the list is incomplete.
            if (numEvents >= events.size() || event.size > MidiEvent::maxBytes)
            {
                ++numEventsLost;
                continue;
            }

            auto& stored = events[numEvents++];
            // JACK gives an event's time as an offset within the cycle; adding the cycle's start
            // turns it into a frame time that wraps like all the others.
            stored.frameTime = now + event.time;
            stored.size = (std::uint32_t) event.size;
            std::memcpy (stored.bytes, event.buffer, event.size);
        }

        return 0;
    }
};

// JACK takes plain function pointers, so the Probe travels through the void pointer. It must stay
// alive until both clients are deactivated.
int playCallback (jack_nframes_t n, void* probe) { return static_cast<Probe*> (probe)->playCycle (n); }
int recordCallback (jack_nframes_t n, void* probe) { return static_cast<Probe*> (probe)->recordCycle (n); }

int xrunCallback (void* probe)
{
    static_cast<Probe*> (probe)->xruns.fetch_add (1);
    return 0;
}

void shutdownCallback (void* probe) { static_cast<Probe*> (probe)->shutDown.store (true); }

// JackNoStartServer makes the call fail when no server is running, where JACK might otherwise
// launch one by itself. Returns null after printing the status.
jack_client_t* openClient (const std::string& name)
{
    jack_status_t status {};
    auto* client = jack_client_open (name.c_str(), JackNoStartServer, &status);

    if (client == nullptr)
        std::fprintf (stderr, "jack_timecode_probe: cannot open a JACK client named %s (status 0x%x)\n", name.c_str(), (unsigned) status);

    return client;
}

// Takes full "client:port" names; the source has to be an output port and the destination an input
// port.
bool connect (jack_client_t* client, const std::string& source, const std::string& destination)
{
    if (jack_connect (client, source.c_str(), destination.c_str()) == 0)
        return true;

    std::fprintf (stderr, "jack_timecode_probe: cannot connect %s to %s\n", source.c_str(), destination.c_str());
    return false;
}

bool writeResults (const Options& o, const Probe& p, jack_nframes_t rate, jack_nframes_t period)
{
    std::FILE* text = std::fopen ((o.out + ".txt").c_str(), "w");

    if (text == nullptr)
        return false;

    std::fprintf (text, "rate %u\nperiod %u\nrecord_start %u\nrecorded_samples %zu\n", rate, period, p.recordStart, p.numRecorded);

    if (p.playStarted)
        std::fprintf (text, "play_start %u\nplay_samples %zu\n", p.playStart, p.play.size());

    std::fprintf (text, "xruns %d\nmidi_lost %zu\n", p.xruns.load(), p.numEventsLost);

    // How far CLOCK_MONOTONIC is ahead of JACK's clock, in nanoseconds: the smallest of a few
    // readings taken back to back, so that a preemption between the two reads does not count.
    long long offset = 0;

    for (int i = 0; i < 20; ++i)
    {
        timespec before {};
        clock_gettime (CLOCK_MONOTONIC, &before);
        const auto jack = (long long) jack_get_time() * 1000;
        const auto d = (long long) before.tv_sec * 1000000000LL + before.tv_nsec - jack;

        if (i == 0 || std::llabs (d) < std::llabs (offset))
            offset = d;
    }

    std::fprintf (text, "monotonic_minus_jack_ns %lld\n", offset);

    // How far CLOCK_REALTIME is ahead of CLOCK_MONOTONIC, read the same way, so that JACK's
    // cycle times can be put on the system's time of day.
    long long realtimeOffset = 0;
    long long bestSpan = 0;

    for (int i = 0; i < 20; ++i)
    {
        timespec before {}, real {}, after {};
        clock_gettime (CLOCK_MONOTONIC, &before);
        clock_gettime (CLOCK_REALTIME, &real);
        clock_gettime (CLOCK_MONOTONIC, &after);
        const auto b = (long long) before.tv_sec * 1000000000LL + before.tv_nsec;
        const auto a = (long long) after.tv_sec * 1000000000LL + after.tv_nsec;

        if (i == 0 || a - b < bestSpan)
        {
            bestSpan = a - b;
            realtimeOffset = (long long) real.tv_sec * 1000000000LL + real.tv_nsec - (b + (a - b) / 2);
        }
    }

    std::fprintf (text, "realtime_minus_monotonic_ns %lld\n", realtimeOffset);

    for (std::size_t i = 0; i < p.numCycles; ++i)
        std::fprintf (text, "cycle %llu %u %u %llu\n", (unsigned long long) p.cycles[i].sampleIndex, p.cycles[i].frameTime,
                      p.cycles[i].frames, (unsigned long long) p.cycles[i].usecs);

    for (std::size_t i = 0; i < p.numEvents; ++i)
    {
        std::fprintf (text, "midi %u", p.events[i].frameTime);

        for (std::uint32_t b = 0; b < p.events[i].size; ++b)
            std::fprintf (text, " %02x", p.events[i].bytes[b]);

        std::fprintf (text, "\n");
    }

    const bool textWritten = std::fclose (text) == 0;

    std::FILE* audio = std::fopen ((o.out + ".f32").c_str(), "wb");

    if (audio == nullptr)
        return false;

    const bool audioWritten = std::fwrite (p.audio.data(), sizeof (float), p.numRecorded, audio) == p.numRecorded;
    return std::fclose (audio) == 0 && audioWritten && textWritten;
}
} // namespace

//==============================================================================
int main (int argc, char** argv)
{
    Options options;

    if (! parseOptions (argc, argv, options))
    {
        std::fprintf (stderr, "usage: jack_timecode_probe --out PREFIX --seconds S [--name NAME] [--play FILE "
                              "[--play-delay S] [--play-to PORT]...] [--play-midi FILE [--play-midi-to PORT]...] "
                              "[--record-audio-from PORT] [--record-midi-from PORT]\n");
        return 2;
    }

    Probe probe;

    if (! options.playFile.empty())
    {
        std::string error;

        if (! loadSamples (options.playFile, probe.play, error))
        {
            std::fprintf (stderr, "jack_timecode_probe: %s\n", error.c_str());
            return 1;
        }
    }

    if (! options.playMidiFile.empty())
    {
        std::string error;

        if (! loadMidi (options.playMidiFile, probe.playMidi, error))
        {
            std::fprintf (stderr, "jack_timecode_probe: %s\n", error.c_str());
            return 1;
        }
    }

    // Two clients, so that the probe never closes a loop in the graph by both feeding a client and
    // listening to it: JACK breaks a loop by handing one of its connections the previous cycle's
    // data, a period late, which is the very error the tests look for.
    probe.player = openClient (options.name + "-play");
    probe.recorder = probe.player != nullptr ? openClient (options.name + "-rec") : nullptr;

    if (probe.recorder == nullptr)
    {
        if (probe.player != nullptr)
            jack_client_close (probe.player);

        return 1;
    }

    const auto rate = jack_get_sample_rate (probe.recorder);
    const auto period = jack_get_buffer_size (probe.recorder);
    // Adding 0.5 rounds to the nearest sample, where the cast alone would cut off: 0.29 s at 48000
    // Hz must not lose a sample to a product slightly below 13920.
    const auto total = (std::size_t) (options.seconds * rate + 0.5);
    probe.playDelay = (jack_nframes_t) (options.playDelay * rate + 0.5);
    probe.audio.assign (total, 0.0f);
    // Room for the whole recording at periods of 16 frames or more, with some spare. If the cycles
    // ran out first, recordCycle would stop there with fewer samples than total.
    probe.cycles.resize (total / 16 + 16);
    probe.events.resize (total / 8 + 1024);

    probe.out = jack_port_register (probe.player, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    probe.audioIn = jack_port_register (probe.recorder, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    probe.midiIn = jack_port_register (probe.recorder, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);

    // Registered only when there is a MIDI file. playCycle takes a null midiOut as "no MIDI to
    // play", and --play-midi-to without --play-midi fails when connecting.
    if (! options.playMidiFile.empty())
        probe.midiOut = jack_port_register (probe.player, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);

    bool ok = probe.out != nullptr && probe.audioIn != nullptr && probe.midiIn != nullptr
        && (options.playMidiFile.empty() || probe.midiOut != nullptr);

    if (ok)
    {
        // Callbacks have to be set before activation; JACK refuses to change them on an active
        // client. The xrun callback sits on one client only, so that an xrun reported to both is
        // not counted twice.
        jack_set_process_callback (probe.player, playCallback, &probe);
        jack_set_process_callback (probe.recorder, recordCallback, &probe);
        jack_set_xrun_callback (probe.recorder, xrunCallback, &probe);
        jack_on_shutdown (probe.player, shutdownCallback, &probe);
        jack_on_shutdown (probe.recorder, shutdownCallback, &probe);
        // JACK connects ports only while their clients are active, so activation comes before the
        // connections. The callbacks already run meanwhile but see armed as false: they play
        // silence and record nothing.
        ok = jack_activate (probe.player) == 0 && jack_activate (probe.recorder) == 0;
    }

    // Asks JACK for the names because it may have altered the requested one to make it unique, and
    // a port name built from the option would then not exist.
    const auto ownOut = std::string (jack_get_client_name (probe.player)) + ":out";
    const auto ownIn = std::string (jack_get_client_name (probe.recorder)) + ":in";
    const auto ownMidiIn = std::string (jack_get_client_name (probe.recorder)) + ":midi_in";

    // After a failure, ok short-circuits the remaining connections and the run goes straight to
    // the cleanup.
    for (const auto& port : options.playTo)
        ok = ok && connect (probe.player, ownOut, port);

    for (const auto& port : options.playMidiTo)
        ok = ok && connect (probe.player, std::string (jack_get_client_name (probe.player)) + ":midi_out", port);

    if (ok && ! options.recordAudioFrom.empty())
        ok = connect (probe.recorder, options.recordAudioFrom, ownIn);

    if (ok && ! options.recordMidiFrom.empty())
        ok = connect (probe.recorder, options.recordMidiFrom, ownMidiIn);

    if (ok)
    {
        // Set once every connection stands. The release store pairs with the acquire loads in the
        // callbacks, each of which takes its start frame from the first cycle that sees it.
        probe.armed.store (true, std::memory_order_release);
        // The extra 30 seconds bound the wait if the callbacks stop coming without a shutdown
        // notice.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (options.seconds + 30.0);

        while (! probe.done.load (std::memory_order_acquire) && ! probe.shutDown.load()
               && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (20));

        // Only a finished recording counts; leaving the loop through the deadline or a shutdown
        // leaves done false.
        ok = probe.done.load();
    }

    // Stops the callbacks before anything below reads the recorded data and before probe goes out
    // of scope. This also runs after a failure, so both clients are closed on every path from
    // here.
    jack_deactivate (probe.recorder);
    jack_deactivate (probe.player);
    jack_client_close (probe.recorder);
    jack_client_close (probe.player);

    if (! ok)
    {
        std::fprintf (stderr, "jack_timecode_probe: recorded %zu of %zu samples%s\n", probe.numRecorded, total,
                      probe.shutDown.load() ? "; the JACK server shut the probe down" : "");
        return 1;
    }

    if (! writeResults (options, probe, rate, period))
    {
        std::fprintf (stderr, "jack_timecode_probe: cannot write %s.txt and %s.f32\n", options.out.c_str(), options.out.c_str());
        return 1;
    }

    std::printf ("recorded %zu samples in %zu cycles, %zu MIDI events, %d xruns\n", probe.numRecorded,
                 probe.numCycles, probe.numEvents, probe.xruns.load());
    return 0;
}
