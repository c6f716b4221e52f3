#pragma once

#include <juce_core/juce_core.h>

namespace ZelStandalone
{

//==============================================================================
/** When the audio stream reaches a given sample, on the steady clock, as the device's own
    schedule has it rather than as any one callback happened to be woken.

    Each callback gives the sample count at its start and the time it began. A callback is
    never early but often late, and after a stall several come back to back: taken one by one
    their times would put that lateness into the spacing of whatever is timed from them. A
    delay-locked loop follows the device's schedule instead, with each callback's error
    limited so that no one stall moves it by more than a fraction of a millisecond. Arithmetic
    only: the audio thread feeds and reads it.
*/
class SampleClockMapping
{
public:
    /** Forgets the schedule; the next callback starts a new one. */
    void reset() noexcept { valid = false; }

    /** A callback began at `nowNs` (steady clock) with the stream at `sample`. */
    void callbackStarted (juce::int64 sample, juce::int64 nowNs, double sampleRate) noexcept;

    /** The time at which the stream reaches `sample`; meaningful once a callback was seen. */
    juce::int64 timeOf (juce::int64 sample) const noexcept;

    bool isValid() const noexcept { return valid; }
    double getNanosecondsPerSample() const noexcept { return nsPerSample; }

    /** Loop bandwidth, in Hz, and the most a single callback's error may move the schedule. */
    static constexpr double bandwidthHz = 0.5;
    static constexpr double largestErrorNs = 2.0e6;

    /** A callback this far off the schedule (a device that stopped, a machine that slept)
        starts a new one.
    */
    static constexpr double restartErrorNs = 200.0e6;

private:
    bool valid = false;
    double rate = 0.0;
    juce::int64 anchorSample = 0;
    double anchorNs = 0.0, nsPerSample = 0.0, nominalNsPerSample = 0.0;
};

} // namespace ZelStandalone
