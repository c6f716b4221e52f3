/*
 * Decides which listed source drives the clock, again at each listed frame and each block end.
 * frameArrived() updates one source's record, then expire() ends sources gone quiet and choose()
 * picks; advanceTo() repeats those two steps, so a source that sends nothing still times out. A
 * list index is a priority, 0 being the highest, while the records are kept by kind and so survive
 * a reordered list.
 */
#include "SourceSelector.h"

void SourceSelector::setSources (const TimecodeSourceList& list) noexcept
{
    // The index only means something in the old list, so the source itself is remembered before
    // the list is replaced and looked up again afterwards.
    const auto wasFollowed = followed >= 0 ? sources.items[(size_t) followed] : TimecodeSource::ltcInput;
    const bool anyFollowed = followed >= 0;
    sources = list;
    followed = anyFollowed ? sources.indexOf (wasFollowed) : -1;

    // advanceTo() publishes listed sources only, so one taken off the list would otherwise keep
    // showing its last state.
    for (int kind = 0; kind < numKinds; ++kind)
        if (! sources.contains ((TimecodeSource) kind))
            inputs[(size_t) kind].state.store ((int) State::silent, std::memory_order_relaxed);
}

void SourceSelector::setTimes (juce::int64 failover, juce::int64 failback) noexcept
{
    failoverSamples = juce::jmax ((juce::int64) 1, failover);
    failbackSamples = juce::jmax ((juce::int64) 0, failback);
}

void SourceSelector::restart() noexcept
{
    for (auto& in : inputs)
    {
        in.lastStart = in.lastArrival = in.lastTakenArrival = TimecodeInput::noFrame;
        in.run = 0;
        in.live = in.wasLive = false;
    }

    followed = -1;
}

bool SourceSelector::frameArrived (TimecodeSource source, juce::int64 sample, bool taken) noexcept
{
    const auto index = sources.indexOf (source);
    auto& in = input (source);

    (taken ? in.framesTaken : in.framesDropped).fetch_add (1, std::memory_order_relaxed);

    if (index < 0)
        return false;

    // The gap has to be measured before lastArrival is overwritten: expire() below sees only the
    // new arrival, and a source returning after a long silence would pass as live throughout.
    if (in.lastArrival != TimecodeInput::noFrame && sample - in.lastArrival > failoverSamples)
    {
        in.wasLive = in.wasLive || in.live;
        in.run = 0;
        in.live = false;
    }

    in.lastArrival = sample;

    if (taken)
        in.lastTakenArrival = sample;

    // A frame not taken restarts the count but leaves a live source live: taken, dropped, taken,
    // taken gives 1, 0, 1, 2, and only the last can make it live.
    in.run = taken ? juce::jmin (2, in.run + 1) : 0;

    if (! in.live && in.run >= 2)
    {
        in.live = true;
        in.liveSince = sample;
    }

    expire (sample);
    choose (sample);
    return getClockIndex (sample) == index;
}

void SourceSelector::frameDropped (TimecodeSource source) noexcept
{
    input (source).framesDropped.fetch_add (1, std::memory_order_relaxed);
}

void SourceSelector::advanceTo (juce::int64 sample) noexcept
{
    expire (sample);
    choose (sample);

    for (int i = 0; i < sources.size; ++i)
        at (i).state.store ((int) stateOf (i), std::memory_order_relaxed);
}

int SourceSelector::getClockIndex (juce::int64 now) const noexcept
{
    if (followed >= 0)
        return followed;

    for (int i = 0; i < sources.size; ++i)
        if (const auto& in = at (i); in.lastTakenArrival != TimecodeInput::noFrame && now - in.lastTakenArrival <= failoverSamples)
            return i;

    return -1;
}

bool SourceSelector::isLive (int index) const noexcept
{
    return index >= 0 && index < sources.size && at (index).live;
}

SourceSelector::State SourceSelector::stateOf (int index) const noexcept
{
    if (index == followed && index >= 0)
        return State::followed;

    return isLive (index) ? State::live : State::silent;
}

void SourceSelector::expire (juce::int64 now) noexcept
{
    for (int i = 0; i < sources.size; ++i)
    {
        auto& in = at (i);

        if (in.live && now - in.lastArrival > failoverSamples)
        {
            in.wasLive = true;
            in.live = false;
            in.run = 0;
        }
    }
}

void SourceSelector::choose (juce::int64 now) noexcept
{
    if (isLive (followed))
    {
        for (int i = 0; i < followed; ++i)
        {
            // With a failback of 144000, a source live again since sample 1000000 is followed from
            // 1144000 on.
            if (isLive (i) && (! at (i).wasLive || now - at (i).liveSince >= failbackSamples))
            {
                follow (i);
                return;
            }
        }

        return;
    }

    for (int i = 0; i < sources.size; ++i)
    {
        if (isLive (i))
        {
            follow (i);
            return;
        }
    }

    followed = -1;
}

void SourceSelector::follow (int index) noexcept
{
    // Choosing the same source again is not counted, but following it again after a spell with
    // none live is.
    if (index != followed)
        at (index).timesFollowed.fetch_add (1, std::memory_order_relaxed);

    followed = index;
}
