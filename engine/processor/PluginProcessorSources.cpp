#include "PluginProcessor.h"
#include "engine/artnet/ArtNetTimecode.h"

// The input side of the processor: every listed source's frames, checked each against its own,
// counted for its liveness, and those of the source followed into the clock.
namespace
{
// Frame periods of the fastest rate between two frame starts: frames lost to a dropout widen
// the step that still follows on.
int periodsBetween (juce::int64 last, juce::int64 start, double sampleRate) noexcept
{
    if (last == TimecodeInput::noFrame)
        return 1;

    return (int) juce::jlimit (1.0, 1000.0, (double) (start - last) / juce::jmax (1.0, sampleRate / 30.0));
}
} // namespace

void PluginProjectAudioProcessor::setTimecodeSource (TimecodeSource source) noexcept
{
    setTimecodeSources (TimecodeSourceList::of (source));
}

void PluginProjectAudioProcessor::setTimecodeSources (const TimecodeSourceList& list) noexcept
{
    timecodeSources.store ((list.size > 0 ? list : TimecodeSourceList::of (TimecodeSource::ltcInput)).pack(),
                           std::memory_order_relaxed);
}

void PluginProjectAudioProcessor::setFailoverSeconds (double seconds) noexcept
{
    if (std::isnan (seconds))
        seconds = SyncSettings::defaultFailoverSeconds;

    failoverSeconds.store (juce::jlimit (SyncSettings::shortestFailoverSeconds, SyncSettings::longestFailoverSeconds, seconds),
                           std::memory_order_relaxed);
}

void PluginProjectAudioProcessor::setFailbackSeconds (double seconds) noexcept
{
    if (std::isnan (seconds))
        seconds = SyncSettings::defaultFailbackSeconds;

    failbackSeconds.store (juce::jlimit (0.0, SyncSettings::longestFailbackSeconds, seconds), std::memory_order_relaxed);
}

juce::String PluginProjectAudioProcessor::describeSourceCounters() const
{
    juce::String text;

    for (const auto& [source, name] : { std::pair { TimecodeSource::ltcInput, "LTC in" },
                                        std::pair { TimecodeSource::mtcInput, "MIDI Time Code in" },
                                        std::pair { TimecodeSource::artNetInput, "Art-Net in" } })
    {
        const auto& in = sourceSelector.input (source);
        const auto taken = in.framesTaken.load(), dropped = in.framesDropped.load(), followed = in.timesFollowed.load();

        if (taken + dropped + followed > 0)
            text << "Source " << name << ": frames taken " << taken << ", dropped " << dropped << ", followed " << followed
                 << " times\n";
    }

    return text;
}

//==============================================================================
void PluginProjectAudioProcessor::prepareSources() noexcept
{
    if (const auto packed = timecodeSources.load (std::memory_order_relaxed); packed != selectorSourcesPacked)
    {
        sourceSelector.setSources (TimecodeSourceList::unpack (packed));
        selectorSourcesPacked = packed;
    }

    const auto sampleRate = juce::jmax (1.0, getSampleRate());
    sourceSelector.setTimes ((juce::int64) (getFailoverSeconds() * sampleRate), (juce::int64) (getFailbackSeconds() * sampleRate));
}

bool PluginProjectAudioProcessor::takeLtcFrame (const LTCFrameExt& frame) noexcept
{
    const auto source = TimecodeSource::ltcInput;

    if (! sourceSelector.getSources().contains (source))
        return false;

    if (! hasPossibleDigits (frame.ltc))
    {
        sourceSelector.frameDropped (source);
        return false;
    }

    // A frame whose last edge a silence hides is placed where the decoder finally saw it; the
    // frames after such a silence then wait to be confirmed.
    auto& in = sourceSelector.input (source);
    const auto start = (juce::int64) frame.off_start;
    const auto timecode = timecodeFromLtcFrame (frame.ltc);
    const bool taken = in.continuity.take (timecode, periodsBetween (in.lastStart, start, getSampleRate()), rateDetector.getRate());

    if (taken)
        in.lastStart = start;

    const bool followed = sourceSelector.frameArrived (source, start, taken);

    // A frame from before the last one the clock took (another source's, stamped later) would
    // run the clock backwards in its own stream.
    if (! taken || ! followed || (lastTakenStart != noFrameTaken && start <= lastTakenStart))
        return taken;

    lastTakenStart = start;
    lastFrame.frame = frame;
    clockOnLtc = true;
    takeFrame (timecode, start);

    if (onFrameDecoded != nullptr)
        onFrameDecoded();

    return true;
}

bool PluginProjectAudioProcessor::takeExternalFrame (TimecodeSource from, const Timecode& timecode, int rateCode,
                                                     juce::int64 offsetSamples, bool backwards) noexcept
{
    if (from == TimecodeSource::ltcInput || externalCount == (int) externalFrames.size()
        || ! TimecodeArithmetic::isValid (timecode, ArtNetTimecode::toFrameRate (rateCode)))
        return false;

    externalFrames[(size_t) ((externalHead + externalCount++) % (int) externalFrames.size())] = { timecode, rateCode, samplesRead + offsetSamples, from, backwards };
    return true;
}

void PluginProjectAudioProcessor::takeExternalFramesUpTo (juce::int64 end) noexcept
{
    const auto& sources = sourceSelector.getSources();

    while (externalCount > 0)
    {
        const auto& f = externalFrames[(size_t) externalHead];
        const bool listed = sources.contains (f.from);

        // A listed source's frame waits for the stream to reach it, where it counts for the
        // source's liveness whether or not the clock follows it.
        if (listed && f.start >= end)
            return;

        const auto frame = f;
        externalHead = (externalHead + 1) % (int) externalFrames.size();
        --externalCount;

        if (! listed)
            continue;

        auto& in = sourceSelector.input (frame.from);

        // A frame from before the source's last one (a clock step on the network side) would
        // run the clock backwards in its own stream.
        if (in.lastStart != TimecodeInput::noFrame && frame.start <= in.lastStart)
        {
            sourceSelector.frameDropped (frame.from);
            continue;
        }

        // The packet names its rate, so a sender that changes rate is followed at once, where
        // the rate measured so far would hold every label the old rate does not have.
        const auto named = ArtNetTimecode::toFrameRate (frame.rateCode);
        const bool taken = in.continuity.take (frame.timecode, periodsBetween (in.lastStart, frame.start, getSampleRate()), named);

        if (taken)
            in.lastStart = frame.start;

        const bool followed = sourceSelector.frameArrived (frame.from, frame.start, taken);

        if (! taken || ! followed || (lastTakenStart != noFrameTaken && frame.start <= lastTakenStart))
            continue;

        // The source names its rate, which then holds at once: a receiver of the MIDI Time Code
        // gets the new rate with the first frame, not after the wraps and the period agree.
        rateDetector.rateNamed (named.framesPerSecond, named.dropFrame);

        // What a decoded LTC frame would carry: its place in the stream (a whole period at the
        // named rate from its start), its direction, the drop-frame flag, no user bits.
        lastTakenStart = frame.start;
        lastFrame.frame = {};
        lastFrame.frame.off_start = frame.start;
        lastFrame.frame.off_end = frame.start + (juce::int64) std::llround (getSampleRate() / named.realFramesPerSecond()) - 1;
        lastFrame.frame.reverse = frame.backwards ? 1 : 0;
        lastFrame.frame.ltc.dfbit = frame.rateCode == MtcRateCode::fps30Drop ? 1 : 0;
        lastFrame.frame.volume = lastFrame.volume.load (std::memory_order_relaxed);
        clockOnLtc = false;
        takeFrame (frame.timecode, frame.start);

        if (onFrameDecoded != nullptr)
            onFrameDecoded();
    }
}
