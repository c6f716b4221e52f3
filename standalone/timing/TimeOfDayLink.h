#pragma once

#include "BlockTiming.h"
#include "SystemClockMapping.h"

#include "engine/clock/TimeOfDay.h"
#include "engine/settings/TimeOfDaySettings.h"

#include <atomic>
#include <limits>

class PluginProjectAudioProcessor;

namespace ZelStandalone
{

//==============================================================================
/** Time of day as a source, for the standalone program: the frames the system clock names,
    handed to the processor as frames of the audio stream, each where the stream has the sample
    that leaves the output connector at its moment, while the time of day is one of its
    sources. The clock then follows them as it follows LTC; chasing, the LTC written for them
    leaves the connector with its first edge on the frame's moment.

    Audio thread only: arithmetic on the system-clock mapping, no allocation, no lock.
*/
class JackAudioDevice;

class TimeOfDayLink
{
public:
    TimeOfDayLink() { refreshLocalZone(); }

    /** Message thread, now and then (a second's timer): the local zone's offsets from now to
        the next daylight-saving change and past it, which the audio thread may not ask the C
        library for.
    */
    void refreshLocalZone() noexcept;

    /** The audio stream on the system clock, as the callbacks below keep it; for whatever else
        the program times by the system clock (the reference clock for NTP), audio thread.
    */
    const SystemClockMapping& getMapping() const noexcept { return mapping; }
    SystemClockMapping& getMapping() noexcept { return mapping; }

    /** The device (re)started: the schedule and the count start afresh. */
    void restart() noexcept;

    /** At the start of each callback, with the stream at `sample`: on JACK first jackCycle()
        with the cycle JACK is running, then callbackStarted() with the steady clock's time of
        the callback, which the mapping uses where JACK gave no cycle.
    */
    void jackCycle (const JackAudioDevice&, juce::int64 sample, double sampleRate) noexcept;
    void callbackStarted (juce::int64 sample, juce::int64 steadyNs, double sampleRate) noexcept;

    /** Before the processor's block: the frames whose moments fall in it and the block after
        it. `streamSample` is where the block starts on the mapping's stream.
    */
    void feed (PluginProjectAudioProcessor* timecode, const BlockTiming& timing, juce::int64 streamSample, int numSamples) noexcept
    {
        feed (timecode, timing, mapping, streamSample, numSamples);
    }

    void feed (PluginProjectAudioProcessor*, const BlockTiming&, const SystemClockMapping&, juce::int64 streamSample,
               int numSamples) noexcept;

    /** Where a frame starting at `moment` goes, counted from the block starting at stream
        sample `streamSample`: the stream's sample at that moment, plus the time from an edge
        at the input connector to the block's callback (the input latency, and a period where
        the device's schedule is its callbacks'), as frames read from an input are placed.
    */
    static double offsetOf (juce::int64 moment, const SystemClockMapping&, juce::int64 streamSample, int inputLead) noexcept;

    /** The input lead offsetOf() takes, for the device a block runs on. */
    static int inputLeadOf (const BlockTiming&) noexcept;

    /** The frames handed in so far, and the times the feed started afresh (a step of the
        clock, a stall, a change of settings).
    */
    juce::int64 getNumFed() const noexcept { return numFed; }
    int getNumRestarts() const noexcept { return numRestarts; }

private:
    /** The zone to count in at a moment: local time as the last refresh has it. */
    TimeOfDay::Zone zoneAt (const TimeOfDay::Zone&, juce::int64 moment) const noexcept;

    SystemClockMapping mapping;
    std::atomic<juce::int64> localChange { std::numeric_limits<juce::int64>::max() };
    std::atomic<juce::int64> localOffsets { 0 }; // before and after, seconds, in one

    bool cycleGiven = false;
    TimeOfDay::Label next;
    bool haveNext = false;
    juce::uint64 settingsPacked = 0;
    juce::int64 numFed = 0;
    int numRestarts = 0;
};

} // namespace ZelStandalone
