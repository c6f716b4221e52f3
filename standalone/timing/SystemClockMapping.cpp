#include "SystemClockMapping.h"

#include "engine/clock/TimeOfDay.h"

#include <chrono>
#include <cmath>
#include <limits>

#if ! JUCE_WINDOWS
    #include <time.h>
#endif

namespace ZelStandalone
{

namespace
{
juce::int64 readMonotonic() noexcept
{
#if JUCE_WINDOWS
    return (juce::int64) std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
#else
    timespec ts {};
    clock_gettime (CLOCK_MONOTONIC, &ts);
    return (juce::int64) ts.tv_sec * 1000000000 + ts.tv_nsec;
#endif
}
} // namespace

void SystemClockMapping::reset() noexcept
{
    loop.reset();
    scheduleValid = offsetValid = false;
    numSteps = 0;
}

void SystemClockMapping::readClocks (juce::int64& monotonicNs, juce::int64& realtimeNs) noexcept
{
    // The real-time reading sits between two monotonic ones; the closest bracket of three
    // tries is the one least disturbed by an interrupt.
    juce::int64 bestSpan = std::numeric_limits<juce::int64>::max();

    for (int i = 0; i < 3; ++i)
    {
        const auto before = readMonotonic();
        const auto real = TimeOfDay::now();
        const auto after = readMonotonic();

        if (after - before < bestSpan)
        {
            bestSpan = after - before;
            monotonicNs = before + (after - before) / 2;
            realtimeNs = real;
        }
    }
}

void SystemClockMapping::clocksRead (juce::int64 monotonicNs, juce::int64 realtimeNs) noexcept
{
    const auto reading = (double) (realtimeNs - monotonicNs);

    if (! offsetValid)
    {
        offsetValid = true;
        offsetNs = reading;
        return;
    }

    // A clock set by hand or stepped by NTP moves the offset at once; that is a jump in the
    // time of day, which the timecode clock confirms as any. Smaller differences are the
    // reading's own noise, and the slow drift of a clock NTP slews against one it does not.
    if (std::abs (reading - offsetNs) > stepNs)
    {
        offsetNs = reading;
        ++numSteps;
        return;
    }

    offsetNs += 0.05 * (reading - offsetNs);
}

void SystemClockMapping::readOffset() noexcept
{
    juce::int64 mono = 0, real = 0;
    clockReader (mono, real);
    clocksRead (mono, real);
}

void SystemClockMapping::callbackStarted (juce::int64 sample, juce::int64 steadyNs, double sampleRate) noexcept
{
    // A callback is never early, only late: lateness beyond a little is the thread's, not
    // the device's, and would pull the schedule late for seconds after every stall. A gap
    // long enough to restart the schedule is left as it is.
    if (loop.isValid())
    {
        const auto late = (double) (steadyNs - loop.timeOf (sample));

        if (late > largestLatenessNs && late < SampleClockMapping::restartErrorNs)
            steadyNs = loop.timeOf (sample) + (juce::int64) largestLatenessNs;
    }

    loop.callbackStarted (sample, steadyNs, sampleRate);

    if (! loop.isValid())
        return;

    scheduleValid = true;
    anchorSample = sample;
    anchorMonotonicNs = (double) loop.timeOf (sample);
    nsPerSample = loop.getNanosecondsPerSample();
    readOffset();
}

void SystemClockMapping::jackCycle (juce::int64 sample, juce::uint64 currentUsecs, juce::uint64 nextUsecs, float periodUsecs,
                                    juce::uint32 framesInCycle, double sampleRate, juce::int64 jackNowNs,
                                    juce::int64 realtimeNowNs) noexcept
{
    if (framesInCycle == 0 || ! (sampleRate > 0.0) || nextUsecs <= currentUsecs)
        return;

    // JACK's own loop gives the cycle's start and the next one's; the filtered period is
    // finer than their whole microseconds, so the rate comes from it while it agrees.
    const auto nominal = 1.0e9 / sampleRate;
    auto perSample = (double) periodUsecs * 1000.0 / (double) framesInCycle;

    if (! (std::abs (perSample - nominal) < nominal * 1.0e-3))
        perSample = (double) (nextUsecs - currentUsecs) * 1000.0 / (double) framesInCycle;

    scheduleValid = true;
    anchorSample = sample;
    anchorMonotonicNs = (double) currentUsecs * 1000.0;
    nsPerSample = juce::jlimit (nominal * 0.999, nominal * 1.001, perSample);
    clocksRead (jackNowNs, realtimeNowNs);
}

juce::int64 SystemClockMapping::monotonicOf (double sample) const noexcept
{
    return (juce::int64) std::llround (anchorMonotonicNs + (sample - (double) anchorSample) * nsPerSample);
}

juce::int64 SystemClockMapping::realtimeOf (double sample) const noexcept
{
    return (juce::int64) std::llround (anchorMonotonicNs + offsetNs + (sample - (double) anchorSample) * nsPerSample);
}

double SystemClockMapping::sampleAt (juce::int64 realtimeNs) const noexcept
{
    if (! (nsPerSample > 0.0))
        return (double) anchorSample;

    return (double) anchorSample + ((double) realtimeNs - offsetNs - anchorMonotonicNs) / nsPerSample;
}

} // namespace ZelStandalone
