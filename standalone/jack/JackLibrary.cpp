/*
 * Loads the JACK library at run time, so the program also starts on machines without it.
 * JackLibrary::get() fills one shared table of function pointers on first use, and callers ask
 * isComplete() before they open a client. findJackAudioPorts() uses that table to list port names
 * for the device and the device scan.
 */
#include "JackLibrary.h"

#if JUCE_LINUX

    #include <dlfcn.h>

namespace ZelStandalone
{

// True only if every function listed here was found. getCycleTimes is left out on purpose of being
// optional: process() tests that pointer itself. Any other function added to the table belongs in
// this list too, or callers could call through null.
bool JackLibrary::isComplete() const noexcept
{
    const void* const all[] = {
        (const void*) clientOpen,
        (const void*) clientClose,
        (const void*) activate,
        (const void*) deactivate,
        (const void*) setProcessCallback,
        (const void*) setXRunCallback,
        (const void*) setPortConnectCallback,
        (const void*) onShutdown,
        (const void*) setBufferSizeCallback,
        (const void*) setLatencyCallback,
        (const void*) portSetLatencyRange,
        (const void*) portRegister,
        (const void*) portGetBuffer,
        (const void*) portName,
        (const void*) portConnected,
        (const void*) portDisconnect,
        (const void*) getPorts,
        (const void*) connect,
        (const void*) free,
        (const void*) getBufferSize,
        (const void*) getSampleRate,
        (const void*) lastFrameTime,
        (const void*) portGetLatencyRange,
        (const void*) framesToTime,
        (const void*) timeToFrames,
        (const void*) getTime,
        (const void*) midiClearBuffer,
        (const void*) midiEventWrite,
        (const void*) midiGetEventCount,
        (const void*) midiEventGet,
    };

    for (const auto* function : all)
        if (function == nullptr)
            return false;

    return true;
}

const JackLibrary& JackLibrary::get()
{
    // A static local is initialised once, even if several threads arrive together, and is only
    // read afterwards.
    static const JackLibrary library = [] {
        JackLibrary l;
        // The versioned name comes first because the plain one is often installed only with
        // development packages.
        auto* handle = dlopen ("libjack.so.0", RTLD_LAZY);

        if (handle == nullptr)
            handle = dlopen ("libjack.so", RTLD_LAZY);

        if (handle == nullptr)
            return l;

        // Takes the pointer type from the field itself. Nothing checks it against the symbol, so
        // each field must be paired with the right name below. dlsym() gives null for a symbol the
        // library lacks, which isComplete() then notices.
        auto find = [handle] (auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (dlsym (handle, name));
        };

        find (l.clientOpen, "jack_client_open");
        find (l.clientClose, "jack_client_close");
        find (l.activate, "jack_activate");
        find (l.deactivate, "jack_deactivate");
        find (l.setProcessCallback, "jack_set_process_callback");
        find (l.setXRunCallback, "jack_set_xrun_callback");
        find (l.setPortConnectCallback, "jack_set_port_connect_callback");
        find (l.onShutdown, "jack_on_shutdown");
        find (l.setBufferSizeCallback, "jack_set_buffer_size_callback");
        find (l.setLatencyCallback, "jack_set_latency_callback");
        find (l.portSetLatencyRange, "jack_port_set_latency_range");
        find (l.portRegister, "jack_port_register");
        find (l.portGetBuffer, "jack_port_get_buffer");
        find (l.portName, "jack_port_name");
        find (l.portConnected, "jack_port_connected");
        find (l.portDisconnect, "jack_port_disconnect");
        find (l.getPorts, "jack_get_ports");
        find (l.connect, "jack_connect");
        find (l.free, "jack_free");
        find (l.getBufferSize, "jack_get_buffer_size");
        find (l.getSampleRate, "jack_get_sample_rate");
        find (l.lastFrameTime, "jack_last_frame_time");
        find (l.portGetLatencyRange, "jack_port_get_latency_range");
        find (l.framesToTime, "jack_frames_to_time");
        find (l.timeToFrames, "jack_time_to_frames");
        find (l.getTime, "jack_get_time");
        find (l.getCycleTimes, "jack_get_cycle_times");
        find (l.midiClearBuffer, "jack_midi_clear_buffer");
        find (l.midiEventWrite, "jack_midi_event_write");
        find (l.midiGetEventCount, "jack_midi_get_event_count");
        find (l.midiEventGet, "jack_midi_event_get");

        // The library stays loaded for the life of the process, as the framework's does.
        return l;
    }();

    return library;
}

// Lists the full "client:port" names of the audio ports whose flags match, in the order JACK
// returns them; a null client gives an empty list.
juce::StringArray findJackAudioPorts (jack_client_t* client, unsigned long flags)
{
    const auto& jack = JackLibrary::get();
    juce::StringArray names;

    if (client == nullptr)
        return names;

    // JACK returns null when nothing matches, and otherwise an array that ends with a null
    // pointer.
    if (auto** ports = jack.getPorts (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags))
    {
        for (auto** p = ports; *p != nullptr; ++p)
            names.add (juce::CharPointer_UTF8 (*p));

        // The array belongs to the caller but must be released by JACK's own function; the names
        // have been copied into strings by then.
        jack.free (ports);
    }

    return names;
}

} // namespace ZelStandalone

#endif
