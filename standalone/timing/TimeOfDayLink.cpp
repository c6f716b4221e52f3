#include "TimeOfDayLink.h"

#include "engine/processor/PluginProcessor.h"

#if JUCE_LINUX
    #include "standalone/jack/JackAudioDevice.h"
    #include "standalone/jack/JackLibrary.h"
#endif

#include <cmath>
#include <limits>

namespace ZelStandalone
{

void TimeOfDayLink::restart() noexcept
{
    mapping.reset();
    cycleGiven = false;
    haveNext = false;
}

void TimeOfDayLink::jackCycle (const JackAudioDevice& device, juce::int64 sample, double sampleRate) noexcept
{
#if JUCE_LINUX
    JackAudioDevice::CycleTimes t;
    const auto& jack = JackLibrary::get();

    if (device.getCycleTimes (t) && jack.getTime != nullptr)
    {
        // JACK's clock need not be the monotonic one (Debian's JACK runs on CLOCK_MONOTONIC_RAW):
        // it is read itself, the real-time clock between two readings of it.
        juce::int64 jackNs = 0, realNs = 0, bestSpan = std::numeric_limits<juce::int64>::max();

        for (int i = 0; i < 3; ++i)
        {
            const auto before = (juce::int64) jack.getTime() * 1000;
            const auto real = TimeOfDay::now();
            const auto after = (juce::int64) jack.getTime() * 1000;

            if (after - before < bestSpan)
            {
                bestSpan = after - before;
                jackNs = before + (after - before) / 2;
                realNs = real;
            }
        }

        mapping.jackCycle (sample - (juce::int64) t.blockOffset, t.currentUsecs, t.nextUsecs, t.periodUsecs, t.frames,
                           sampleRate, jackNs, realNs);
        cycleGiven = true;
    }
#else
    juce::ignoreUnused (device, sample, sampleRate);
#endif
}

void TimeOfDayLink::callbackStarted (juce::int64 sample, juce::int64 steadyNs, double sampleRate) noexcept
{
    if (! cycleGiven)
        mapping.callbackStarted (sample, steadyNs, sampleRate);

    cycleGiven = false;
}

void TimeOfDayLink::refreshLocalZone() noexcept
{
    const auto o = TimeOfDay::LocalOffsets::around (TimeOfDay::now());
    localOffsets.store (((juce::int64) o.before << 32) | (juce::int64) (juce::uint32) o.after, std::memory_order_relaxed);
    localChange.store (o.change, std::memory_order_relaxed);
}

TimeOfDay::Zone TimeOfDayLink::zoneAt (const TimeOfDay::Zone& zone, juce::int64 moment) const noexcept
{
    if (zone.kind != TimeOfDay::Zone::Kind::local)
        return zone;

    TimeOfDay::LocalOffsets o;
    const auto packed = localOffsets.load (std::memory_order_relaxed);
    o.before = (int) (packed >> 32);
    o.after = (int) (juce::int32) (juce::uint32) (packed & 0xffffffff);
    o.change = localChange.load (std::memory_order_relaxed);
    return o.zoneAt (moment);
}

int TimeOfDayLink::inputLeadOf (const BlockTiming& timing) noexcept
{
    // On JACK the stream's times are its cycles' own and the port latencies say the rest;
    // elsewhere an input sample is a period older than its callback, as for Art-Net.
    return timing.inputLatency + (timing.jack != nullptr ? 0 : timing.period);
}

double TimeOfDayLink::offsetOf (juce::int64 moment, const SystemClockMapping& mapping, juce::int64 streamSample,
                                int inputLead) noexcept
{
    return mapping.sampleAt (moment) - (double) streamSample + (double) inputLead;
}

void TimeOfDayLink::feed (PluginProjectAudioProcessor* timecode, const BlockTiming& timing, const SystemClockMapping& deviceMapping,
                          juce::int64 streamSample, int numSamples) noexcept
{
    if (timecode == nullptr || ! deviceMapping.isValid() || ! (timing.sampleRate > 0.0)
        || ! timecode->listsSource (TimecodeSource::timeOfDay))
    {
        haveNext = false;
        return;
    }

    const auto settings = timecode->getTimeOfDaySettings();
    const auto packed = settings.pack();
    const auto inputLead = inputLeadOf (timing);
    const auto horizon = (double) numSamples + (double) juce::jmax (numSamples, timing.period);
    const auto rateCode = settings.rate.getMtcRateCode();

    if (packed != settingsPacked)
    {
        settingsPacked = packed;
        haveNext = false;
    }

    // A frame already behind the block (the clock stepped forward, the device stalled) or far
    // beyond the look-ahead (the clock stepped back) starts the count afresh from the
    // block's own moment: a jump, which the clock confirms as any.
    if (haveNext)
    {
        const auto at = offsetOf (next.start, deviceMapping, streamSample, inputLead);

        if (at < -0.5 || at > horizon + timing.sampleRate)
            haveNext = false;
    }

    if (! haveNext)
    {
        const auto blockMoment = deviceMapping.realtimeOf ((double) (streamSample - inputLead));
        next = TimeOfDay::firstLabelFrom (blockMoment, settings.rate, zoneAt (settings.zone, blockMoment));
        haveNext = true;
        ++numRestarts;
    }

    for (int guard = 0; guard < 64; ++guard)
    {
        const auto at = offsetOf (next.start, deviceMapping, streamSample, inputLead);

        if (at >= horizon)
            break;

        if (! timecode->takeExternalFrame (TimecodeSource::timeOfDay, next.timecode, rateCode, (juce::int64) std::llround (at)))
            break;

        timecode->setTimeOfDayDate (next.date);
        ++numFed;
        next = TimeOfDay::nextLabel (next, settings.rate, zoneAt (settings.zone, next.end));
    }
}

} // namespace ZelStandalone
