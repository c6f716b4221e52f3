#include "StandalonePluginHolder.h"

#include "PluginFilterFactory.h"
#include "StandaloneFilterWindow.h"

#include "engine/NetworkInterfaces.h"
#include "engine/PluginProcessor.h"

#include <iostream>

namespace ZelStandalone
{

namespace SettingsKeys
{
static constexpr const char* audioSetup = "audioSetup";
static constexpr const char* shouldMuteInput = "shouldMuteInput";
static constexpr const char* filterState = "filterState";
}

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
    deviceManager.addMidiInputDeviceCallback ({}, &player);
    deviceManager.addMidiInputDeviceCallback ({}, this);
    deviceManager.addChangeListener (this);

    // A quarter frame at 24 frames per second played a fifth as fast, in nanoseconds.
    mtcDeviceReceiver.setLongestPieceGap (MtcDecoder::longestPieceGapFor (1.0e9));

    restoreDeviceSettings (inputChannels > 0,
                           preferredDefaultDeviceName,
                           preferredSetup.has_value() ? &*preferredSetup : nullptr);
    restoreProcessorState();
    applyArtNetSettings();
    startPlayback();

    // Port latencies change as JACK connections are made; the leads follow within a second.
    startTimer (1000);
}

StandalonePluginHolder::~StandalonePluginHolder()
{
    stopTimer();
    deleteProcessor();
    saveDeviceSettings();

    deviceManager.removeChangeListener (this);
    deviceManager.removeMidiInputDeviceCallback ({}, this);
    deviceManager.removeMidiInputDeviceCallback ({}, &player);
    deviceManager.removeAudioCallback (this);
    muteInputValue.removeListener (this);

    // Closing sends nothing more, not even what was due within the next block.
    artNetSending = false;
    artNetSender.stop();
    artNetReceiver.stop();
    midiSender.stop();
    logArtNetCounters();
    logMtcCounters();
    midiSender.setMidiOutput (nullptr);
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
    if (settings == nullptr || processor == nullptr)
        return;

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    settings->setValue (SettingsKeys::filterState, state.toBase64Encoding());
}

void StandalonePluginHolder::restoreProcessorState()
{
    if (settings == nullptr || processor == nullptr)
        return;

    juce::MemoryBlock state;

    if (state.fromBase64Encoding (settings->getValue (SettingsKeys::filterState)) && state.getSize() > 0)
        processor->setStateInformation (state.getData(), (int) state.getSize());
}

void StandalonePluginHolder::saveDeviceSettings()
{
    if (settings == nullptr)
        return;

    // Null while nothing was chosen explicitly, which stores an empty value: the next start then
    // follows the framework's defaults again instead of pinning whatever happened to open.
    const auto state = deviceManager.createStateXml();
    settings->setValue (SettingsKeys::audioSetup, state.get());
    settings->setValue (SettingsKeys::shouldMuteInput, (bool) muteInputValue.getValue());
}

void StandalonePluginHolder::restoreDeviceSettings (bool enableAudioInput,
                                                    const juce::String& preferredDefaultDeviceName,
                                                    const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions)
{
    std::unique_ptr<juce::XmlElement> savedState;

    if (settings != nullptr)
    {
        savedState = settings->getXmlValue (SettingsKeys::audioSetup);

        const auto mute = settings->getBoolValue (SettingsKeys::shouldMuteInput, false);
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
std::unique_ptr<StandalonePluginHolder::SettingsComponent> StandalonePluginHolder::createSettingsComponent()
{
    int maxInputs = 0, maxOutputs = 0;

    if (! channelConfig.isEmpty())
    {
        maxInputs = juce::jmax (0, (int) channelConfig.getReference (0).inputs);
        maxOutputs = juce::jmax (0, (int) channelConfig.getReference (0).outputs);
    }

    return std::make_unique<SettingsComponent> (*this, deviceManager, maxInputs, maxOutputs);
}

StandalonePluginHolder* StandalonePluginHolder::getInstance()
{
    if (juce::PluginHostType::getPluginLoadedAs() != juce::AudioProcessor::wrapperType_Standalone)
        return nullptr;

    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<StandaloneFilterWindow*> (desktop.getComponent (i)))
            return window->getHolder();

    return nullptr;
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

    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds> (TimedMidiSender::Clock::now().time_since_epoch()).count();
    sampleClock.callbackStarted (streamSamples, now, deviceSampleRate.load (std::memory_order_relaxed));
    blockStartTime = TimedMidiSender::Clock::time_point (
        std::chrono::duration_cast<TimedMidiSender::Clock::duration> (std::chrono::nanoseconds (sampleClock.timeOf (streamSamples))));

    feedArtNetArrivals();
    feedMtcArrivals();

    player.audioDeviceIOCallbackWithContext (inputChannelData, numInputChannels,
                                             outputChannelData, numOutputChannels,
                                             numSamples, context);
    streamSamples += numSamples;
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
#endif
    updateMidiLead();
}

void StandalonePluginHolder::audioDeviceStopped()
{
    // What is queued keeps its due times: when the device only stops to change the MIDI
    // output, it leaves on the old port or the new one, never twice and never late.
#if JUCE_LINUX
    jackMidiFeed = nullptr;
#endif

    player.audioDeviceStopped();
    silentInputs.setSize (0, 0);
}

void StandalonePluginHolder::blockMidiProduced (const juce::MidiBuffer& midi, int numSamples) noexcept
{
    auto* timecode = timecodeProcessor;
    // Chasing, the reader reads the input as it does without GENERATE: the reading leads apply.
    const int generating = timecode != nullptr && timecode->readsOwnOutput() ? 1 : 0;
    const auto lead = timecode != nullptr ? timecode->getMidiLead (generating != 0) : 0;

    // One block of latency gives the sending thread the time the block takes to play to be
    // woken before anything in it falls due; the lead the processor stamped with already
    // makes up for it.
    midiSender.pushBlock (midi, blockStartTime,
                          deviceSampleRate.load (std::memory_order_relaxed),
                          deviceBlockSize.load (std::memory_order_relaxed)
                              + juce::jmax (0, lead - timedLead[generating].load (std::memory_order_relaxed)));

    pushFrameEdges (generating, lead, numSamples);

#if JUCE_LINUX
    if (auto* jack = jackMidiFeed.load (std::memory_order_acquire))
        jack->pushBlock (midi, numSamples, juce::jmax (0, lead - jackLead[generating].load (std::memory_order_relaxed)));
#else
    juce::ignoreUnused (numSamples);
#endif
}

void StandalonePluginHolder::pushFrameEdges (int generating, int lead, int numSamples) noexcept
{
    auto* timecode = timecodeProcessor;
    const auto sampleRate = deviceSampleRate.load (std::memory_order_relaxed);

    // While Art-Net drives the clock nothing goes back out: the packets would reach whoever
    // listens on the same stream, this program included.
    if (timecode == nullptr || sampleRate <= 0.0 || ! artNetSending.load (std::memory_order_acquire)
        || timecode->getTimecodeSource() == TimecodeSource::artNetInput)
        return;

#if JUCE_LINUX
    // On JACK an edge's time is its frame's time by JACK's own clock: a packet leaves when
    // the JACK MIDI port's message for the same edge would, less the port's latency.
    if (auto* jack = jackMidiFeed.load (std::memory_order_acquire))
    {
        const auto delay = numSamples + juce::jmax (0, lead - artNetJackLead[generating].load (std::memory_order_relaxed));

        for (const auto& edge : timecode->getFrameEdges())
            if (juce::int64 due = 0; jack->timeOfFrame (edge.position + delay, due))
                artNetSender.push (ArtNetSender::Clock::time_point (std::chrono::duration_cast<ArtNetSender::Clock::duration> (std::chrono::nanoseconds (due))),
                                   edge.timecode, edge.rateCode);

        return;
    }
#else
    juce::ignoreUnused (numSamples);
#endif

    // The packets leave as the timed MIDI does: the sending thread waits for each one's due
    // time, a block after the block's own start, and the lead covers both paths.
    const auto delay = deviceBlockSize.load (std::memory_order_relaxed)
        + juce::jmax (0, lead - timedLead[generating].load (std::memory_order_relaxed));

    for (const auto& edge : timecode->getFrameEdges())
    {
        const auto due = blockStartTime
            + std::chrono::duration_cast<ArtNetSender::Clock::duration> (
                             std::chrono::duration<double> ((double) (edge.position + delay) / sampleRate));
        artNetSender.push (due, edge.timecode, edge.rateCode);
    }
}

void StandalonePluginHolder::feedArtNetArrivals() noexcept
{
    auto* timecode = timecodeProcessor;
    const auto sampleRate = deviceSampleRate.load (std::memory_order_relaxed);
    const bool follow = timecode != nullptr && sampleRate > 0.0 && timecode->getTimecodeSource() == TimecodeSource::artNetInput;
    const auto input = deviceInputLatency.load (std::memory_order_relaxed);
    const auto nanoseconds = [] (ArtNetReceiver::Clock::time_point t) {
        return (juce::int64) std::chrono::duration_cast<std::chrono::nanoseconds> (t.time_since_epoch()).count();
    };

    // An arrival is a frame edge at the network port; it goes where the audio stream has the
    // samples that were at the inputs at that moment, as LTC arriving then would.
    artNetReceiver.drain ([&] (const ArtNetReceiver::Arrival& a) {
        if (! follow)
            return;

        juce::int64 offset = 0;

#if JUCE_LINUX
        if (auto* jack = jackMidiFeed.load (std::memory_order_acquire))
        {
            if (! jack->frameOfTime (nanoseconds (a.time), offset))
                return;

            offset += input;
        }
        else
#endif
        {
            offset = offsetOfSteadyTime (nanoseconds (a.time)) + input;
        }

        timecode->takeExternalFrame (TimecodeSource::artNetInput, a.frame.timecode, a.frame.type, offset);
    });
}

juce::int64 StandalonePluginHolder::offsetOfSteadyTime (juce::int64 nanoseconds) const noexcept
{
    // The next block's first sample plays out a block after blockStartTime, which is when the
    // block before it began.
    const auto blockStart = (juce::int64) std::chrono::duration_cast<std::chrono::nanoseconds> (blockStartTime.time_since_epoch()).count();
    return (juce::int64) std::llround ((double) (nanoseconds - blockStart) * 1.0e-9 * deviceSampleRate.load (std::memory_order_relaxed))
        + deviceBlockSize.load (std::memory_order_relaxed);
}

void StandalonePluginHolder::handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message)
{
    // The framework stamps each message on its own millisecond counter when it comes in; the
    // same moment on the steady clock is as long before now there as here.
    const auto steadyNow = (juce::int64) std::chrono::duration_cast<std::chrono::nanoseconds> (
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
    const auto age = juce::jmax (0.0, juce::Time::getMillisecondCounterHiRes() - message.getTimeStamp() * 1000.0);
    const auto arrival = steadyNow - (juce::int64) (juce::jmin (age, 1000.0) * 1.0e6);

    // One device is followed at a time: a second one sending MIDI Time Code as well would
    // interleave its pieces with the first's. The first to send keeps it until it has been
    // silent for a second.
    auto* followed = mtcDeviceFollowed.load (std::memory_order_acquire);

    if (followed != source)
    {
        if (followed != nullptr && steadyNow - mtcDeviceLastNanoseconds.load (std::memory_order_relaxed) < 1000000000)
            return;

        if (! mtcDeviceFollowed.compare_exchange_strong (followed, source))
            return;
    }

    if (mtcDeviceBusy.test_and_set (std::memory_order_acquire))
        return;

    if (followed != source)
        mtcDeviceReceiver.resetDecoder();

    mtcDeviceLastNanoseconds.store (steadyNow, std::memory_order_relaxed);
    mtcDeviceReceiver.handle (message.getRawData(), message.getRawDataSize(), arrival);
    mtcDeviceBusy.clear (std::memory_order_release);
}

void StandalonePluginHolder::feedMtcArrivals() noexcept
{
    auto* timecode = timecodeProcessor;
    const bool follow = timecode != nullptr && deviceSampleRate.load (std::memory_order_relaxed) > 0.0
        && timecode->getTimecodeSource() == TimecodeSource::mtcInput;
    const auto input = deviceInputLatency.load (std::memory_order_relaxed);

    // A message's arrival is its frame edge at the MIDI input; it goes where the audio stream
    // has the samples that were at the audio inputs at that moment, as for Art-Net.
    const auto take = [&] (const MtcReceiver::Arrival& a, juce::int64 offset) {
        if (follow)
            timecode->takeExternalFrame (TimecodeSource::mtcInput, a.timecode, a.rateCode, offset, a.backwards);
    };

    mtcDeviceReceiver.drain ([&] (const MtcReceiver::Arrival& a) { take (a, offsetOfSteadyTime (a.time) + input); });

#if JUCE_LINUX
    if (auto* jack = jackMidiFeed.load (std::memory_order_acquire))
    {
        const auto portLatency = jack->getInputCaptureLatency();

        jack->getMtcReceiver().drain ([&] (const MtcReceiver::Arrival& a) {
            juce::int64 offset = 0;

            if (jack->offsetOfFrame (a.time, offset))
                take (a, offset - portLatency + input);
        });
    }
#endif
}

void StandalonePluginHolder::logMtcCounters()
{
    auto log = [] (const char* path, const MtcReceiver& r) {
        if (r.getNumMessages() > 0)
            std::cerr << "MIDI Time Code in (" << path << "): messages " << r.getNumMessages() << ", frame edges "
                      << r.getNumFrames() << ", rejected " << r.getNumRejected() << ", overflowed " << r.getNumOverflowed() << std::endl;
    };

    log ("MIDI input", mtcDeviceReceiver);

#if JUCE_LINUX
    if (auto* jack = currentJackMidiPorts())
        log ("JACK", jack->getMtcReceiver());
#endif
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
    if (timecodeProcessor == nullptr)
        return;

    const auto& s = timecodeProcessor->getArtNetSettings();
    artNetSender.setStreamId (s.streamId);
    artNetReceiver.setStreamId (s.streamId);

    // The socket is bound only while the input is on, and bound anew only when where it
    // listens changes.
    const auto address = s.interfaceAddress.isNotEmpty() ? s.interfaceAddress : NetworkInterfaces::defaultInterface();

    if (! s.input)
    {
        artNetReceiver.stop();
    }
    else if (! artNetReceiver.isRunning() || address != listeningAddress || s.inputPort != listeningPort)
    {
        listeningAddress = address;
        listeningPort = s.inputPort;

        if (! artNetReceiver.start (address, s.inputPort))
            std::cerr << "Art-Net in: cannot listen on " << address << ":" << s.inputPort << std::endl;
    }

    if (! s.send)
    {
        artNetSending = false;
        artNetSender.stop();
        updateMidiLead();
        return;
    }

    // Unless the user names a destination, the packets go to every console on the subnet.
    const auto destination = s.destination.isNotEmpty()
        ? s.destination
        : NetworkInterfaces::broadcastAddressOf (s.interfaceAddress.isNotEmpty() ? s.interfaceAddress
                                                                                 : NetworkInterfaces::defaultInterface());
    juce::String error;

    if (destination.isEmpty() || ! artNetSender.setDestination (destination, error))
    {
        artNetSender.clearDestination();
        std::cerr << "Art-Net out: no destination: " << error << std::endl;
    }

    artNetSending = artNetSender.start();
    updateMidiLead();
}

void StandalonePluginHolder::logArtNetCounters()
{
    // One line for whoever runs the program from a terminal, or checks a rig from its log.
    if (artNetSender.getNumQueued() > 0 || artNetSender.getNumOverflowed() > 0)
        std::cerr << "Art-Net out: queued " << artNetSender.getNumQueued() << ", sent " << artNetSender.getNumSent()
                  << ", late " << artNetSender.getNumDroppedLate() << ", overflowed " << artNetSender.getNumOverflowed()
                  << ", rejected " << artNetSender.getNumRejected() << ", unrouted " << artNetSender.getNumUnrouted()
                  << ", send errors " << artNetSender.getNumSendErrors() << std::endl;

    if (artNetReceiver.getNumRead() > 0)
    {
        std::cerr << "Art-Net in: read " << artNetReceiver.getNumRead() << ", taken " << artNetReceiver.getNumTaken();

        for (int r = 1; r < ArtNetTimecode::numDropReasons; ++r)
            std::cerr << ", " << ArtNetTimecode::describe ((ArtNetTimecode::DropReason) r) << " "
                      << artNetReceiver.getNumDropped ((ArtNetTimecode::DropReason) r);

        std::cerr << ", other stream " << artNetReceiver.getNumOtherStream() << ", other sender "
                  << artNetReceiver.getNumOtherSender() << ", overflowed " << artNetReceiver.getNumOverflowed() << std::endl;
    }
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

    updateMidiLead();
}

void StandalonePluginHolder::updateMidiLead()
{
    auto* device = deviceManager.getCurrentAudioDevice();

    if (device == nullptr)
        return;

    const auto block = device->getCurrentBufferSizeSamples();
    const auto input = device->getInputLatencyInSamples();
    const auto output = device->getOutputLatencyInSamples();
    deviceInputLatency = input;

    // A block's input was at the connector a block and the input latency before its callback;
    // its output leaves the output latency after. The timed path sends a block after the
    // callback; the JACK port a period after its cycle began, plus the port's own latency.
    const int timed[2] = { 2 * block + input, block - output };
    timedLead[0] = timed[0];
    timedLead[1] = timed[1];
    int lead[2] = { timed[0], timed[1] };

    // Jam sync: from an edge at the input connector to the LTC written for it leaving the
    // output connector, which is what the reading lead is more than the generating one.
    int chaseLead = timed[0] - timed[1];

#if JUCE_LINUX
    if (auto* jackMidi = currentJackMidiPorts())
    {
        const auto port = jackMidi->getPlaybackLatency();
        const int jack[2] = { block + input + port, block + port - output };
        jackLead[0] = jack[0];
        jackLead[1] = jack[1];
        chaseLead = jack[0] - jack[1];

        // Art-Net is timed by JACK's frame times as the port is, without the port's latency.
        artNetJackLead[0] = jack[0] - port;
        artNetJackLead[1] = jack[1] - port;
        jackMidi->updateClockOffset();

        const bool timedInUse = deviceManager.getDefaultMidiOutput() != nullptr;

        for (int i = 0; i < 2; ++i)
            lead[i] = timedInUse ? juce::jmax (timed[i], jack[i]) : jack[i];
    }
#endif

    if (auto* timecode = timecodeProcessor)
    {
        timecode->setMidiLead (lead[0], lead[1]);
        timecode->setChaseLead (chaseLead);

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
