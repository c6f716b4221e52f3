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

    const auto sourceCounters = timecodeProcessor != nullptr ? timecodeProcessor->describeSourceCounters().toStdString() : std::string();
    deleteProcessor();
    saveDeviceSettings();
    muteInputValue.removeListener (this);

    artNet.logCounters();
    std::cerr << sourceCounters;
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
    // MIDI Time Code listed at all, as a backup too, may be chased at any moment.
    const bool mtcListed = timecodeProcessor != nullptr && timecodeProcessor->listsSource (TimecodeSource::mtcInput);
    routedForSource = mtcListed ? TimecodeSource::mtcInput : TimecodeSource::ltcInput;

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
    if (timecodeProcessor != nullptr
        && timecodeProcessor->listsSource (TimecodeSource::mtcInput) != (routedForSource == TimecodeSource::mtcInput))
        routeMidiOutput();

    ntpShm.follow (timecodeProcessor);
    timeOfDay.refreshLocalZone();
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
