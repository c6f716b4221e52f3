#include "StandalonePluginHolder.h"

#include "engine/processor/PluginProcessor.h"

// The holder's audio-thread side: the device's callbacks, and what goes out and comes in
// around each block the player hands the processor, on time.
namespace ZelStandalone
{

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
    {
        sampleClock.reset();
        timeOfDay.restart();
    }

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

        timeOfDay.jackCycle (*jack, streamSamples, timing.sampleRate);
    }
#endif

    sampleClock.callbackStarted (streamSamples, now, timing.sampleRate);
    timeOfDay.callbackStarted (streamSamples, now, timing.sampleRate);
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

void StandalonePluginHolder::blockAboutToPlay (int numSamples) noexcept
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
    timeOfDay.feed (timecode, blockTiming, streamSamples, numSamples);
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

    osc.pushFrameEdges (timecode != nullptr ? &timecode->getOscFrameEdges() : nullptr, blockTiming, leads, generating, lead);
    ntpShm.pushFrameEdges (timecode, blockTiming, leads);

#if JUCE_LINUX
    if (auto* jack = blockTiming.jack)
        jack->pushBlock (midi, numSamples, juce::jmax (0, lead - leads.jack[generating]));
#else
    juce::ignoreUnused (numSamples);
#endif
}

} // namespace ZelStandalone
