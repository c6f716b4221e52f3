/*
 * Turns frame edges of locked outside LTC into reference clock samples. pushFrameEdges() picks an
 * edge when the label's second changes, places it on the steady clock and queues it. The writer's
 * thread in run() takes it from the queue, moves that time to the system clock, finds the moment
 * its label names and writes the pair to the segment. apply() only records the unit and zone
 * wanted; the writer opens and closes the segment itself, so the segment is handled by one thread.
 */
#include "NtpShmLink.h"

#include "standalone/jack/JackMidiOutput.h"

#include "engine/processor/PluginProcessor.h"
#include "engine/timecode/UserBitsDate.h"

#include <cmath>
#include <iostream>
#include <limits>

namespace ZelStandalone
{

namespace
{
juce::int64 nanosecondsOf (BlockTiming::Clock::time_point t)
{
    return (juce::int64) std::chrono::duration_cast<std::chrono::nanoseconds> (t.time_since_epoch()).count();
}

/** The system clock minus the steady one, read as a pair close together: the steady clock is
    CLOCK_MONOTONIC, which NTP slews as it slews the system clock, so the difference moves
    only when the clock is stepped and one reading per sample is enough.
*/
juce::int64 realtimeMinusSteady() noexcept
{
    juce::int64 best = 0, narrowest = std::numeric_limits<juce::int64>::max();

    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const auto before = nanosecondsOf (BlockTiming::Clock::now());
        const auto real = TimeOfDay::now();
        const auto after = nanosecondsOf (BlockTiming::Clock::now());

        // The tightest of three brackets wins, because a thread switch between the readings widens
        // the bracket and makes its midpoint a poorer guess. If the steady clock reads 1000 before
        // and 1200 after, the system time is paired with 1100 and is at most 100 ns off.
        if (after - before < narrowest)
        {
            narrowest = after - before;
            best = real - (before + (after - before) / 2);
        }
    }

    return best;
}

SmpteDate dateOfDay (juce::int64 days)
{
    SmpteDate d;
    TimeOfDay::civilFromDays (days, d.year, d.month, d.day);
    return d;
}
} // namespace

//==============================================================================
NtpShmLink::NtpShmLink() : juce::Thread ("NTP SHM")
{
}

NtpShmLink::~NtpShmLink()
{
    // Clearing this first stops the audio thread from queueing more edges. The exit flag is raised
    // before the wakeup, so the writer finds it on waking instead of sleeping out its wait.
    enabled = false;
    signalThreadShouldExit();
    wakeup.notify();
    stopThread (2000);

    if (numWritten.load() > 0 || numUnplaced.load() > 0 || numDropped.load() > 0)
        std::cerr << "NTP SHM: " << numWritten.load() << " samples written, " << numUnplaced.load()
                  << " labels not on the clock, " << numDropped.load() << " overflowed" << std::endl;
}

void NtpShmLink::apply (int unit, const TimeOfDay::Zone& newZone)
{
    {
        const juce::SpinLock::ScopedLockType lock (zoneLock);
        zone = newZone;
    }

    // A unit out of range, or a platform without support, becomes -1, which means no segment.
    unit = NtpShmRefclock::isSupported() && unit >= 0 && unit < NtpShmRefclock::numUnits ? unit : -1;

    // The zone was stored before this return, so a change of zone alone takes effect with the next
    // sample and the segment stays open.
    if (unit == wantedUnit.load())
        return;

    wantedUnit = unit;
    enabled = unit >= 0;

    if (unit >= 0 && ! isThreadRunning())
        startThread();

    wakeup.notify();
}

void NtpShmLink::follow (const PluginProjectAudioProcessor* timecode)
{
    if (timecode == nullptr)
        apply (SyncSettings::ntpShmOff, {});
    else
        apply (timecode->getNtpShmUnit(), timecode->getTimeOfDaySettings().zone);
}

//==============================================================================
void NtpShmLink::pushFrameEdges (PluginProjectAudioProcessor* timecode, const BlockTiming& timing, const MidiLeads& leads) noexcept
{
    if (timecode == nullptr || ! enabled.load (std::memory_order_acquire) || timing.sampleRate <= 0.0)
        return;

    // Only LTC from outside is a reference: the program's own stripe, or time of day made
    // from this very clock, would hand the daemon its own time back.
    if (timecode->readsOwnOutput() || timecode->getTimecodeSource() != TimecodeSource::ltcInput
        || timecode->syncState.load (std::memory_order_relaxed) != (int) TimecodeClock::State::locked)
    {
        // No label has second -1, so the first forward edge after the lock returns is taken
        // whatever its second is.
        lastSecond = -1;
        return;
    }

    // The edges are placed as the MIDI Time Code is, a MIDI interface's trim included; the
    // trim is not the connector's.
    const auto lead = timecode->getMidiLead (false);
    const auto trim = (juce::int64) std::llround (timecode->getMidiLatencyMs() * 0.001 * timing.sampleRate);

    // The clock's own edges: Art-Net's and OSC's carry offsets and rates of their own.
    for (const auto& e : timecode->getClockFrameEdges())
    {
        // Comparing with the last second taken leaves one edge per second: after 10:00:05:00 the
        // other frames of second 5 are passed over until second 6 begins.
        if (e.backwards || e.timecode.seconds == lastSecond)
            continue;

        juce::int64 due = 0;

#if JUCE_LINUX
        if (auto* jack = timing.jack)
        {
            // When JACK cannot place the frame, `lastSecond` is left alone, so the next edge of
            // the same second gets its turn.
            if (! jack->timeOfFrame (e.position - trim + timing.period + juce::jmax (0, lead - leads.artNetJack[0]), due))
                continue;
        }
        else
#endif
        {
            // At 48000 samples per second, an edge at position 0 with a period of 256, no trim and
            // no extra lead falls 256 samples, about 5.33 ms, after the block's start.
            const auto samples = (double) (e.position - trim + timing.period + juce::jmax (0, lead - leads.timed[0]));
            due = nanosecondsOf (timing.start) + (juce::int64) std::llround (samples * 1.0e9 / timing.sampleRate);
        }

        // Set before the push, so when the queue is full this second is counted as dropped and not
        // tried again with a later frame.
        lastSecond = e.timecode.seconds;
        Edge edge;
        edge.timecode = e.timecode;
        edge.rateCode = e.rateCode;
        edge.steadyNs = due;
        edge.ltc = timecode->lastFrame.frame.ltc;

        if (edges.push (edge))
            wakeup.notify();
        else
            numDropped.fetch_add (1, std::memory_order_relaxed);
    }
}

//==============================================================================
FrameRate NtpShmLink::rateOfCode (int rateCode) noexcept
{
    switch (rateCode)
    {
        case MtcRateCode::fps24: return { 24, false, false };
        case MtcRateCode::fps25: return { 25, false, false };
        case MtcRateCode::fps30Drop: return { 30, true, false };
        default: return { 30, false, false };
    }
}

std::optional<juce::int64> NtpShmLink::momentOfLabel (const Timecode& label, const FrameRate& rate,
                                                      const std::optional<SmpteDate>& date,
                                                      const TimeOfDay::Zone& labelZone, juce::int64 nearNs)
{
    if (date.has_value())
        return TimeOfDay::momentOf (*date, label, rate, labelZone);

    // The zone's date at the moment seen, and the days either side of it.
    const auto today = TimeOfDay::labelAt (nearNs, rate, labelZone).date;
    const auto day = TimeOfDay::daysFromCivil (today.year, today.month, today.day);
    std::optional<juce::int64> nearest;

    // A day on which the label names no moment is passed over. For 23:59:59 seen half a second
    // after midnight, yesterday's is 1.5 seconds away and today's nearly a day, so yesterday's is
    // kept. On a tie the earlier day stays, as the comparison is strict.
    for (const auto d : { day - 1, day, day + 1 })
        if (const auto m = TimeOfDay::momentOf (dateOfDay (d), label, rate, labelZone))
            if (! nearest.has_value() || std::llabs (*m - nearNs) < std::llabs (*nearest - nearNs))
                nearest = m;

    return nearest;
}

//==============================================================================
void NtpShmLink::run()
{
    while (! threadShouldExit())
    {
        // The time limit makes the loop look at the exit flag and the wanted unit at least about
        // twice a second, even if no edge arrives.
        wakeup.waitUntil (WakeupSignal::Clock::now() + std::chrono::milliseconds (500));
        openWantedUnit();

        Edge edge;

        // The queue is emptied even while no unit is open, so old edges do not pile up and fill
        // it.
        while (edges.pop (edge))
            if (openUnit >= 0)
                publish (edge);
    }

    refclock.close();
}

void NtpShmLink::openWantedUnit()
{
    const auto unit = wantedUnit.load();

    if (unit == openUnit)
        return;

    refclock.close();
    openUnit = -1;

    if (unit < 0)
        return;

    juce::String error;

    // After a failure `openUnit` stays -1 and still differs from the wanted unit, so the next pass
    // of run() tries again.
    if (refclock.openUnit (unit, error))
        openUnit = unit;
    else
        std::cerr << "NTP SHM: " << error << std::endl;

    // Whatever waited for the old unit is stale now.
    edges.clear();
}

void NtpShmLink::publish (const Edge& edge)
{
    // The edge's own time is converted, not the time of this call, so a late wakeup of the writer
    // does not shift the sample.
    const auto receive = edge.steadyNs + realtimeMinusSteady();
    const auto rate = rateOfCode (edge.rateCode);
    TimeOfDay::Zone labelZone;

    {
        // The lock covers only the copy; the date arithmetic below runs without it, so apply() is
        // not held up by it.
        const juce::SpinLock::ScopedLockType lock (zoneLock);
        labelZone = zone;
    }

    const auto date = UserBitsDate::getDate (edge.ltc, rate.framesPerSecond);
    const auto moment = momentOfLabel (edge.timecode, rate, date, labelZone, receive);

    if (! moment.has_value())
    {
        numUnplaced.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    NtpShmRefclock::Sample sample;
    sample.clockNs = *moment;
    sample.receiveNs = receive;
    refclock.write (sample);
    numWritten.fetch_add (1, std::memory_order_relaxed);
}

} // namespace ZelStandalone
