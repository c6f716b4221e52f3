/*
 * Runs one JACK client as an audio device that also carries the MIDI ports. The constructor opens
 * the client, registers ports and installs the callbacks, open() activates it and connects the
 * chosen channels, and start() swaps the audio callback in or out. From activation on, JACK calls
 * process() every cycle, which puts the MIDI work around the audio and hands the cycle to
 * playBlock() in pieces. The message thread changes the callback, its slot counts and its buffers
 * under callbackLock, while JACK's notifications store what changed and leave the rest to
 * handleAsyncUpdate() on the message thread.
 */
#include "JackAudioDevice.h"

#if JUCE_LINUX

namespace ZelStandalone
{

namespace
{
// JACK's full names read "client:port", so "system:playback_1" gives "playback_1"; a name without
// a colon gives an empty string.
juce::String shortNameOf (const juce::String& portName) { return portName.fromFirstOccurrenceOf (":", false, false); }
} // namespace

//==============================================================================
JackAudioDevice::JackAudioDevice (const Names& names, const juce::String& inputName, const juce::String& outputName,
                                  std::function<void()> onListChanged)
    : juce::AudioIODevice (outputName.isEmpty() ? inputName : outputName, "JACK"),
      inputDevice (inputName),
      outputDevice (outputName),
      listChanged (std::move (onListChanged))
{
    const auto& jack = JackLibrary::get();

    // Returning early leaves client null, which the other methods check for; open() then reports
    // that no server is running.
    if (! jack.isComplete())
        return;

    jack_status_t status {};
    // With JackNoStartServer this fails when no server runs, instead of launching one.
    client = jack.clientOpen (names.client.toRawUTF8(), JackNoStartServer, &status);

    if (client == nullptr)
        return;

    // The port counts are taken from the chosen devices as they are now and stay fixed for the
    // client's life. The vectors are sized to match here, so the process thread never has to
    // allocate.
    ports.registerOn (client, getInputChannelNames().size(), getOutputChannelNames().size());
    inputBase.resize (ports.getInputs().size());
    inputData.resize (ports.getInputs().size());
    outputBase.resize (ports.getOutputs().size());
    outputData.resize (ports.getOutputs().size());

    if (names.midiOutput.isNotEmpty())
        midi = JackMidiOutput::registerOn (client, names.midiOutput, names.midiInput);

    // The callbacks have to be installed before open() activates the client, as JACK does not
    // accept a process callback on an active one. Each gets this device as its argument and casts
    // it back.
    jack.setProcessCallback (client, processCallback, this);
    jack.setXRunCallback (client, xrunCallback, this);
    jack.setBufferSizeCallback (client, bufferSizeCallback, this);
    jack.setLatencyCallback (client, latencyCallback, this);
    jack.setPortConnectCallback (client, portConnectCallback, this);
    jack.onShutdown (client, shutdownCallback, this);
}

JackAudioDevice::~JackAudioDevice()
{
    // Runs first, so that the audio callback hears audioDeviceStopped() while the device and its
    // client still exist.
    close();

    if (client != nullptr)
    {
        const auto& jack = JackLibrary::get();

        // After a shutdown only closing the handle is left to do. Once deactivated the
        // client calls back no more, so nothing can trigger an update after the cancel.
        if (activated && ! serverGone.load())
            jack.deactivate (client);

        // The ports and the MIDI object are members and outlive this call, so no cycle can find
        // them gone.
        jack.clientClose (client);
    }

    cancelPendingUpdate();
}

//==============================================================================
juce::StringArray JackAudioDevice::devicePorts (const juce::String& device, bool theirInputs) const
{
    juce::StringArray names;

    // The direction is seen from the other device: its output ports feed our inputs, and its input
    // ports take our outputs. Without a client the search finds nothing, so the list is empty.
    for (const auto& port : findJackAudioPorts (client, theirInputs ? JackPortIsInput : JackPortIsOutput))
        if (jackClientOf (port) == device)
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

    // The server runs at a single rate, so that is the only choice offered; the same goes for the
    // buffer size below.
    return { (double) JackLibrary::get().getSampleRate (client) };
}

juce::Array<int> JackAudioDevice::getAvailableBufferSizes()
{
    if (client == nullptr)
        return {};

    return { getCurrentBufferSizeSamples() };
}

// Answers from the first source that has a value: the size pinned by start(), the period last
// stored by open() or a JACK callback, then the server itself. If the server goes from 1024 to 256
// while a callback prepares, the callback still reads 1024 here.
int JackAudioDevice::getCurrentBufferSizeSamples()
{
    // While a callback prepares, it and the device must agree on the block it prepares for.
    if (const auto starting = startingPeriod.load (std::memory_order_relaxed); starting > 0)
        return starting;

    if (const auto known = period.load (std::memory_order_relaxed); known > 0)
        return known;

    return client != nullptr ? (int) JackLibrary::get().getBufferSize (client) : 0;
}

double JackAudioDevice::getCurrentSampleRate()
{
    return client != nullptr ? (double) JackLibrary::get().getSampleRate (client) : 0.0;
}

juce::BigInteger JackAudioDevice::getConnectedInputPorts() const
{
    juce::BigInteger connected;
    const auto mask = ports.getConnectedInputs();

    // Copies the mask bit by bit: a mask of binary 101 sets bits 0 and 2, the first and third
    // input port.
    for (int i = 0; i < JackPortSet::maxFollowed; ++i)
        if ((mask >> i) & 1)
            connected.setBit (i);

    return connected;
}

//==============================================================================
juce::String JackAudioDevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double, int)
{
    const auto& jack = JackLibrary::get();

    // Stops a running callback and drops the connections of the previous channel choice, so that
    // only the channels chosen now end up connected.
    close();
    lastError.clear();

    if (client == nullptr || serverGone.load())
        return lastError = "No JACK server is running";

    // Done once per client, since close() leaves it active. It must come before the connections
    // below, because JACK connects only the ports of an active client.
    if (! activated)
    {
        if (jack.activate (client) != 0)
            return lastError = "JACK would not activate the client";

        activated = true;
    }

    xruns.store (0, std::memory_order_relaxed);
    period.store ((int) jack.getBufferSize (client), std::memory_order_relaxed);

    // JACK's sample rate and period are the server's; only the channels are ours to choose.
    activeInputs.clear();
    activeOutputs.clear();
    const auto sources = devicePorts (inputDevice, false);

    // Channel i pairs our port i with the device's port i. The device may have fewer ports now
    // than when ours were registered; such a channel still counts as active, but nothing is
    // connected to it.
    for (int i = 0; i < (int) ports.getInputs().size(); ++i)
    {
        if (! inputChannels[i])
            continue;

        activeInputs.setBit (i);

        if (i < sources.size())
            jack.connect (client, sources[i].toRawUTF8(), jack.portName (ports.getInputs()[(size_t) i]));
    }

    const auto destinations = devicePorts (outputDevice, true);

    for (int i = 0; i < (int) ports.getOutputs().size(); ++i)
    {
        if (! outputChannels[i])
            continue;

        activeOutputs.setBit (i);

        // JACK takes the source first, so here our own port comes before the device's, the reverse
        // of the input loop.
        if (i < destinations.size())
            jack.connect (client, jack.portName (ports.getOutputs()[(size_t) i]), destinations[i].toRawUTF8());
    }

    deviceOpen = true;
    // Read at once, so the first block already knows which inputs are connected without waiting
    // for the asynchronous update.
    ports.readConnections();
    readLatencies();
    return {};
}

void JackAudioDevice::close()
{
    stop();

    // The client stays active, so the MIDI ports keep their connections and their cycles.
    if (deviceOpen && client != nullptr && ! serverGone.load())
    {
        // This removes every connection of the port, including those other programs made to it.
        for (auto* port : ports.getInputs())
            JackLibrary::get().portDisconnect (client, port);

        for (auto* port : ports.getOutputs())
            JackLibrary::get().portDisconnect (client, port);
    }

    deviceOpen = false;
}

void JackAudioDevice::start (juce::AudioIODeviceCallback* newCallback)
{
    // Setting the current callback again does nothing, which also makes a repeated stop()
    // harmless. A new callback needs an open device, but null is accepted on a closed one.
    if (newCallback == callback || (newCallback != nullptr && ! deviceOpen))
        return;

    // The callback prepares for the period it reads now; it is never given a longer block.
    const auto frames = juce::jmax (1, getCurrentBufferSizeSamples());

    if (newCallback != nullptr)
    {
        startingPeriod.store (frames, std::memory_order_relaxed);
        // Called before the lock is taken, because preparing may take long and the process thread
        // would play silence for as long as the lock is held.
        newCallback->audioDeviceAboutToStart (this);
        startingPeriod.store (0, std::memory_order_relaxed);
    }

    auto* oldCallback = callback;

    {
        // process() reads all of these together, so they change as one. The calloc calls also
        // release the old buffers, which a cycle in progress could still be reading if this ran
        // outside the lock.
        const juce::ScopedLock sl (callbackLock);
        callback = newCallback;
        // At least 1 because of the jmax above; with 0 the loop in process() would never advance.
        preparedFrames = frames;
        numInputSlots = activeInputs.countNumberOfSetBits();
        numOutputSlots = activeOutputs.countNumberOfSetBits();
        silence.calloc ((size_t) frames);
        spill.calloc ((size_t) frames);
    }

    // Told only after the swap, when no cycle can call it any more.
    if (oldCallback != nullptr)
        oldCallback->audioDeviceStopped();
}

void JackAudioDevice::stop()
{
    start (nullptr);
}

//==============================================================================
void JackAudioDevice::readLatencies() noexcept
{
    ports.readLatencies();

    if (midi != nullptr)
        midi->refreshLatencies();
}

void JackAudioDevice::handleAsyncUpdate()
{
    // serverGone is never cleared, so this device cannot be opened again after a shutdown.
    if (serverGone.load())
    {
        // The audio thread is gone with the server; whoever listens hears that it stopped.
        stop();
        deviceOpen = false;

        if (listChanged != nullptr)
            listChanged();

        return;
    }

    // Several notifications may have merged into one update, so everything is read afresh instead
    // of relying on what triggered it.
    if (client != nullptr)
        ports.readConnections();

    readLatencies();

    if (onTimingChanged != nullptr)
        onTimingChanged();
}

//==============================================================================
int JackAudioDevice::processCallback (jack_nframes_t numFrames, void* self)
{
    return static_cast<JackAudioDevice*> (self)->process (numFrames);
}

int JackAudioDevice::xrunCallback (void* self)
{
    static_cast<JackAudioDevice*> (self)->xruns.fetch_add (1, std::memory_order_relaxed);
    return 0;
}

int JackAudioDevice::bufferSizeCallback (jack_nframes_t numFrames, void* self)
{
    auto* device = static_cast<JackAudioDevice*> (self);
    // A running callback keeps the block size it was prepared for; process() cuts longer cycles to
    // fit.
    device->period.store ((int) numFrames, std::memory_order_relaxed);
    device->readLatencies();
    device->triggerAsyncUpdate();
    return 0;
}

void JackAudioDevice::latencyCallback (jack_latency_callback_mode_t mode, void* self)
{
    auto* device = static_cast<JackAudioDevice*> (self);
    // The latencies are passed on first, so that the reading below picks up the result.
    device->ports.propagateLatency (mode, device->midi != nullptr ? device->midi->getInputPort() : nullptr,
                                    device->midi != nullptr ? device->midi->getOutputPort() : nullptr);
    device->readLatencies();
    device->triggerAsyncUpdate();
}

void JackAudioDevice::portConnectCallback (jack_port_id_t, jack_port_id_t, int, void* self)
{
    // The port ids are not needed, since handleAsyncUpdate() reads all connections again.
    static_cast<JackAudioDevice*> (self)->triggerAsyncUpdate();
}

void JackAudioDevice::shutdownCallback (void* self)
{
    auto* device = static_cast<JackAudioDevice*> (self);
    // Set before the update is triggered, so that handleAsyncUpdate() takes its shutdown branch.
    device->serverGone = true;

    if (device->midi != nullptr)
        device->midi->serverShutDown();

    device->triggerAsyncUpdate();
}

int JackAudioDevice::process (jack_nframes_t numFrames) noexcept
{
    const auto& jack = JackLibrary::get();

    // The server may run this cycle at a new period before its buffer-size callback says so.
    period.store ((int) numFrames, std::memory_order_relaxed);

    jack_nframes_t cycleStart = 0;
    // The library may lack this function, so the pointer is tested first; a missing function or a
    // failed call makes getCycleTimes() return false for this cycle.
    cycleTimesValid = jack.getCycleTimes != nullptr
        && jack.getCycleTimes (client, &cycleStart, &cycleTimes.currentUsecs, &cycleTimes.nextUsecs, &cycleTimes.periodUsecs) == 0;
    cycleTimes.frames = numFrames;

    // The MIDI calls stand outside the lock, so MIDI is served in cycles with no audio callback
    // too.
    if (midi != nullptr)
        midi->beginCycle (numFrames);

    // JACK's buffers may move between cycles and have to be fetched each time. Both branches below
    // write to them, so that no output is left with undefined content.
    for (size_t i = 0; i < ports.getOutputs().size(); ++i)
        outputBase[i] = static_cast<float*> (jack.portGetBuffer (ports.getOutputs()[i], numFrames));

    const juce::ScopedTryLock sl (callbackLock);

    if (sl.isLocked() && callback != nullptr)
    {
        for (size_t i = 0; i < ports.getInputs().size(); ++i)
            inputBase[i] = static_cast<const float*> (jack.portGetBuffer (ports.getInputs()[i], numFrames));

        // The outputs the callback does not write to carry silence, connected or not.
        for (size_t i = 0, slot = 0; i < ports.getOutputs().size(); ++i)
            if (activeOutputs[(int) i] && (int) slot < numOutputSlots)
                ++slot;
            else
                juce::FloatVectorOperations::clear (outputBase[i], (int) numFrames);

        // Read once, so that all blocks of a cycle hear the same set of inputs.
        const auto connected = ports.getConnectedInputs();

        for (jack_nframes_t done = 0; done < numFrames;)
        {
            // With 256 prepared frames, a cycle of 600 is played as blocks of 256, 256 and 88, at
            // offsets 0, 256 and 512.
            const auto frames = juce::jmin ((int) (numFrames - done), preparedFrames);
            playBlock (done, frames, connected);
            done += (jack_nframes_t) frames;
        }
    }
    else
    {
        for (auto* output : outputBase)
            juce::FloatVectorOperations::clear (output, (int) numFrames);
    }

    if (midi != nullptr)
        midi->endCycle (numFrames);

    return 0;
}

void JackAudioDevice::playBlock (jack_nframes_t offset, int numFrames, juce::uint64 connected) noexcept
{
    // The connected inputs in port order; any beyond the callback's channels are mixed into
    // its last one, so that whatever is patched in is heard.
    int slot = 0;
    const auto numConnected = juce::countNumberOfBits (connected);

    // Ports past maxFollowed have no bit in the mask, and without input slots there is nowhere to
    // mix to.
    for (size_t i = 0; i < ports.getInputs().size() && i < (size_t) JackPortSet::maxFollowed && numInputSlots > 0; ++i)
    {
        if (((connected >> i) & 1) == 0)
            continue;

        const auto* samples = inputBase[i] + offset;

        // With two slots and ports 0, 2 and 3 connected, port 0 is passed on directly, port 2 is
        // copied to the spill buffer as slot 1, and port 3 is added to it. With only two ports
        // connected both are passed on without a copy.
        if (slot < numInputSlots - 1 || numConnected <= numInputSlots)
        {
            inputData[(size_t) slot++] = samples;
        }
        else if (slot == numInputSlots - 1)
        {
            // Copying overwrites the previous block's mix, and it keeps JACK's own input buffer
            // unchanged.
            juce::FloatVectorOperations::copy (spill.get(), samples, numFrames);
            inputData[(size_t) slot++] = spill.get();
        }
        else
        {
            juce::FloatVectorOperations::add (spill.get(), samples, numFrames);
        }
    }

    // All unfilled slots share one zeroed buffer, which is long enough because no block exceeds
    // preparedFrames.
    for (; slot < numInputSlots; ++slot)
        inputData[(size_t) slot] = silence.get();

    // Slots count active ports only: with outputs 0 and 3 active, slot 1 is output 3.
    for (size_t i = 0, k = 0; i < ports.getOutputs().size() && (int) k < numOutputSlots; ++i)
        if (activeOutputs[(int) i])
            outputData[k++] = outputBase[i] + offset;

    uint64_t hostTime = 0;
    const uint64_t* hostTimeNs = nullptr;
    cycleTimes.blockOffset = offset;

    if (midi != nullptr)
    {
        midi->setBlockOffset (offset);

        // JACK's own estimate of when the block's first frame was at the ports: the cycle's
        // place on its clock, not the moment this thread happened to wake.
        if (juce::int64 steady = 0; midi->timeOfFrame (0, steady) && steady > 0)
        {
            hostTime = (uint64_t) steady;
            hostTimeNs = &hostTime;
        }
    }

    juce::AudioIODeviceCallbackContext context;
    // Points to a local variable, so it is valid only during the call below, and is null when
    // there are no MIDI ports or no time is known.
    context.hostTimeNs = hostTimeNs;
    callback->audioDeviceIOCallbackWithContext (inputData.data(), numInputSlots, outputData.data(), numOutputSlots,
                                                numFrames, context);
}

} // namespace ZelStandalone

#endif
