#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <cmath>

namespace ZelStandalone
{

class JackMidiOutput;

//==============================================================================
/** Where the audio block being played sits in time, as the timecode inputs and outputs
    around the processor need it; made afresh by the audio thread for every block.
*/
struct BlockTiming
{
    using Clock = std::chrono::steady_clock;

    double sampleRate = 0.0;
    /** The device's period: what "a block later" means for what leaves or arrives. */
    int period = 0;
    /** The device's input latency: how long before the callback a sample was at the input. */
    int inputLatency = 0;
    /** The block's first sample on the steady clock, by the device's schedule. */
    Clock::time_point start;
    /** While the audio runs on JACK, its ports, which time everything by JACK's frames. */
    JackMidiOutput* jack = nullptr;

    /** Where a steady-clock time falls in the next block, counted from its start, for what is
        timed without JACK: that block's first sample plays out a period after this one's.
    */
    juce::int64 offsetOfSteadyTime (juce::int64 nanoseconds) const noexcept
    {
        const auto blockStart = (juce::int64) std::chrono::duration_cast<std::chrono::nanoseconds> (start.time_since_epoch()).count();
        return (juce::int64) std::llround ((double) (nanoseconds - blockStart) * 1.0e-9 * sampleRate) + period;
    }
};

} // namespace ZelStandalone
