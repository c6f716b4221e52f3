#pragma once

#include <juce_core/juce_core.h>

#if JUCE_LINUX

    #include "JackLibrary.h"

    #include <atomic>
    #include <vector>

namespace ZelStandalone
{

//==============================================================================
/** The audio ports of the program's JACK client, and what the server says of them: which
    inputs are connected and how long the ports' latencies are.

    What the server says is read on its notification thread or the message thread, when it
    tells of a change, and kept for the process thread, which must not ask.
*/
class JackPortSet
{
public:
    /** The connection mask's width; inputs past it are never heard. */
    static constexpr int maxFollowed = 64;

    /** Registers `inputs` ports in_1... and `outputs` ports out_1... on a client not yet active. */
    void registerOn (jack_client_t*, int inputs, int outputs);

    const std::vector<jack_port_t*>& getInputs() const noexcept { return inputs; }
    const std::vector<jack_port_t*>& getOutputs() const noexcept { return outputs; }

    /** Not the process thread. */
    void readConnections();
    juce::uint64 getConnectedInputs() const noexcept { return connectedInputs.load (std::memory_order_relaxed); }

    /** Not the process thread. */
    void readLatencies() noexcept;
    int getInputLatency() const noexcept { return inputLatency.load (std::memory_order_relaxed); }
    int getOutputLatency() const noexcept { return outputLatency.load (std::memory_order_relaxed); }

    /** The client's latency callback: what JACK does for a client without one. Each port of
        one direction gets the widest range of the other direction's ports, the MIDI ports
        given included; no input reaches an output here, so nothing is added.
    */
    void propagateLatency (jack_latency_callback_mode_t, jack_port_t* midiInput, jack_port_t* midiOutput) noexcept;

private:
    std::vector<jack_port_t*> inputs, outputs;
    std::atomic<juce::uint64> connectedInputs { 0 };
    std::atomic<int> inputLatency { 0 }, outputLatency { 0 };
};

} // namespace ZelStandalone

#endif
