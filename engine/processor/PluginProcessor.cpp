#include "PluginProcessor.h"
#include "engine/artnet/ArtNetTimecode.h"
#include "engine/crashlog/CrashLog.h"

PluginProjectAudioProcessor::PluginProjectAudioProcessor()
{
    // A plug-in host has its own crash handling; only our own application installs one.
    if (juce::JUCEApplicationBase::isStandaloneApp())
        installCrashLogHandler();

    loadSyncSettings();

    // A plug-in has no Art-Net sockets of its own (they belong to our program's shell), so it
    // reads the track it sits on; the host, not a device, decides its channels.
    if (runsAsPlugIn())
    {
        setTimecodeSource (TimecodeSource::ltcInput);
        enableAllBuses();
    }

    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        housekeeper = std::make_unique<Housekeeper> (*this);
}

PluginProjectAudioProcessor::~PluginProjectAudioProcessor()
{
    housekeeper.reset();

    {
        const juce::ScopedLock sl (globals->getLock());
        globals->saveIfNeeded();
    }

    globals.reset();
}

//==============================================================================
void PluginProjectAudioProcessor::setGenerating (bool shouldGenerate, int hours, int minutes, int seconds, int frames)
{
    if (shouldGenerate && getGenerateMode() == GenerateMode::chaseSource)
    {
        generator.stop();

        if (getSampleRate() >= 1.0)
        {
            chaseArmed.store (true, std::memory_order_release);
            generating.store (true, std::memory_order_release);
        }
    }
    else if (shouldGenerate)
    {
        chaseArmed.store (false, std::memory_order_release);

        if (generator.start (getSampleRate(), generatorRateIndex.load(), { hours, minutes, seconds, frames }))
            generating.store (true, std::memory_order_release);
    }
    else
    {
        generating.store (false, std::memory_order_release);
        chaseArmed.store (false, std::memory_order_release);
        generator.stop();
    }
}

//==============================================================================
const juce::String PluginProjectAudioProcessor::getName() const { return "Ticklane"; }

void PluginProjectAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // The timecode shown, the detected rate and a running generator carry on across a device
    // restart. The clock does not: the stream it counts in has a hole where the device stopped,
    // and its edges would go out at places the tape never was.
    reader.prepare (sampleRate, maximumExpectedSamplesPerBlock);
    analysisTap.prepare (sampleRate);
    clock.reset (sampleRate);
    lastTakenStart = noFrameTaken;
    sourceSelector.restart();

    // An encoder made for another rate (the shell's stand-in before any device ran, or the
    // device's rate before a restart) would play its timecode at the wrong speed.
    generator.followSampleRate (sampleRate);
    chaserReady = chaser.prepare (sampleRate);

    // The host hands its own MIDI buffer to processBlock, which may have no room yet; this one
    // is swapped in there so that no message grows it on the audio thread.
    // Every quarter frame of the block at the fastest speed the clock follows, a full frame
    // beside each frame edge, and room to spare.
    const auto quartersPerBlock = (size_t) std::ceil (juce::jmax (1, maximumExpectedSamplesPerBlock) * 4.0 * 360.0 / juce::jmax (1.0, sampleRate));
    midiBytesPerBlock = 256 + quartersPerBlock * 16;
    midiReserve.ensureSize (midiBytesPerBlock);
    midiReserveReady = true;
    midiBufferGivenRoom = nullptr;
}

void PluginProjectAudioProcessor::releaseResources() {}

void PluginProjectAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;
    midiMessages.clear();
    frameEdges.clear();
    oscFrameEdges.clear();
    clockFrameEdges.clear();

    // A host keeps handing in the same buffer, so one swap gives it room for good.
    if (&midiMessages != midiBufferGivenRoom && midiReserveReady)
    {
        midiMessages.swapWith (midiReserve);
        midiBufferGivenRoom = &midiMessages;
        midiReserveReady = false;
    }

    const int numSamples = buffer.getNumSamples();
    // Before the generator writes over them: the analysis measures what came in.
    analysisTap.write (buffer);
    const bool generatedThisBlock = generateBlock (buffer);

    // The reader sees the LTC just written while generating, the input otherwise; both are
    // centred on zero.
    // Only a frame with possible digits that the frames around it confirm says where the tape
    // is; it goes on to the rate detection and the clock. Input audio never reaches the
    // outputs. Positions count the samples read, so libltc places each frame in that stream.
    const auto blockStart = samplesRead;
    if (const auto packed = offset.load (std::memory_order_relaxed); packed != blockOffsetPacked)
    {
        blockOffset = SyncOffset::unpack (packed);
        blockOffsetPacked = packed;
    }

    clock.setFreewheelSamples ((juce::int64) (getFreewheelSeconds() * getSampleRate()));
    prepareSources();

    reader.process (buffer, blockStart, ! generatedThisBlock, [this] (const LTCFrameExt& frame) { return takeLtcFrame (frame); });

    takeExternalFramesUpTo (blockStart + numSamples);
    sourceSelector.advanceTo (blockStart + numSamples);
    const bool followsLtc = clockOnLtc;

    samplesRead += numSamples;

    if (! reader.isReady())
        return;

    clock.advanceTo (samplesRead);
    publishReadOuts();

    writeOutputs (buffer, midiMessages, blockStart, generatedThisBlock, followsLtc);
}

bool PluginProjectAudioProcessor::generateBlock (juce::AudioBuffer<float>& buffer) noexcept
{
    // Followed in every block, so that a switch to the host's timeline finds the transport
    // where it is even under a host that tells of it only when it changes.
    auto* head = getPlayHead();
    const auto transport = hostTimeline.follow (head != nullptr ? head->getPosition() : juce::nullopt, getSampleRate(),
                                                buffer.getNumSamples());

    if (! isHostTimelineMode())
        return generator.process (buffer);

    return hostTimeline.process (buffer, transport, getGeneratorRate (generatorRateIndex.load (std::memory_order_relaxed)).toFrameRate(),
                                 getSampleRate(), getLtcLevelDbfs());
}

void PluginProjectAudioProcessor::takeFrame (const Timecode& timecode, juce::int64 startSample) noexcept
{
    const bool backwards = lastFrame.frame.reverse != 0;
    rateDetector.frameTaken (timecode.frames, lastFrame.frame.ltc.dfbit != 0, backwards);
    clock.setRate (rateDetector.getRate());

    const auto result = clock.takeFrame (timecode, startSample, backwards);
    lastTakenTimecode = blockOffset.isZero() ? timecode
                                             : clock.labelOf (clock.countOf (timecode), offsetFrames());

    if (result == TimecodeClock::FrameResult::locked)
        rateDetector.newLock();

    if (result == TimecodeClock::FrameResult::locked || result == TimecodeClock::FrameResult::jumped)
        rateDetector.phaseStarted();

    if (clock.getState() == TimecodeClock::State::locked)
    {
        const auto sampleRate = juce::jmax (1.0, getSampleRate());
        rateDetector.periodMeasured (clock.getPeriod(), clock.getRunPeriod(), (double) clock.getRunLength() / sampleRate, sampleRate);
        clock.setRate (rateDetector.getRate());
    }

    const auto& ltc = lastFrame.frame.ltc;
    lastUserBits = (juce::uint32) ltc.user1 | ((juce::uint32) ltc.user2 << 4) | ((juce::uint32) ltc.user3 << 8)
        | ((juce::uint32) ltc.user4 << 12) | ((juce::uint32) ltc.user5 << 16) | ((juce::uint32) ltc.user6 << 20)
        | ((juce::uint32) ltc.user7 << 24) | ((juce::uint32) ltc.user8 << 28);
    // The flags sit in other bits at 25 frames per second, where bit 59 keeps the polarity.
    lastUserBitFlags = rateDetector.getDetectedFps() == 25
        ? (int) ltc.biphase_mark_phase_correction | ((int) ltc.binary_group_flag_bit0 << 1)
        : (int) ltc.binary_group_flag_bit0 | ((int) ltc.binary_group_flag_bit2 << 1);
    userBitsKnown = true;

    lastFrame.volume.store (lastFrame.frame.volume, std::memory_order_relaxed);
    publishReadOuts();
}

void PluginProjectAudioProcessor::publishReadOuts() noexcept
{
    const auto rate = rateDetector.getRate();
    detectedFps.store (rate.framesPerSecond, std::memory_order_relaxed);
    ratePulledDown.store (rate.pulledDown, std::memory_order_relaxed);
    mtcRateCode.store (rateDetector.getMtcRateCode(), std::memory_order_relaxed);
    syncState.store ((int) clock.getState(), std::memory_order_relaxed);

    if (! clock.hasDisplayFrame())
        return;

    // Most blocks show the frame the last one showed; its label is only worked out anew.
    const PublishedFrame shown { true, clock.getDisplayFrame(), offsetFrames(), clock.getCountingRate() };

    if (publishedFrame.valid && shown.frame == publishedFrame.frame && shown.offsetFrames == publishedFrame.offsetFrames
        && shown.rate == publishedFrame.rate)
        return;

    publishedFrame = shown;
    currentTimecode.store (clock.labelOf (shown.frame, shown.offsetFrames));
}

juce::int64 PluginProjectAudioProcessor::offsetFrames() noexcept
{
    const auto rate = clock.getCountingRate();
    const bool rateKnown = rateDetector.getRate().isKnown();

    if (offsetInFrames.packed != blockOffsetPacked || offsetInFrames.rate != rate || offsetInFrames.rateKnown != rateKnown)
    {
        // Until the rate is read the clock counts at 30: an offset of 27 frames would show labels
        // a 25 fps tape does not have, then vanish once its rate is known. Only frames that every
        // rate has count before then.
        const bool applies = rateKnown || blockOffset.fitsRate (FrameRate { 24 });
        offsetInFrames = { blockOffsetPacked, rate, rateKnown, applies ? blockOffset.toFrames (rate) : 0 };
    }

    return offsetInFrames.frames;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProjectAudioProcessor();
}
