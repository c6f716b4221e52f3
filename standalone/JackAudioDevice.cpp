/*
 * Runs one JACK client as an audio device and lists the other clients as devices to choose from.
 * The constructor opens the client, registers its ports and sets its callbacks; open() activates
 * it and connects the chosen channels, and start() hands over the audio callback. JACK's thread
 * then calls process() every period, with the MIDI ports served before and after the audio.
 * Changes of connection and the loss of the server arrive on JACK's threads and are passed to the
 * message thread, which restarts or stops the callback. The callback and the active channels are
 * shared with the audio thread under callbackLock.
 */
#include "JackAudioDevice.h"

#if JUCE_LINUX

namespace ZelStandalone
{

namespace
{
/** The full names of the audio ports jack_get_ports() finds, released as JACK asks. */
juce::StringArray audioPorts (jack_client_t* client, unsigned long flags)
{
    const auto& jack = JackLibrary::get();
    juce::StringArray names;

    // Without a client the list is empty, so a device that found no server reports no channels.
    if (client == nullptr)
        return names;

    // The null name pattern matches every port, and the type pattern leaves out MIDI ports. JACK
    // returns null, not an empty array, when nothing matches.
    if (auto** ports = jack.getPorts (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags))
    {
        for (auto** p = ports; *p != nullptr; ++p)
            names.add (juce::CharPointer_UTF8 (*p));

        // JACK allocated the array, so JACK's own function releases it, after the names have been
        // copied into strings.
        jack.free (ports);
    }

    return names;
}

// Takes the worst case over the ports: maxima of 256 and 1024 frames give 1024. With no ports the
// result is 0.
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

// JACK's full port names have the form client:port. The split is at the first colon, so
// "system:capture_1" gives "system" and "capture_1", and a further colon stays in the port's part.
juce::String clientOf (const juce::String& portName) { return portName.upToFirstOccurrenceOf (":", false, false); }
juce::String shortNameOf (const juce::String& portName) { return portName.fromFirstOccurrenceOf (":", false, false); }
} // namespace

//==============================================================================
JackAudioDevice::JackAudioDevice (const Names& names, const juce::String& inputName, const juce::String& outputName,
                                  std::function<void()> onChannelsChanged)
    : juce::AudioIODevice (outputName.isEmpty() ? inputName : outputName, "JACK"),
      inputDevice (inputName),
      outputDevice (outputName),
      channelsChanged (std::move (onChannelsChanged))
{
    const auto& jack = JackLibrary::get();

    // From here an early return leaves client null, which open() reports as an error and the
    // getters answer with empty lists or 0.
    if (! jack.isComplete())
        return;

    jack_status_t status {};
    // JackNoStartServer makes the call fail when no server runs, where JACK might otherwise launch
    // one.
    client = jack.clientOpen (names.client.toRawUTF8(), JackNoStartServer, &status);

    if (client == nullptr)
        return;

    // The chosen device's ports can be counted only now that the client is open. These counts fix
    // the number of our own ports for the life of the device; a name that matches no client gives
    // none.
    const auto inputs = getInputChannelNames().size();
    const auto outputs = getOutputChannelNames().size();

    for (int i = 0; i < inputs; ++i)
        inputPorts.push_back (jack.portRegister (client, ("in_" + juce::String (i + 1)).toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));

    for (int i = 0; i < outputs; ++i)
        outputPorts.push_back (jack.portRegister (client, ("out_" + juce::String (i + 1)).toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));

    // Sized to the largest number of channels that can be active, so process() fills them without
    // allocating on the audio thread.
    inputData.resize (inputPorts.size());
    outputData.resize (outputPorts.size());

    if (names.midiOutput.isNotEmpty())
        midi = JackMidiOutput::registerOn (client, names.midiOutput, names.midiInput);

    // JACK accepts these callbacks only while the client is inactive, so they are set here, before
    // open() activates it. By now the ports and buffers that process() reads are in place.
    jack.setProcessCallback (client, processCallback, this);
    jack.setXRunCallback (client, xrunCallback, this);
    jack.setPortConnectCallback (client, portConnectCallback, this);
    jack.onShutdown (client, shutdownCallback, this);
}

JackAudioDevice::~JackAudioDevice()
{
    // Stops the audio callback and drops the audio connections while the client handle is still
    // valid.
    close();

    if (client != nullptr)
    {
        const auto& jack = JackLibrary::get();

        // After a shutdown only closing the handle is left to do. Once deactivated the
        // client calls back no more, so nothing can trigger an update after the cancel.
        if (activated && ! serverGone.load())
            jack.deactivate (client);

        jack.clientClose (client);
    }

    // Must follow the end of JACK's callbacks: an update triggered after the cancel would reach a
    // destroyed object.
    cancelPendingUpdate();
}

//==============================================================================
juce::StringArray JackAudioDevice::devicePorts (const juce::String& device, bool theirInputs) const
{
    juce::StringArray names;

    // The direction is seen from the other client: its output ports feed our inputs, so callers
    // pass false for the input device and true for the output device.
    for (const auto& port : audioPorts (client, theirInputs ? JackPortIsInput : JackPortIsOutput))
        if (clientOf (port) == device)
            names.add (port);

    return names;
}

juce::StringArray JackAudioDevice::getInputChannelNames()
{
    juce::StringArray names;

    for (const auto& port : devicePorts (inputDevice, false))
        names.add (shortNameOf (port));

    return names;
}

juce::StringArray JackAudioDevice::getOutputChannelNames()
{
    juce::StringArray names;

    for (const auto& port : devicePorts (outputDevice, true))
        names.add (shortNameOf (port));

    return names;
}

juce::Array<double> JackAudioDevice::getAvailableSampleRates()
{
    if (client == nullptr)
        return {};

    // The server sets the rate for all its clients, so the list has exactly one entry; the same
    // holds for the buffer size below.
    return { (double) JackLibrary::get().getSampleRate (client) };
}

juce::Array<int> JackAudioDevice::getAvailableBufferSizes()
{
    if (client == nullptr)
        return {};

    return { (int) JackLibrary::get().getBufferSize (client) };
}

int JackAudioDevice::getCurrentBufferSizeSamples()
{
    return client != nullptr ? (int) JackLibrary::get().getBufferSize (client) : 0;
}

double JackAudioDevice::getCurrentSampleRate()
{
    return client != nullptr ? (double) JackLibrary::get().getSampleRate (client) : 0.0;
}

int JackAudioDevice::getInputLatencyInSamples()
{
    return longestLatency (inputPorts, JackCaptureLatency);
}

int JackAudioDevice::getOutputLatencyInSamples()
{
    return longestLatency (outputPorts, JackPlaybackLatency);
}

//==============================================================================
juce::String JackAudioDevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double, int)
{
    const auto& jack = JackLibrary::get();

    // Opening again starts from no audio connections, so channels chosen earlier don't stay
    // connected beside the new ones.
    close();
    lastError.clear();

    if (client == nullptr || serverGone.load())
        return lastError = "No JACK server is running";

    // Activation happens once and outlasts close(). It has to precede the connections below, since
    // JACK connects only ports of active clients.
    if (! activated)
    {
        if (jack.activate (client) != 0)
            return lastError = "JACK would not activate the client";

        activated = true;
    }

    // The count of xruns covers the time since the latest open.
    xruns.store (0, std::memory_order_relaxed);

    // JACK's sample rate and period are the server's; only the channels are ours to choose.
    const auto sources = devicePorts (inputDevice, false);

    // Ports are paired by index: with bits 0 and 2 set, the first source goes to in_1 and the
    // third to in_3. The source list is read afresh and may have changed in length since our ports
    // were registered, hence both bounds.
    for (int i = 0; i < sources.size() && i < (int) inputPorts.size(); ++i)
        if (inputChannels[i])
            jack.connect (client, sources[i].toRawUTF8(), jack.portName (inputPorts[(size_t) i]));

    const auto destinations = devicePorts (outputDevice, true);

    for (int i = 0; i < destinations.size() && i < (int) outputPorts.size(); ++i)
        if (outputChannels[i])
            jack.connect (client, jack.portName (outputPorts[(size_t) i]), destinations[i].toRawUTF8());

    // Set before the call below, which does nothing while the device counts as closed. That call
    // reads back which ports are really connected.
    deviceOpen = true;
    updateActivePorts();
    return {};
}

void JackAudioDevice::close()
{
    // The callback is stopped before its ports lose their connections. The notices those
    // disconnections cause then find deviceOpen false and restart nothing.
    stop();

    // The client stays active, so the MIDI ports keep their connections and their cycles.
    if (deviceOpen && client != nullptr && ! serverGone.load())
    {
        for (auto* port : inputPorts)
            JackLibrary::get().portDisconnect (client, port);

        for (auto* port : outputPorts)
            JackLibrary::get().portDisconnect (client, port);
    }

    deviceOpen = false;
}

void JackAudioDevice::start (juce::AudioIODeviceCallback* newCallback)
{
    // Null is accepted even on a closed device, so stop() can be called at any time; a real
    // callback needs an open one. Passing the current callback again changes nothing.
    if (newCallback == callback || (newCallback != nullptr && ! deviceOpen))
        return;

    // The new callback prepares itself before the swap, so the audio thread can't call it
    // unprepared.
    if (newCallback != nullptr)
        newCallback->audioDeviceAboutToStart (this);

    auto* oldCallback = callback;

    {
        // Holding the lock means the audio thread is not inside the old callback. After the swap
        // it can't enter it again, so audioDeviceStopped() below never overlaps an audio call.
        const juce::ScopedLock sl (callbackLock);
        callback = newCallback;
    }

    if (oldCallback != nullptr)
        oldCallback->audioDeviceStopped();
}

void JackAudioDevice::stop()
{
    start (nullptr);
}

//==============================================================================
void JackAudioDevice::updateActivePorts()
{
    if (! deviceOpen || client == nullptr)
        return;

    const auto& jack = JackLibrary::get();
    juce::BigInteger inputs, outputs;

    // Any connection counts, including one made by another program. Ports in_1 and in_3 connected
    // give bits 0 and 2.
    for (size_t i = 0; i < inputPorts.size(); ++i)
        if (jack.portConnected (inputPorts[i]) > 0)
            inputs.setBit ((int) i);

    for (size_t i = 0; i < outputPorts.size(); ++i)
        if (jack.portConnected (outputPorts[i]) > 0)
            outputs.setBit ((int) i);

    // JACK also reports connections between other clients; those end here and leave the audio
    // running.
    if (inputs == activeInputs && outputs == activeOutputs)
        return;

    // The callback learns the new channel counts the way it learns of any device: restarted.
    auto* running = callback;
    // stop() sets callback to null, which is why it was kept in running first.
    stop();

    {
        // process() reads both sets under the same lock, so it never sees new inputs with old
        // outputs.
        const juce::ScopedLock sl (callbackLock);
        activeInputs = inputs;
        activeOutputs = outputs;
    }

    if (running != nullptr)
        start (running);

    // Called last, so a listener that asks for the active channels gets the new ones.
    if (channelsChanged != nullptr)
        channelsChanged();
}

void JackAudioDevice::handleAsyncUpdate()
{
    // Checked first because the client can no longer be asked about its ports once the server has
    // gone.
    if (serverGone.load())
    {
        // The audio thread is gone with the server; whoever listens hears that it stopped.
        stop();
        deviceOpen = false;

        if (channelsChanged != nullptr)
            channelsChanged();

        return;
    }

    updateActivePorts();
}

//==============================================================================
int JackAudioDevice::processCallback (jack_nframes_t numFrames, void* self)
{
    return static_cast<JackAudioDevice*> (self)->process (numFrames);
}

int JackAudioDevice::xrunCallback (void* self)
{
    // Relaxed order is enough, as the count guards no other data.
    static_cast<JackAudioDevice*> (self)->xruns.fetch_add (1, std::memory_order_relaxed);
    return 0;
}

void JackAudioDevice::portConnectCallback (jack_port_id_t, jack_port_id_t, int, void* self)
{
    // This runs on a JACK thread, while ports are examined and callbacks restarted on the message
    // thread. Several notices in quick succession merge into one update.
    static_cast<JackAudioDevice*> (self)->triggerAsyncUpdate();
}

void JackAudioDevice::shutdownCallback (void* self)
{
    auto* device = static_cast<JackAudioDevice*> (self);
    // Set before the update is triggered, so handleAsyncUpdate() is sure to see it and takes the
    // shutdown path.
    device->serverGone = true;

    if (device->midi != nullptr)
        device->midi->serverShutDown();

    device->triggerAsyncUpdate();
}

int JackAudioDevice::process (jack_nframes_t numFrames) noexcept
{
    const auto& jack = JackLibrary::get();

    // Comes before the audio callback, so the cycle's start time and incoming MIDI are up to date
    // when the callback runs.
    if (midi != nullptr)
        midi->beginCycle (numFrames);

    {
        // The lock covers both the collecting of buffers and the callback, so the channel counts
        // passed on match those the callback was started with.
        const juce::ScopedLock sl (callbackLock);
        int numInputs = 0, numOutputs = 0;

        // Active ports are packed without gaps: with bits 0 and 2 set, in_1 fills slot 0, in_3
        // fills slot 1 and numInputs is 2. Outputs are packed the same way.
        for (size_t i = 0; i < inputPorts.size(); ++i)
            if (activeInputs[(int) i])
                inputData[(size_t) numInputs++] = static_cast<const float*> (jack.portGetBuffer (inputPorts[i], numFrames));

        for (size_t i = 0; i < outputPorts.size(); ++i)
            if (activeOutputs[(int) i])
                outputData[(size_t) numOutputs++] = static_cast<float*> (jack.portGetBuffer (outputPorts[i], numFrames));

        // JACK doesn't clear output buffers, so without a callback they are filled with silence to
        // keep old contents from being heard.
        if (callback != nullptr)
            callback->audioDeviceIOCallbackWithContext (inputData.data(), numInputs, outputData.data(), numOutputs,
                                                        (int) numFrames, {});
        else
            for (int i = 0; i < numOutputs; ++i)
                juce::FloatVectorOperations::clear (outputData[(size_t) i], (int) numFrames);
    }

    // Runs after the audio callback and outside the lock, and writes the messages due in this
    // period.
    if (midi != nullptr)
        midi->endCycle (numFrames);

    // A value other than 0 would make JACK stop calling this client.
    return 0;
}

//==============================================================================
JackAudioDeviceType::JackAudioDeviceType (const JackAudioDevice::Names& n)
    : juce::AudioIODeviceType ("JACK"), names (n)
{
}

void JackAudioDeviceType::scanForDevices()
{
    // Emptied first, so a scan that finds no library or server leaves no stale devices.
    inputNames.clear();
    outputNames.clear();

    const auto& jack = JackLibrary::get();

    if (! jack.isComplete())
        return;

    jack_status_t status {};
    // A short-lived client with a name of its own does the looking and registers no ports, so it
    // never lists itself. The program's main client is left out by name below.
    auto* scanner = jack.clientOpen ((names.client + " scan").toRawUTF8(), JackNoStartServer, &status);

    if (scanner == nullptr)
        return;

    // A client whose outputs can feed ours is an input device, and the other way round.
    for (const auto& port : audioPorts (scanner, JackPortIsOutput))
        if (const auto device = clientOf (port); device != names.client)
            inputNames.addIfNotAlreadyThere (device);

    for (const auto& port : audioPorts (scanner, JackPortIsInput))
        if (const auto device = clientOf (port); device != names.client)
            outputNames.addIfNotAlreadyThere (device);

    jack.clientClose (scanner);
}

juce::StringArray JackAudioDeviceType::getDeviceNames (bool wantInputNames) const
{
    return wantInputNames ? inputNames : outputNames;
}

int JackAudioDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    // A device of another type gives -1, as does one whose name is missing from the latest scan.
    if (auto* jackDevice = dynamic_cast<JackAudioDevice*> (device))
        return asInput ? inputNames.indexOf (jackDevice->inputDevice) : outputNames.indexOf (jackDevice->outputDevice);

    return -1;
}

juce::AudioIODevice* JackAudioDeviceType::createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName)
{
    // One known name is enough, which allows a device with only inputs or only outputs.
    if (! inputNames.contains (inputDeviceName) && ! outputNames.contains (outputDeviceName))
        return nullptr;

    // The caller owns the device. The lambda refers to this type object, which therefore has to
    // outlive the device.
    return new JackAudioDevice (names, inputDeviceName, outputDeviceName, [this] { callDeviceChangeListeners(); });
}

} // namespace ZelStandalone

#endif
