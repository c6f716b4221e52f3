#include "StandalonePluginHolder.h"

#include "PluginFilterFactory.h"
#include "ShellSettingsStore.h"
#include "jack/JackAudioDeviceType.h"

#include "engine/processor/PluginProcessor.h"

namespace ZelStandalone
{

//==============================================================================
StandalonePluginHolder::StandalonePluginHolder (juce::PropertySet* settingsToUse,
                                                const juce::String& preferredDefaultDeviceName,
                                                const juce::Array<ChannelCounts>& channels,
                                                ProcessorFactory factory)
    : settings (settingsToUse),
      processorFactory (std::move (factory)),
      channelConfig (channels)
{
    muteInputValue.addListener (this);
    midiSender.start();

    createProcessor();

    const auto inputChannels = channelConfig.isEmpty() ? processor->getMainBusNumInputChannels()
                                                       : (int) channelConfig.getReference (0).inputs;

    deviceManager.addAudioCallback (this);

    // The player collects MIDI input under a lock the audio thread shares with the MIDI
    // thread, so it gets some only for a processor that takes it; MIDI Time Code comes in on
    // a path of its own.
    playerTakesMidi = processor->acceptsMidi();

    if (playerTakesMidi)
        deviceManager.addMidiInputDeviceCallback ({}, &player);

    deviceManager.addMidiInputDeviceCallback ({}, this);
    deviceManager.addChangeListener (this);

    restoreDeviceSettings (inputChannels > 0,
                           preferredDefaultDeviceName,
                           preferredSetup.has_value() ? &*preferredSetup : nullptr);
    restoreProcessorState();
    applyArtNetSettings();
    startPlayback();

    // Devices that do not tell of new latencies (JACK does) are asked again once a second.
    startTimer (1000);
}

StandalonePluginHolder::~StandalonePluginHolder()
{
    stopTimer();

    // Nothing may call into the processor once it starts to go: the MIDI input threads and
    // the audio thread are taken off first, then the threads that send what it made.
    deviceManager.removeChangeListener (this);
    deviceManager.removeMidiInputDeviceCallback ({}, this);

    if (playerTakesMidi)
        deviceManager.removeMidiInputDeviceCallback ({}, &player);

    deviceManager.removeAudioCallback (this);

    // Closing sends nothing more, not even what was due within the next block.
    artNet.stop();
    midiSender.stop();

    deleteProcessor();
    saveDeviceSettings();
    muteInputValue.removeListener (this);

    artNet.logCounters();
#if JUCE_LINUX
    mtcInput.logCounters (currentJackMidiPorts());
#else
    mtcInput.logCounters (nullptr);
#endif
    midiSender.setMidiOutput (nullptr);

#if JUCE_LINUX
    if (auto* device = dynamic_cast<JackAudioDevice*> (deviceManager.getCurrentAudioDevice()))
        device->onTimingChanged = nullptr;
#endif
}

//==============================================================================
void StandalonePluginHolder::createProcessor()
{
    processor = processorFactory != nullptr ? processorFactory()
                                            : createPluginFilterOfType (juce::AudioProcessor::wrapperType_Standalone);
    jassert (processor != nullptr);

    processor->disableNonMainBuses();
    timecodeProcessor = dynamic_cast<PluginProjectAudioProcessor*> (processor.get());

    if (timecodeProcessor != nullptr)
        timecodeProcessor->onArtNetSettingsChanged = [this] { applyArtNetSettings(); };
    capture = std::make_unique<MidiCapturingProcessor> (*processor, static_cast<MidiCapturingProcessor::Listener&> (*this));

    // The processor sees these until the device starts and the player prepares it for real.
    processor->setRateAndBufferSizeDetails (44100, 512);

    // The product never routes its inputs to its outputs, so no mute control or warning is
    // offered, whatever the channel counts.
    potentialFeedbackLoop = false;
}

void StandalonePluginHolder::deleteProcessor()
{
    stopPlayback();

    if (timecodeProcessor != nullptr)
        timecodeProcessor->onArtNetSettingsChanged = nullptr;

    capture = nullptr;
    timecodeProcessor = nullptr;
    processor = nullptr;
}

void StandalonePluginHolder::startPlayback()
{
    // The player never sends MIDI itself: it would send a whole block's messages at once.
    player.setProcessor (capture.get());
}

void StandalonePluginHolder::stopPlayback()
{
    player.setProcessor (nullptr);
}

//==============================================================================
void StandalonePluginHolder::saveProcessorState()
{
    if (settings != nullptr && processor != nullptr)
        ShellSettingsStore::saveProcessorState (*settings, *processor);
}

void StandalonePluginHolder::restoreProcessorState()
{
    if (settings != nullptr && processor != nullptr)
        ShellSettingsStore::restoreProcessorState (*settings, *processor);
}

void StandalonePluginHolder::saveDeviceSettings()
{
    if (settings != nullptr)
        ShellSettingsStore::saveDeviceSetup (*settings, deviceManager, (bool) muteInputValue.getValue());
}

void StandalonePluginHolder::restoreDeviceSettings (bool enableAudioInput,
                                                    const juce::String& preferredDefaultDeviceName,
                                                    const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions)
{
    std::unique_ptr<juce::XmlElement> savedState;

    if (settings != nullptr)
    {
        bool mute = false;
        savedState = ShellSettingsStore::readDeviceSetup (*settings, mute);
        muteInputValue.setValue (mute);

        // The listener hears about the change only on a later message; the stored mute must
        // already hold for the first block.
        inputMuted.store (mute);
    }

    auto totalInputs = processor->getMainBusNumInputChannels();
    auto totalOutputs = processor->getMainBusNumOutputChannels();

    if (! channelConfig.isEmpty())
    {
        totalInputs = channelConfig.getReference (0).inputs;
        totalOutputs = channelConfig.getReference (0).outputs;
    }

    // Without any usable device this returns an empty error as well; the holder then simply
    // runs without audio callbacks.
    deviceManager.initialise (enableAudioInput ? totalInputs : 0,
                              totalOutputs,
                              savedState.get(),
                              true,
                              preferredDefaultDeviceName,
                              preferredSetupOptions);
}

//==============================================================================
void StandalonePluginHolder::audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                                               int numInputChannels,
                                                               float* const* outputChannelData,
                                                               int numOutputChannels,
                                                               int numSamples,
                                                               const juce::AudioIODeviceCallbackContext& context)
{
    if (inputMuted.load (std::memory_order_relaxed))
    {
        // Nothing ever writes through these pointers, so this is a no-op after the first clear.
        silentInputs.clear();

        // A device that delivers more than it announced gets no inputs at all rather than a read
        // past the end of the silent buffer; the player then hands the processor silence too.
        const auto fits = numInputChannels <= silentInputs.getNumChannels()
            && numSamples <= silentInputs.getNumSamples();

        inputChannelData = fits ? silentInputs.getArrayOfReadPointers() : nullptr;
        numInputChannels = fits ? numInputChannels : 0;
    }

    if (sampleClockRestart.exchange (false))
        sampleClock.reset();

    auto& timing = blockTiming;
    timing.sampleRate = deviceSampleRate.load (std::memory_order_relaxed);
    timing.period = deviceBlockSize.load (std::memory_order_relaxed);
    timing.inputLatency = deviceInputLatency.load (std::memory_order_relaxed);
    timing.jack = nullptr;
    auto now = (juce::int64) std::chrono::duration_cast<std::chrono::nanoseconds> (TimedMidiSender::Clock::now().time_since_epoch()).count();

#if JUCE_LINUX
    // The JACK device tells the period of every cycle, which the server may change at any
    // moment, and when by JACK's clock each block began.
    if (auto* jack = jackDeviceFeed.load (std::memory_order_acquire))
    {
        timing.period = jack->getCurrentBufferSizeSamples();
        timing.inputLatency = jack->getInputLatencyInSamples();
        timing.jack = jackMidiFeed.load (std::memory_order_acquire);

        if (context.hostTimeNs != nullptr)
            now = (juce::int64) *context.hostTimeNs;
    }
#endif

    sampleClock.callbackStarted (streamSamples, now, timing.sampleRate);
    timing.start = TimedMidiSender::Clock::time_point (
        std::chrono::duration_cast<TimedMidiSender::Clock::duration> (std::chrono::nanoseconds (sampleClock.timeOf (streamSamples))));
    leads = leadsForThisBlock();

    player.audioDeviceIOCallbackWithContext (inputChannelData, numInputChannels,
                                             outputChannelData, numOutputChannels,
                                             numSamples, context);
    streamSamples += numSamples;
}

MidiLeads StandalonePluginHolder::leadsForThisBlock() const noexcept
{
    MidiLeads::Device d;
    d.period = blockTiming.period;
    d.inputLatency = blockTiming.inputLatency;
    d.outputLatency = deviceOutputLatency.load (std::memory_order_relaxed);
    d.timedInUse = timedOutputInUse.load (std::memory_order_relaxed);

#if JUCE_LINUX
    if (auto* jack = jackDeviceFeed.load (std::memory_order_acquire))
        d.outputLatency = jack->getOutputLatencyInSamples();

    if (auto* ports = blockTiming.jack)
    {
        d.onJack = true;
        d.jackPortLatency = ports->getPlaybackLatency();
    }
#endif

    return MidiLeads::forDevice (d);
}

void StandalonePluginHolder::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    silentInputs.setSize (device->getActiveInputChannels().countNumberOfSetBits(),
                          device->getCurrentBufferSizeSamples());
    silentInputs.clear();

    deviceSampleRate = device->getCurrentSampleRate();
    deviceBlockSize = device->getCurrentBufferSizeSamples();

    sampleClockRestart = true;

    player.audioDeviceAboutToStart (device);
    routeMidiOutput();
#if JUCE_LINUX
    auto* jackDevice = dynamic_cast<JackAudioDevice*> (device);
    jackMidiFeed = jackDevice != nullptr ? jackDevice->getMidiPorts() : nullptr;
    jackDeviceFeed = jackDevice;

    if (jackDevice != nullptr)
        jackDevice->onTimingChanged = [this] { updateDeviceTiming(); };
#endif
    updateDeviceTiming();
}

void StandalonePluginHolder::audioDeviceStopped()
{
    // What is queued keeps its due times: when the device only stops to change the MIDI
    // output, it leaves on the old port or the new one, never twice and never late.
#if JUCE_LINUX
    jackDeviceFeed = nullptr;
    jackMidiFeed = nullptr;
#endif

    player.audioDeviceStopped();
    silentInputs.setSize (0, 0);
}

void StandalonePluginHolder::blockAboutToPlay (int) noexcept
{
    // The player holds its lock around this, so the processor stays while it is used here.
    auto* timecode = timecodeProcessor;

    if (timecode != nullptr)
    {
        timecode->setMidiLead (leads.stamped[0], leads.stamped[1]);
        timecode->setChaseLead (leads.chase);
    }

    artNet.feedArrivals (timecode, blockTiming);
    mtcInput.feedArrivals (timecode, blockTiming);
}

void StandalonePluginHolder::blockMidiProduced (const juce::MidiBuffer& midi, int numSamples) noexcept
{
    auto* timecode = timecodeProcessor;
    // Chasing, the reader reads the input as it does without GENERATE: the reading leads apply.
    const int generating = timecode != nullptr && timecode->readsOwnOutput() ? 1 : 0;
    const auto lead = timecode != nullptr ? timecode->getMidiLead (generating != 0) : 0;

    // One period of latency gives the sending thread the time the block takes to play to be
    // woken before anything in it falls due; the lead the processor stamped with already
    // makes up for it.
    midiSender.pushBlock (midi, blockTiming.start, blockTiming.sampleRate,
                          blockTiming.period + juce::jmax (0, lead - leads.timed[generating]));

    if (timecode != nullptr)
        artNet.pushFrameEdges (*timecode, blockTiming, leads, generating, lead);

#if JUCE_LINUX
    if (auto* jack = blockTiming.jack)
        jack->pushBlock (midi, numSamples, juce::jmax (0, lead - leads.jack[generating]));
#else
    juce::ignoreUnused (numSamples);
#endif
}

void StandalonePluginHolder::handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message)
{
    mtcInput.handle (source, message);
}

bool StandalonePluginHolder::takesMidiInput() const noexcept
{
    return timecodeProcessor != nullptr || (processor != nullptr && processor->acceptsMidi());
}

bool StandalonePluginHolder::mayUseMidiOutput (TimecodeSource source, const juce::String& outputName,
                                               const juce::StringArray& enabledInputNames)
{
    return source != TimecodeSource::mtcInput || outputName.isEmpty() || ! enabledInputNames.contains (outputName);
}

void StandalonePluginHolder::applyArtNetSettings()
{
    if (timecodeProcessor != nullptr)
        artNet.apply (timecodeProcessor->getArtNetSettings());
}

void StandalonePluginHolder::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The device manager tells of a new MIDI output before it destroys the old one, also
    // while no audio runs.
    routeMidiOutput();
}

void StandalonePluginHolder::routeMidiOutput()
{
    auto* output = deviceManager.getDefaultMidiOutput();
    routedForSource = timecodeProcessor != nullptr ? timecodeProcessor->getTimecodeSource() : TimecodeSource::ltcInput;

    if (output != nullptr && routedForSource == TimecodeSource::mtcInput)
    {
        juce::StringArray enabledInputs;

        for (const auto& device : juce::MidiInput::getAvailableDevices())
            if (deviceManager.isMidiInputDeviceEnabled (device.identifier))
                enabledInputs.add (device.name);

        if (! mayUseMidiOutput (routedForSource, output->getName(), enabledInputs))
            output = nullptr;
    }

    midiSender.setMidiOutput (output);
}

void StandalonePluginHolder::timerCallback()
{
    if (timecodeProcessor != nullptr && timecodeProcessor->getTimecodeSource() != routedForSource)
        routeMidiOutput();

    updateDeviceTiming();
}

void StandalonePluginHolder::updateDeviceTiming()
{
    auto* device = deviceManager.getCurrentAudioDevice();

    if (device == nullptr)
        return;

    deviceInputLatency = device->getInputLatencyInSamples();
    deviceOutputLatency = device->getOutputLatencyInSamples();
    timedOutputInUse = deviceManager.getDefaultMidiOutput() != nullptr;

#if JUCE_LINUX
    if (auto* jackMidi = currentJackMidiPorts())
        jackMidi->updateClockOffset();
#endif

    if (auto* timecode = timecodeProcessor)
    {
        const auto fps = timecode->getDetectedRate().isKnown() ? timecode->getDetectedRate().realFramesPerSecond() : 30.0;
        midiSender.setStaleLimit (std::chrono::nanoseconds ((juce::int64) (1.0e9 / (4.0 * fps))));
    }
}

#if JUCE_LINUX
JackMidiOutput* StandalonePluginHolder::currentJackMidiPorts() const
{
    auto* device = dynamic_cast<JackAudioDevice*> (deviceManager.getCurrentAudioDevice());
    return device != nullptr ? device->getMidiPorts() : nullptr;
}
#endif

void StandalonePluginHolder::DeviceManager::createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    juce::AudioDeviceManager::createAudioDeviceTypes (types);

#if JUCE_LINUX
    for (int i = 0; i < types.size(); ++i)
        if (types[i]->getTypeName() == "JACK")
            types.set (i, new JackAudioDeviceType ({ JUCE_JACK_CLIENT_NAME, jackMidiPortName, jackMidiInputPortName }), true);
#endif
}

void StandalonePluginHolder::valueChanged (juce::Value& value)
{
    inputMuted.store ((bool) value.getValue());
}

} // namespace ZelStandalone
