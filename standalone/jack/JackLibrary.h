#pragma once

#include <juce_core/juce_core.h>

#if JUCE_LINUX

    #include <jack/jack.h>
    #include <jack/midiport.h>

namespace ZelStandalone
{

//==============================================================================
/** The libjack entry points the JACK device and its MIDI ports use, looked up once in the
    library the system provides, so that the program starts and runs without it. All null
    when there is none.
*/
struct JackLibrary
{
    jack_client_t* (*clientOpen) (const char*, jack_options_t, jack_status_t*, ...) = nullptr;
    int (*clientClose) (jack_client_t*) = nullptr;
    int (*activate) (jack_client_t*) = nullptr;
    int (*deactivate) (jack_client_t*) = nullptr;
    int (*setProcessCallback) (jack_client_t*, JackProcessCallback, void*) = nullptr;
    int (*setXRunCallback) (jack_client_t*, JackXRunCallback, void*) = nullptr;
    int (*setPortConnectCallback) (jack_client_t*, JackPortConnectCallback, void*) = nullptr;
    void (*onShutdown) (jack_client_t*, JackShutdownCallback, void*) = nullptr;
    int (*setBufferSizeCallback) (jack_client_t*, JackBufferSizeCallback, void*) = nullptr;
    int (*setLatencyCallback) (jack_client_t*, JackLatencyCallback, void*) = nullptr;
    jack_port_t* (*portRegister) (jack_client_t*, const char*, const char*, unsigned long, unsigned long) = nullptr;
    void* (*portGetBuffer) (jack_port_t*, jack_nframes_t) = nullptr;
    const char* (*portName) (const jack_port_t*) = nullptr;
    int (*portConnected) (const jack_port_t*) = nullptr;
    int (*portDisconnect) (jack_client_t*, jack_port_t*) = nullptr;
    const char** (*getPorts) (jack_client_t*, const char*, const char*, unsigned long) = nullptr;
    int (*connect) (jack_client_t*, const char*, const char*) = nullptr;
    void (*free) (void*) = nullptr;
    jack_nframes_t (*getBufferSize) (jack_client_t*) = nullptr;
    jack_nframes_t (*getSampleRate) (jack_client_t*) = nullptr;
    jack_nframes_t (*lastFrameTime) (const jack_client_t*) = nullptr;
    void (*portGetLatencyRange) (jack_port_t*, jack_latency_callback_mode_t, jack_latency_range_t*) = nullptr;
    void (*portSetLatencyRange) (jack_port_t*, jack_latency_callback_mode_t, jack_latency_range_t*) = nullptr;
    jack_time_t (*framesToTime) (const jack_client_t*, jack_nframes_t) = nullptr;
    jack_nframes_t (*timeToFrames) (const jack_client_t*, jack_time_t) = nullptr;
    jack_time_t (*getTime)() = nullptr;
    /** Optional: servers and libraries without it leave it null. */
    int (*getCycleTimes) (const jack_client_t*, jack_nframes_t*, jack_time_t*, jack_time_t*, float*) = nullptr;
    void (*midiClearBuffer) (void*) = nullptr;
    int (*midiEventWrite) (void*, jack_nframes_t, const jack_midi_data_t*, size_t) = nullptr;
    uint32_t (*midiGetEventCount) (void*) = nullptr;
    int (*midiEventGet) (jack_midi_event_t*, void*, uint32_t) = nullptr;

    /** Everything an audio client with MIDI ports calls. */
    bool isComplete() const noexcept;

    static const JackLibrary& get();
};

/** The full names of the audio ports jack_get_ports() finds with `flags`, released as JACK asks. */
juce::StringArray findJackAudioPorts (jack_client_t*, unsigned long flags);

/** "system" of "system:capture_1". */
inline juce::String jackClientOf (const juce::String& portName) { return portName.upToFirstOccurrenceOf (":", false, false); }

} // namespace ZelStandalone

#endif
