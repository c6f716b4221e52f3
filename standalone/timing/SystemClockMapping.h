#pragma once

#include "SampleClockMapping.h"

#include <juce_core/juce_core.h>

namespace ZelStandalone
{

//==============================================================================
/** Where the audio stream's samples fall on the system's real-time clock (CLOCK_REALTIME,
    nanoseconds since 1970), so that what is timed by the system clock (time of day, a
    reference clock for NTP) can be placed on the stream and the stream's frames stamped by it.

    The device's sample clock drifts from the system's by tens of ppm and a callback's
    wake-up is no time stamp, so the stream is first put on a schedule clock by a filtered
    estimate of the device's schedule: on JACK JACK's own (jack_get_cycle_times, on JACK's
    clock: CLOCK_MONOTONIC in older servers, CLOCK_MONOTONIC_RAW in Debian's, which NTP does
    not slew), elsewhere a delay-locked loop on the callbacks on the steady clock
    (CLOCK_MONOTONIC). The schedule clock then goes onto the real-time one by their offset,
    read in pairs and filtered, so that it follows the slow drift an NTP slew gives it, while a
    step is taken at once (a jump, for the clock to confirm as any).

    A stream sample's time is the moment its callback's schedule has it at the device: the
    start of the cycle it is in, plus its place in it. An input sample was at the input
    connector the input latency before that, an output sample leaves the output connector the
    period and output latency after it. Arithmetic and clock reads only: the audio thread
    feeds and reads it, nothing allocates or locks.
*/
class SystemClockMapping
{
public:
    /** Forgets the schedule and the offset. */
    void reset() noexcept;

    /** Without JACK: a callback began at `steadyNs` (the steady clock) with the stream at
        `sample`. Reads the clocks' offset too.
    */
    void callbackStarted (juce::int64 sample, juce::int64 steadyNs, double sampleRate) noexcept;

    /** On JACK, from the process callback: the cycle starting at stream sample `sample`, as
        jack_get_cycle_times() gives it (its first frame's time and the next cycle's, in
        microseconds of JACK's clock, the filtered period in microseconds, the cycle's
        frames), and JACK's clock (jack_get_time()) and the real-time clock read together.
    */
    void jackCycle (juce::int64 sample, juce::uint64 currentUsecs, juce::uint64 nextUsecs, float periodUsecs,
                    juce::uint32 framesInCycle, double sampleRate, juce::int64 jackNowNs, juce::int64 realtimeNowNs) noexcept;

    /** One reading of the schedule clock and the real-time clock at the same moment, in
        nanoseconds; what the calls above do themselves, open for tests that simulate a clock.
    */
    void clocksRead (juce::int64 monotonicNs, juce::int64 realtimeNs) noexcept;

    /** The real-time moment of a stream sample (fractions allowed), and the stream position
        of a real-time moment; meaningful once isValid().
    */
    juce::int64 realtimeOf (double sample) const noexcept;
    double sampleAt (juce::int64 realtimeNs) const noexcept;

    /** The same on the schedule clock (JACK's, or the steady clock). */
    juce::int64 monotonicOf (double sample) const noexcept;

    bool isValid() const noexcept { return scheduleValid && offsetValid; }
    double getNanosecondsPerSample() const noexcept { return nsPerSample; }

    /** The real-time clock minus the schedule clock, as filtered, in nanoseconds. */
    juce::int64 getRealtimeMinusMonotonic() const noexcept { return (juce::int64) offsetNs; }

    /** How many times the offset has been taken afresh because the clock was stepped. */
    int getNumSteps() const noexcept { return numSteps; }

    /** A reading this far from the estimate is a step of the clock, taken at once; smaller
        differences are reading noise, averaged out.
    */
    static constexpr double stepNs = 1.0e6;

    /** Without JACK, how much later than the schedule a callback is taken as evidence. */
    static constexpr double largestLatenessNs = 100.0e3;

    /** Reads CLOCK_MONOTONIC and CLOCK_REALTIME (Windows: the steady clock and
        GetSystemTimePreciseAsFileTime) as close together as the machine allows.
    */
    static void readClocks (juce::int64& monotonicNs, juce::int64& realtimeNs) noexcept;

    /** What the calls above read the clocks with: readClocks() unless a test simulates them. */
    using ClockReader = void (*) (juce::int64& monotonicNs, juce::int64& realtimeNs);
    void setClockReader (ClockReader reader) noexcept { clockReader = reader != nullptr ? reader : &readClocks; }

private:
    void readOffset() noexcept;

    SampleClockMapping loop; // without JACK
    ClockReader clockReader = &readClocks;
    bool scheduleValid = false, offsetValid = false;
    juce::int64 anchorSample = 0;
    double anchorMonotonicNs = 0.0, nsPerSample = 0.0, offsetNs = 0.0;
    int numSteps = 0;
};

} // namespace ZelStandalone
