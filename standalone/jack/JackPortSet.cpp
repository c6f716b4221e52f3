/*
 * Registers the client's audio ports and condenses what the server reports of them into a
 * connection mask and two latencies. These are atomics, so the process thread can load them
 * without calling JACK. The port lists are filled at registration, and the other methods walk
 * them.
 */
#include "JackPortSet.h"

#if JUCE_LINUX

namespace ZelStandalone
{

namespace
{
// The largest maximum among the ports, or 0 when there are none.
int longestLatency (const std::vector<jack_port_t*>& ports, jack_latency_callback_mode_t mode)
{
    int latency = 0;

    for (auto* port : ports)
    {
        jack_latency_range_t range {};
        JackLibrary::get().portGetLatencyRange (port, mode, &range);
        latency = juce::jmax (latency, (int) range.max);
    }

    return latency;
}
} // namespace

void JackPortSet::registerOn (jack_client_t* client, int numInputs, int numOutputs)
{
    const auto& jack = JackLibrary::get();

    for (int i = 0; i < numInputs; ++i)
        inputs.push_back (jack.portRegister (client, ("in_" + juce::String (i + 1)).toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));

    for (int i = 0; i < numOutputs; ++i)
        outputs.push_back (jack.portRegister (client, ("out_" + juce::String (i + 1)).toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
}

void JackPortSet::readConnections()
{
    juce::uint64 mask = 0;

    // Bit i stands for input i, so the first and third connected give 5. The bound also keeps the
    // shift below the mask's 64 bits.
    for (size_t i = 0; i < inputs.size() && i < (size_t) maxFollowed; ++i)
        if (JackLibrary::get().portConnected (inputs[i]) > 0)
            mask |= (juce::uint64) 1 << i;

    connectedInputs.store (mask, std::memory_order_relaxed);
}

void JackPortSet::readLatencies() noexcept
{
    inputLatency.store (longestLatency (inputs, JackCaptureLatency), std::memory_order_relaxed);
    outputLatency.store (longestLatency (outputs, JackPlaybackLatency), std::memory_order_relaxed);
}

void JackPortSet::propagateLatency (jack_latency_callback_mode_t mode, jack_port_t* midiInput, jack_port_t* midiOutput) noexcept
{
    // Capture latency runs downstream, from inputs to outputs, and playback latency upstream, from
    // outputs to inputs.
    const bool capture = mode == JackCaptureLatency;
    const auto& from = capture ? inputs : outputs;
    const auto& to = capture ? outputs : inputs;
    auto* midiFrom = capture ? midiInput : midiOutput;
    auto* midiTo = capture ? midiOutput : midiInput;

    const auto& jack = JackLibrary::get();
    jack_latency_range_t widest { 0, 0 };
    bool any = false;

    const auto widen = [&] (jack_port_t* port) {
        jack_latency_range_t range {};
        jack.portGetLatencyRange (port, mode, &range);
        // The first port sets the range outright, or the minimum would stay at the initial 0.
        // Ranges of 128 to 256 and 64 to 512 give 64 to 512.
        widest.min = any ? juce::jmin (widest.min, range.min) : range.min;
        widest.max = any ? juce::jmax (widest.max, range.max) : range.max;
        any = true;
    };

    for (auto* port : from)
        widen (port);

    if (midiFrom != nullptr)
        widen (midiFrom);

    // Runs after every source port has been read; without any, the range set is 0 to 0.
    for (auto* port : to)
        jack.portSetLatencyRange (port, mode, &widest);

    if (midiTo != nullptr)
        jack.portSetLatencyRange (midiTo, mode, &widest);
}

} // namespace ZelStandalone

#endif
