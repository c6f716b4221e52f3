#include "PluginProcessor.h"

// The output side of the processor: once the clock has taken the block's frames, every output
// takes its edges with its own offset and rate, and the jam-sync LTC chases it.
void PluginProjectAudioProcessor::writeOutputs (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages,
                                                juce::int64 blockStart, bool generatedThisBlock, bool followsLtc) noexcept
{
    const int numSamples = buffer.getNumSamples();

    // JUCE's VST3 wrapper keeps only the low nibble of a quarter-frame and loses the piece
    // number, while SysEx reaches the host byte for byte: a VST3 sends full frames only.
    const bool fullFrame = sendFullFrame.load (std::memory_order_relaxed) || wrapperType == wrapperType_VST3;
    const auto sourceRateCode = mtcRateCode.load (std::memory_order_relaxed);
    const auto sourceOffset = offsetFrames();
    MtcSender::BlockInput window { blockStart, numSamples, fullFrame, sourceRateCode, 0 };
    const auto sampleRate = juce::jmax (1.0, getSampleRate());
    const auto rate = rateDetector.getRate();
    window.sampleRate = sampleRate;
    window.lead = getMidiLead (generatedThisBlock) + (juce::int64) std::llround (getMidiLatencyMs() * 0.001 * sampleRate);
    window.nominalPeriod = rate.isKnown() ? sampleRate / rate.realFramesPerSecond() : 0.0;
    window.sendUserBits = getSendUserBits();
    window.userBitsKnown = userBitsKnown;
    window.userBits = lastUserBits;
    window.userBitFlags = lastUserBitFlags;
    applyTimeOfDayUserBits (window);

    const OutputBlock block { clock, rate, sourceRateCode, sourceOffset, window, midiMessages };

    for (auto* output : outputs)
        if (output->isWanted())
            output->process (block);

    // The input has been read and the clock has taken the block's frames: the outputs are
    // free for the LTC that chases it, at its own rate and offset.
    if (chaserReady && chaseArmed.load (std::memory_order_acquire))
    {
        LtcChaser::BlockInput chase;
        chase.windowStart = blockStart + getChaseLead();
        chase.levelDbfs = getLtcLevelDbfs();
        chase.source = followsLtc ? &lastFrame.frame.ltc : timeOfDayChaseSource();
        ltcOutput.setBlockAudio (buffer, chase);
        ltcOutput.process (block);
    }
    else
    {
        chaser.stop();
    }
}

//==============================================================================
void PluginProjectAudioProcessor::setOutputRoute (OutputId id, const OutputRoute& route) noexcept
{
    switch (id)
    {
        case OutputId::mtc: mtcOutput.setRoute (route); break;
        case OutputId::artNet: artNetOutput.setRoute (route); break;
        case OutputId::osc: oscOutput.setRoute (route); break;
        case OutputId::ltcOut: ltcOutput.setRoute (route); break;
    }
}

OutputRoute PluginProjectAudioProcessor::getOutputRoute (OutputId id) const noexcept
{
    switch (id)
    {
        case OutputId::mtc: return mtcOutput.getRoute();
        case OutputId::artNet: return artNetOutput.getRoute();
        case OutputId::osc: return oscOutput.getRoute();
        case OutputId::ltcOut: break;
    }

    return ltcOutput.getRoute();
}

void PluginProjectAudioProcessor::setOutputSettings (const OutputSettings& settings) noexcept
{
    for (int i = 0; i < numOutputIds; ++i)
        setOutputRoute ((OutputId) i, settings[(OutputId) i]);
}

OutputSettings PluginProjectAudioProcessor::getOutputSettings() const noexcept
{
    OutputSettings settings;

    for (int i = 0; i < numOutputIds; ++i)
        settings[(OutputId) i] = getOutputRoute ((OutputId) i);

    return settings;
}
