#include "JackMidiOutput.h"

#if JUCE_LINUX

    #include <jack/jack.h>
    #include <jack/midiport.h>

    #include <chrono>
    #include <limits>

    #include <dlfcn.h>

namespace ZelStandalone
{

//==============================================================================
/** The few libjack entry points the port needs, looked up once in the library the system
    provides; all null when there is none.
*/
struct JackMidiOutput::Api
{
    jack_client_t* (*clientOpen) (const char*, jack_options_t, jack_status_t*, ...) = nullptr;
    int (*clientClose) (jack_client_t*) = nullptr;
    int (*activate) (jack_client_t*) = nullptr;
    int (*deactivate) (jack_client_t*) = nullptr;
    int (*setProcessCallback) (jack_client_t*, JackProcessCallback, void*) = nullptr;
    void (*onShutdown) (jack_client_t*, JackShutdownCallback, void*) = nullptr;
    jack_port_t* (*portRegister) (jack_client_t*, const char*, const char*, unsigned long, unsigned long) = nullptr;
    void* (*portGetBuffer) (jack_port_t*, jack_nframes_t) = nullptr;
    jack_nframes_t (*lastFrameTime) (const jack_client_t*) = nullptr;
    jack_nframes_t (*frameTime) (const jack_client_t*) = nullptr;
    void (*portGetLatencyRange) (jack_port_t*, jack_latency_callback_mode_t, jack_latency_range_t*) = nullptr;
    void (*midiClearBuffer) (void*) = nullptr;
    int (*midiEventWrite) (void*, jack_nframes_t, const jack_midi_data_t*, size_t) = nullptr;
    jack_time_t (*framesToTime) (const jack_client_t*, jack_nframes_t) = nullptr;
    jack_time_t (*getTime)() = nullptr;
    jack_nframes_t (*timeToFrames) (const jack_client_t*, jack_time_t) = nullptr;
    jack_nframes_t (*getSampleRate) (jack_client_t*) = nullptr;
    uint32_t (*midiGetEventCount) (void*) = nullptr;
    int (*midiEventGet) (jack_midi_event_t*, void*, uint32_t) = nullptr;

    bool isComplete() const noexcept
    {
        return clientOpen != nullptr && clientClose != nullptr && activate != nullptr && deactivate != nullptr
            && setProcessCallback != nullptr && onShutdown != nullptr && portRegister != nullptr
            && portGetBuffer != nullptr && lastFrameTime != nullptr && frameTime != nullptr
            && portGetLatencyRange != nullptr
            && midiClearBuffer != nullptr && midiEventWrite != nullptr;
    }

    static const Api& get()
    {
        static const Api api = [] {
            Api a;
            auto* library = dlopen ("libjack.so.0", RTLD_LAZY);

            if (library == nullptr)
                library = dlopen ("libjack.so", RTLD_LAZY);

            if (library == nullptr)
                return a;

            auto find = [library] (auto& function, const char* name) {
                function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (dlsym (library, name));
            };

            find (a.clientOpen, "jack_client_open");
            find (a.clientClose, "jack_client_close");
            find (a.activate, "jack_activate");
            find (a.deactivate, "jack_deactivate");
            find (a.setProcessCallback, "jack_set_process_callback");
            find (a.onShutdown, "jack_on_shutdown");
            find (a.portRegister, "jack_port_register");
            find (a.portGetBuffer, "jack_port_get_buffer");
            find (a.lastFrameTime, "jack_last_frame_time");
            find (a.frameTime, "jack_frame_time");
            find (a.portGetLatencyRange, "jack_port_get_latency_range");
            find (a.midiClearBuffer, "jack_midi_clear_buffer");
            find (a.midiEventWrite, "jack_midi_event_write");
            find (a.framesToTime, "jack_frames_to_time");
            find (a.getTime, "jack_get_time");
            find (a.timeToFrames, "jack_time_to_frames");
            find (a.getSampleRate, "jack_get_sample_rate");
            find (a.midiGetEventCount, "jack_midi_get_event_count");
            find (a.midiEventGet, "jack_midi_event_get");

            // The library stays loaded for the life of the process, as the framework's does.
            return a;
        }();

        return api;
    }
};

struct JackMidiOutput::Client
{
    jack_client_t* handle = nullptr;
    jack_port_t* port = nullptr;
    jack_port_t* inputPort = nullptr; // null where the library cannot read MIDI
    bool active = false;
};

//==============================================================================
JackMidiOutput::JackMidiOutput() : client (std::make_unique<Client>()) {}

std::unique_ptr<JackMidiOutput> JackMidiOutput::open (const juce::String& clientName, const juce::String& portName,
                                                      const juce::String& inputPortName)
{
    const auto& api = Api::get();

    if (! api.isComplete())
        return nullptr;

    jack_status_t status {};
    auto* handle = api.clientOpen (clientName.toRawUTF8(), JackNoStartServer, &status);

    if (handle == nullptr)
        return nullptr;

    std::unique_ptr<JackMidiOutput> output (new JackMidiOutput());
    output->client->handle = handle;
    output->client->port = api.portRegister (handle, portName.toRawUTF8(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);

    if (output->client->port == nullptr)
        return nullptr;

    if (inputPortName.isNotEmpty() && api.midiGetEventCount != nullptr && api.midiEventGet != nullptr)
    {
        output->client->inputPort = api.portRegister (handle, inputPortName.toRawUTF8(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);

        // A quarter frame at 24 frames per second played a fifth as fast, in this server's frames.
        if (api.getSampleRate != nullptr)
            output->mtcReceiver.setLongestPieceGap (MtcDecoder::longestPieceGapFor ((double) api.getSampleRate (handle)));
    }

    api.setProcessCallback (handle, processCallback, output.get());
    api.onShutdown (handle, shutdownCallback, output.get());

    if (api.activate (handle) != 0)
        return nullptr;

    output->client->active = true;
    return output;
}

JackMidiOutput::~JackMidiOutput()
{
    const auto& api = Api::get();

    if (client->handle == nullptr)
        return;

    // After a shutdown the server is gone and only closing the handle is left to do.
    if (client->active && alive.load())
        api.deactivate (client->handle);

    api.clientClose (client->handle);
}

//==============================================================================
void JackMidiOutput::pushBlock (const juce::MidiBuffer& midi, int numSamples, int extraDelaySamples) noexcept
{
    if (midi.isEmpty() || ! alive.load (std::memory_order_relaxed) || numSamples <= 0)
        return;

    const auto nextCycle = (jack_nframes_t) (audioCycleStart (numSamples) + (jack_nframes_t) numSamples + (jack_nframes_t) extraDelaySamples);

    for (const auto metadata : midi)
        if (! queue.push ((juce::int64) (jack_nframes_t) (nextCycle + (jack_nframes_t) metadata.samplePosition),
                          metadata.data, metadata.numBytes))
            numDropped.fetch_add (1, std::memory_order_relaxed);
}

bool JackMidiOutput::timeOfFrame (int numSamples, juce::int64 offset, juce::int64& steadyNanoseconds) noexcept
{
    const auto& api = Api::get();

    if (! alive.load (std::memory_order_relaxed) || numSamples <= 0 || api.framesToTime == nullptr)
        return false;

    const auto frame = (jack_nframes_t) (audioCycleStart (numSamples) + (jack_nframes_t) offset);
    steadyNanoseconds = (juce::int64) api.framesToTime (client->handle, frame) * 1000
        + steadyMinusJackNanoseconds.load (std::memory_order_relaxed);
    return true;
}

bool JackMidiOutput::frameOfTime (int numSamples, juce::int64 steadyNanoseconds, juce::int64& offset) noexcept
{
    const auto& api = Api::get();

    if (! alive.load (std::memory_order_relaxed) || numSamples <= 0 || api.timeToFrames == nullptr)
        return false;

    const auto jackMicroseconds = (steadyNanoseconds - steadyMinusJackNanoseconds.load (std::memory_order_relaxed)) / 1000;
    const auto frame = api.timeToFrames (client->handle, (jack_time_t) juce::jmax ((juce::int64) 0, jackMicroseconds));
    offset = (juce::int32) (frame - (jack_nframes_t) audioCycleStart (numSamples));
    return true;
}

void JackMidiOutput::updateClockOffset() noexcept
{
    // Both are CLOCK_MONOTONIC with the usual JACK builds, and the offset comes out as a few
    // hundred nanoseconds at most; a server on a clock of its own gets its offset from here.
    // Of a few readings the quickest counts: one interrupted between its clock reads is off.
    const auto& api = Api::get();

    if (api.getTime == nullptr)
        return;

    const auto steadyNow = [] {
        return (juce::int64) std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
    };

    juce::int64 bestSpan = std::numeric_limits<juce::int64>::max(), offset = 0;

    for (int i = 0; i < 5; ++i)
    {
        const auto before = steadyNow();
        const auto jack = (juce::int64) api.getTime() * 1000;
        const auto after = steadyNow();

        if (after - before < bestSpan)
        {
            bestSpan = after - before;
            offset = before + (after - before) / 2 - jack;
        }
    }

    steadyMinusJackNanoseconds.store (offset, std::memory_order_relaxed);
}

juce::uint32 JackMidiOutput::audioCycleStart (int numSamples) noexcept
{
    const auto& api = Api::get();

    // Frame times wrap around; all arithmetic on them is modulo 2^32. This client's last frame
    // time is the current cycle's start where the server keeps one for all clients, and may
    // still be the start of the cycle before where it keeps one per client and this client
    // has not run in this cycle yet. Seen ahead of the start this client's own callback noted,
    // it is the shared kind, and exact from then on. Until then the server's estimate of now
    // may move it on by one period, never more: the estimate wanders after a stall.
    auto cycleStart = api.lastFrameTime (client->handle);

    if (ownCycleSeen.load (std::memory_order_acquire))
    {
        const auto known = (jack_nframes_t) ownCycleStart.load (std::memory_order_acquire);

        if ((juce::int32) (cycleStart - known) > 0)
            lastFrameTimeShared = true;

        if (! lastFrameTimeShared)
        {
            const auto sinceStart = (juce::int32) (api.frameTime (client->handle) - cycleStart);

            if (sinceStart >= numSamples - numSamples / 16)
                cycleStart += (jack_nframes_t) numSamples;
        }
    }

    return cycleStart;
}

bool JackMidiOutput::offsetOfFrame (int numSamples, juce::int64 frame, juce::int64& offset) noexcept
{
    if (! alive.load (std::memory_order_relaxed) || numSamples <= 0)
        return false;

    offset = (juce::int32) ((jack_nframes_t) frame - (jack_nframes_t) audioCycleStart (numSamples));
    return true;
}

int JackMidiOutput::getInputCaptureLatency() const noexcept
{
    if (client->inputPort == nullptr)
        return 0;

    jack_latency_range_t range {};
    Api::get().portGetLatencyRange (client->inputPort, JackCaptureLatency, &range);
    return (int) range.max;
}

int JackMidiOutput::getPlaybackLatency() const noexcept
{
    jack_latency_range_t range {};
    Api::get().portGetLatencyRange (client->port, JackPlaybackLatency, &range);
    return (int) range.max;
}

int JackMidiOutput::processCallback (juce::uint32 numFrames, void* self)
{
    return static_cast<JackMidiOutput*> (self)->process (numFrames);
}

void JackMidiOutput::shutdownCallback (void* self)
{
    static_cast<JackMidiOutput*> (self)->alive = false;
}

int JackMidiOutput::process (juce::uint32 numFrames) noexcept
{
    const auto& api = Api::get();
    auto* buffer = api.portGetBuffer (client->port, numFrames);
    api.midiClearBuffer (buffer);

    const auto cycleStart = api.lastFrameTime (client->handle);
    ownCycleStart.store (cycleStart, std::memory_order_release);
    ownCycleSeen.store (true, std::memory_order_release);

    readInput (numFrames, cycleStart);
    jack_nframes_t earliest = 0;

    while (const auto* event = queue.peek())
    {
        const auto ahead = (juce::int32) ((jack_nframes_t) event->due - cycleStart);

        if (ahead >= (juce::int32) numFrames)
            break;

        // A message that missed its cycle (the audio client ran late) leaves as early as it
        // can, still in order.
        const auto offset = juce::jmax (earliest, (jack_nframes_t) juce::jmax (0, ahead));

        if (api.midiEventWrite (buffer, offset, event->bytes, (size_t) event->size) != 0)
            numDropped.fetch_add (1, std::memory_order_relaxed);

        earliest = offset;
        queue.pop();
    }

    return 0;
}

void JackMidiOutput::readInput (juce::uint32 numFrames, juce::uint32 cycleStart) noexcept
{
    if (client->inputPort == nullptr)
        return;

    const auto& api = Api::get();
    auto* buffer = api.portGetBuffer (client->inputPort, numFrames);
    const auto count = api.midiGetEventCount (buffer);

    // The decoder measures the gaps between pieces, so it is given frame times that do not
    // wrap around; the audio client takes them modulo 2^32 again.
    if (inputFramesSeen)
        unwrappedCycleStart += (juce::int64) (jack_nframes_t) (cycleStart - lastInputCycleStart);
    else
        unwrappedCycleStart = (juce::int64) cycleStart;

    inputFramesSeen = true;
    lastInputCycleStart = cycleStart;

    for (uint32_t i = 0; i < count; ++i)
    {
        jack_midi_event_t event {};

        if (api.midiEventGet (&event, buffer, i) == 0 && event.buffer != nullptr)
            mtcReceiver.handle (event.buffer, (int) juce::jmin (event.size, (size_t) 64), unwrappedCycleStart + (juce::int64) event.time);
    }
}

} // namespace ZelStandalone

#endif
