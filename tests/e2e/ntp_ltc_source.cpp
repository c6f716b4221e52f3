// A JACK client for the end-to-end tests that plays time-of-day LTC, UTC and dated (SMPTE 309M),
// into other clients' ports: each frame's first edge on the JACK frame whose time, by JACK's
// own cycle times turned into CLOCK_REALTIME, is the frame's moment. It stands in for a house
// generator whose clock follows the same master as the machine's.
//
//   ntp_ltc_source --name NAME --seconds S [--fps 25] [--to PORT]...
//
// It prints "start FRAME_TIME MOMENT_NS" once the first frame is placed.

#include <jack/jack.h>
#include <ltc.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct Options
{
    std::string name = "ticklane-e2e-ntp-ltc";
    double seconds = 30.0;
    int fps = 25;
    std::vector<std::string> to;
};

std::int64_t clockNs (clockid_t id)
{
    timespec t {};
    clock_gettime (id, &t);
    return (std::int64_t) t.tv_sec * 1000000000 + t.tv_nsec;
}

struct Source
{
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    LTCEncoder* encoder = nullptr;
    int fps = 25;
    int samplesPerFrame = 0;
    std::int64_t frameNs = 0;
    std::int64_t realtimeMinusJackNs = 0;
    double nominalNsPerSample = 0.0;

    bool started = false;
    std::uint32_t startFrame = 0; // JACK frame time of the first frame's edge
    std::int64_t startMoment = 0; // its moment, nanoseconds since 1970 UTC
    std::int64_t encodedFrame = -1;
    std::vector<float> frameSamples;
    std::atomic<bool> placed { false };

    void encode (std::int64_t n)
    {
        const auto moment = startMoment + n * frameNs;
        const auto seconds = (time_t) (moment / 1000000000);
        tm utc {};
        gmtime_r (&seconds, &utc);

        SMPTETimecode t {};
        std::strcpy (t.timezone, "+0000");
        t.years = (unsigned char) (utc.tm_year % 100);
        t.months = (unsigned char) (utc.tm_mon + 1);
        t.days = (unsigned char) utc.tm_mday;
        t.hours = (unsigned char) utc.tm_hour;
        t.mins = (unsigned char) utc.tm_min;
        t.secs = (unsigned char) utc.tm_sec;
        t.frame = (unsigned char) ((moment % 1000000000) / frameNs);
        ltc_encoder_set_timecode (encoder, &t);
        ltc_encoder_encode_frame (encoder);

        ltcsnd_sample_t* buffer = nullptr;
        const auto count = ltc_encoder_get_bufferptr (encoder, &buffer, 1);
        frameSamples.assign ((size_t) samplesPerFrame, 0.0f);

        for (int i = 0; i < count && i < samplesPerFrame; ++i)
            frameSamples[(size_t) i] = ((float) buffer[i] - 128.0f) / 127.0f * 0.5f;

        encodedFrame = n;
    }

    int process (jack_nframes_t nframes)
    {
        auto* out = static_cast<float*> (jack_port_get_buffer (port, nframes));
        jack_nframes_t currentFrames = 0;
        jack_time_t currentUsecs = 0, nextUsecs = 0;
        float periodUsecs = 0.0f;

        if (jack_get_cycle_times (client, &currentFrames, &currentUsecs, &nextUsecs, &periodUsecs) != 0)
        {
            std::memset (out, 0, nframes * sizeof (float));
            return 0;
        }

        // Each sample's moment by this cycle's times: after an xrun the signal carries on where
        // the clock is, as a generator on the machine's clock would, rather than where the
        // samples played so far would put it.
        const auto cycleMoment = (std::int64_t) currentUsecs * 1000 + realtimeMinusJackNs;
        // JACK's filtered period, unless its first cycles have none yet.
        auto nsPerSample = nextUsecs > currentUsecs ? (double) (nextUsecs - currentUsecs) * 1000.0 / (double) nframes : 0.0;

        if (std::abs (nsPerSample / nominalNsPerSample - 1.0) > 0.01)
            nsPerSample = nominalNsPerSample;

        if (! started)
        {
            startMoment = (cycleMoment / frameNs + 2) * frameNs;
            startFrame = currentFrames + (std::uint32_t) std::llround ((double) (startMoment - cycleMoment) / nsPerSample);
            started = true;
            placed = true;
        }

        for (jack_nframes_t i = 0; i < nframes; ++i)
        {
            const auto moment = (double) cycleMoment + (double) i * nsPerSample;
            const auto index = std::llround ((moment - (double) startMoment) / nominalNsPerSample);

            if (index < 0)
            {
                out[i] = 0.0f;
                continue;
            }

            const auto n = index / samplesPerFrame;

            if (n != encodedFrame)
                encode (n);

            out[i] = frameSamples[(size_t) (index % samplesPerFrame)];
        }

        return 0;
    }
};

int processCallback (jack_nframes_t nframes, void* arg)
{
    return static_cast<Source*> (arg)->process (nframes);
}
} // namespace

int main (int argc, char** argv)
{
    Options o;

    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string arg = argv[i], value = argv[i + 1];

        if (arg == "--name")
            o.name = value;
        else if (arg == "--seconds")
            o.seconds = std::atof (value.c_str());
        else if (arg == "--fps")
            o.fps = std::atoi (value.c_str());
        else if (arg == "--to")
            o.to.push_back (value);
        else
        {
            std::fprintf (stderr, "ntp_ltc_source: unknown option %s\n", arg.c_str());
            return 2;
        }
    }

    Source s;
    s.fps = o.fps;
    s.client = jack_client_open (o.name.c_str(), JackNoStartServer, nullptr);

    if (s.client == nullptr)
    {
        std::fprintf (stderr, "ntp_ltc_source: no JACK server\n");
        return 1;
    }

    const auto rate = jack_get_sample_rate (s.client);

    if (rate % (jack_nframes_t) o.fps != 0)
    {
        std::fprintf (stderr, "ntp_ltc_source: %u Hz has no whole number of samples a frame\n", rate);
        return 1;
    }

    s.samplesPerFrame = (int) (rate / (jack_nframes_t) o.fps);
    s.frameNs = 1000000000 / o.fps;
    s.nominalNsPerSample = 1.0e9 / (double) rate;
    s.encoder = ltc_encoder_create (rate, o.fps, o.fps == 25 ? LTC_TV_625_50 : LTC_TV_525_60, LTC_USE_DATE);
    ltc_encoder_set_volume (s.encoder, -9.0);

    // JACK's clock against the real-time one, read as close together as the machine allows.
    std::int64_t narrowest = INT64_MAX;

    for (int i = 0; i < 20; ++i)
    {
        const auto before = clockNs (CLOCK_REALTIME);
        const auto jack = (std::int64_t) jack_get_time() * 1000;
        const auto after = clockNs (CLOCK_REALTIME);

        if (after - before < narrowest)
        {
            narrowest = after - before;
            s.realtimeMinusJackNs = before + (after - before) / 2 - jack;
        }
    }

    s.port = jack_port_register (s.client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback (s.client, processCallback, &s);

    if (s.port == nullptr || jack_activate (s.client) != 0)
    {
        std::fprintf (stderr, "ntp_ltc_source: cannot start\n");
        return 1;
    }

    for (const auto& destination : o.to)
        if (jack_connect (s.client, jack_port_name (s.port), destination.c_str()) != 0)
        {
            std::fprintf (stderr, "ntp_ltc_source: cannot connect to %s\n", destination.c_str());
            return 1;
        }

    while (! s.placed.load())
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    std::printf ("start %u %lld\n", s.startFrame, (long long) s.startMoment);
    std::fflush (stdout);
    std::this_thread::sleep_for (std::chrono::duration<double> (o.seconds));

    jack_deactivate (s.client);
    jack_client_close (s.client);
    ltc_encoder_free (s.encoder);
    return 0;
}
