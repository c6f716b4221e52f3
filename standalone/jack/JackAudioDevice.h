#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#if JUCE_LINUX

    #include "JackMidiOutput.h"
    #include "JackPortSet.h"

    #include <atomic>
    #include <functional>
    #include <memory>
    #include <vector>

namespace ZelStandalone
{

//==============================================================================
/** The program's audio device on JACK: one client with an input port for every output port
    of the chosen input client ("system", say), an output port for every input port of the
    chosen output client, and the MIDI ports beside them.

    The framework's JACK device keeps its client to itself, so MIDI ports would need a second
    client, which JACK wakes every period whatever it does. Here they share the audio client's
    process callback: the MIDI ports are served around the audio callback in the same cycle.

    It behaves as the framework's device does where users and stored settings can tell: the
    same type name, device names and port names, and the chosen channels are connected on
    open. Unlike it, it follows the server without a restart, since a restart loses the
    stream the timecode clock counts in:
    - The server may change its period at any moment (PipeWire does whenever another program
      asks for another latency, and tells of it only after the first cycles of the new size).
      A cycle longer than the block the callback was started with is played as several
      blocks of at most that size, so no buffer the callback prepared is ever overrun.
    - The callback is given the chosen channels for as long as it runs. Re-patching changes
      what they carry: the callback hears the input ports that are connected, in port order
      (any beyond the chosen count mixed into the last), and silence for the rest; a port
      that loses its source is a dropout, as silence on a cable is.
    - Latencies are read again whenever the server says they changed, after a period change
      and after every connection, and are there for the audio thread to read.
    Closing disconnects only the audio ports, so connections made to the MIDI ports survive a
    change of channels, and the callback also runs while no audio port is connected, so MIDI
    Time Code flows without audio.
*/
class JackAudioDevice : public juce::AudioIODevice, private juce::AsyncUpdater
{
public:
    struct Names
    {
        juce::String client, midiOutput, midiInput; // an empty MIDI name: no such port
    };

    /** Opens the client and registers its ports; a device without a server says so in open().
        `listChanged` is called on the message thread when the server goes away.
    */
    JackAudioDevice (const Names&, const juce::String& inputDevice, const juce::String& outputDevice,
                     std::function<void()> listChanged);
    ~JackAudioDevice() override;

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override { return getCurrentBufferSizeSamples(); }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override { return deviceOpen; }
    void start (juce::AudioIODeviceCallback*) override;
    void stop() override;
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return lastError; }

    /** The server's period now; any thread. */
    int getCurrentBufferSizeSamples() override;
    double getCurrentSampleRate() override;
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    /** The longest latency of the ports of each direction, as last read; any thread. */
    int getOutputLatencyInSamples() override { return ports.getOutputLatency(); }
    int getInputLatencyInSamples() override { return ports.getInputLatency(); }
    int getXRunCount() const noexcept override { return xruns.load (std::memory_order_relaxed); }

    /** The MIDI ports, or null where none could be registered. Lives as long as the device. */
    JackMidiOutput* getMidiPorts() const noexcept { return midi.get(); }

    /** Which input ports are connected now, as the callback hears them (bit i: in_{i+1}). */
    juce::BigInteger getConnectedInputPorts() const;

    /** Called on the message thread after the server's period or latencies changed. */
    std::function<void()> onTimingChanged;

    /** The current cycle as jack_get_cycle_times() gives it (its first frame's time and the
        next cycle's, on JACK's clock, which is CLOCK_MONOTONIC's in microseconds), and where
        the block the callback is playing starts in it. Audio callback only; false where the
        library has no cycle times.
    */
    struct CycleTimes
    {
        jack_nframes_t frames = 0, blockOffset = 0;
        jack_time_t currentUsecs = 0, nextUsecs = 0;
        float periodUsecs = 0.0f;
    };

    bool getCycleTimes (CycleTimes& out) const noexcept
    {
        out = cycleTimes;
        return cycleTimesValid;
    }

    const juce::String inputDevice, outputDevice;

private:
    static int processCallback (jack_nframes_t, void*);
    static int xrunCallback (void*);
    static int bufferSizeCallback (jack_nframes_t, void*);
    static void latencyCallback (jack_latency_callback_mode_t, void*);
    static void portConnectCallback (jack_port_id_t, jack_port_id_t, int, void*);
    static void shutdownCallback (void*);

    int process (jack_nframes_t numFrames) noexcept;
    void playBlock (jack_nframes_t offset, int numFrames, juce::uint64 connected) noexcept;
    void handleAsyncUpdate() override;
    void readLatencies() noexcept;
    /** The full names of the chosen device's audio ports of one direction, in JACK's order. */
    juce::StringArray devicePorts (const juce::String& device, bool theirInputs) const;

    jack_client_t* client = nullptr;
    JackPortSet ports;
    std::vector<const float*> inputBase, inputData; // the audio thread's, sized once
    std::vector<float*> outputBase, outputData;
    std::unique_ptr<JackMidiOutput> midi;
    bool activated = false, deviceOpen = false;
    std::atomic<bool> serverGone { false };
    std::atomic<int> xruns { 0 }, period { 0 }, startingPeriod { 0 };
    juce::String lastError;
    CycleTimes cycleTimes; // the process thread's
    bool cycleTimesValid = false;

    // Held by the message thread to swap the callback; the audio thread only tries it, and
    // plays silence in the rare cycle that finds it taken.
    juce::CriticalSection callbackLock;
    juce::AudioIODeviceCallback* callback = nullptr;
    int preparedFrames = 0;                // the largest block the callback is given
    juce::HeapBlock<float> silence, spill; // preparedFrames each
    int numInputSlots = 0, numOutputSlots = 0;
    juce::BigInteger activeInputs, activeOutputs;
    std::function<void()> listChanged;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackAudioDevice)
};

} // namespace ZelStandalone

#endif
