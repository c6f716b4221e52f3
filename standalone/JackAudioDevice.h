#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#if JUCE_LINUX

    #include "JackMidiOutput.h"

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
    same type name, device names and port names; the chosen channels are connected on open;
    the active channels are the connected ports, and the callback restarts when they change.
    Unlike it, closing the device disconnects only the audio ports, so connections made to the
    MIDI ports survive a change of channels, and the callback also runs while no audio port is
    connected, so MIDI Time Code flows without audio.
*/
class JackAudioDevice : public juce::AudioIODevice, private juce::AsyncUpdater
{
public:
    struct Names
    {
        juce::String client, midiOutput, midiInput; // an empty MIDI name: no such port
    };

    /** Opens the client and registers its ports; a device without a server says so in open(). */
    JackAudioDevice (const Names&, const juce::String& inputDevice, const juce::String& outputDevice,
                     std::function<void()> channelsChanged);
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

    int getCurrentBufferSizeSamples() override;
    double getCurrentSampleRate() override;
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override;
    int getInputLatencyInSamples() override;
    int getXRunCount() const noexcept override { return xruns.load (std::memory_order_relaxed); }

    /** The MIDI ports, or null where none could be registered. Lives as long as the device. */
    JackMidiOutput* getMidiPorts() const noexcept { return midi.get(); }

    const juce::String inputDevice, outputDevice;

private:
    static int processCallback (jack_nframes_t, void*);
    static int xrunCallback (void*);
    static void portConnectCallback (jack_port_id_t, jack_port_id_t, int, void*);
    static void shutdownCallback (void*);

    int process (jack_nframes_t numFrames) noexcept;
    void handleAsyncUpdate() override;
    void updateActivePorts();
    /** The full names of the chosen device's audio ports of one direction, in JACK's order. */
    juce::StringArray devicePorts (const juce::String& device, bool theirInputs) const;

    jack_client_t* client = nullptr;
    std::vector<jack_port_t*> inputPorts, outputPorts;
    std::vector<const float*> inputData; // the audio thread's, sized once
    std::vector<float*> outputData;
    std::unique_ptr<JackMidiOutput> midi;
    bool activated = false, deviceOpen = false;
    std::atomic<bool> serverGone { false };
    std::atomic<int> xruns { 0 };
    juce::String lastError;

    // Held by the audio thread for a callback, by the message thread to swap the callback or
    // the active channels.
    juce::CriticalSection callbackLock;
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::BigInteger activeInputs, activeOutputs;
    std::function<void()> channelsChanged;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackAudioDevice)
};

//==============================================================================
/** Lists as devices the JACK clients that have audio ports, as the framework's JACK type
    does, and opens them as JackAudioDevice.
*/
class JackAudioDeviceType : public juce::AudioIODeviceType
{
public:
    explicit JackAudioDeviceType (const JackAudioDevice::Names&);

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice*, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

private:
    JackAudioDevice::Names names;
    juce::StringArray inputNames, outputNames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackAudioDeviceType)
};

} // namespace ZelStandalone

#endif
