#include "TimecodeClock.h"

#include <cmath>
#include <limits>

void TimecodeClock::reset (double newSampleRate) noexcept
{
    const auto keptFreewheel = freewheelSamples;
    const auto keptRate = rate;
    *this = TimecodeClock();
    freewheelSamples = keptFreewheel;
    rate = keptRate;
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;

    // From a tenth of normal speed to twelve times 30 frames per second: what a shuttled tape
    // still gives the decoder.
    shortestPeriod = sampleRate / (30.0 * 12.0);
    longestPeriod = sampleRate / 24.0 * 10.0;
}

void TimecodeClock::setRate (const FrameRate& newRate) noexcept
{
    const auto oldCounting = getCountingRate();
    rate = newRate;
    const auto newCounting = getCountingRate();

    if (oldCounting.framesPerSecond == newCounting.framesPerSecond && oldCounting.usesDropFrame() == newCounting.usesDropFrame())
        return;

    // Labels map to other counts at another rate; the frame last followed keeps its place.
    if (state != State::unlocked)
    {
        const auto shift = countOf (lastFollowedLabel) - lastFollowedFrame;
        anchorFrame += shift;
        lastFollowedFrame += shift;
        cursor += 4 * shift;
        phaseFirstBoundary += 4 * shift;
        displayFrame += shift;
    }
    else if (displayValid)
    {
        displayFrame = countOf (lastSeenLabel);
    }

    if (anySeen)
        lastSeenFrame = countOf (lastSeenLabel);
}

//==============================================================================
TimecodeClock::FrameResult TimecodeClock::takeFrame (const Timecode& label, juce::int64 startSample, bool backwards) noexcept
{
    const int frameDirection = backwards ? -1 : 1;
    auto frame = countOf (label);

    // Timecode runs on past midnight: counts are taken nearest the last frame seen, not within
    // the day.
    const auto day = TimecodeArithmetic::framesPerDay (getCountingRate());
    const auto nearest = [day] (juce::int64 f, juce::int64 reference) {
        return f + day * (juce::int64) std::llround ((double) (reference - f) / (double) day);
    };

    if (anySeen)
        frame = nearest (frame, lastSeenFrame);

    const bool followsLastSeen = anySeen && frameDirection == lastSeenDirection && frame == lastSeenFrame + frameDirection
        && plausiblePeriod ((double) (startSample - lastSeenSample));

    const auto spacing = followsLastSeen ? (double) (startSample - lastSeenSample) : 0.0;
    const bool steady = followsLastSeen && std::abs (spacing - lastSeenSpacing) <= juce::jmax (2.0, 0.01 * spacing);
    seenRun = followsLastSeen ? seenRun + 1 : 1;
    lastSeenSpacing = spacing;
    spacingSteady = steady;

    if (state == State::unlocked)
    {
        // The first frames a decoder finds after silence or noise can be placed well off while
        // its bit clock settles (backwards, by whole bits): the clock locks once two spacings in
        // a row agree, and takes the period from the last.
        if (seenRun >= framesToLock && steady)
        {
            startPhase (label, frame, startSample, frameDirection, (double) (startSample - lastSeenSample), true);
            return FrameResult::locked;
        }

        remember (label, frame, startSample, frameDirection, true);
        displayFrame = frame;
        displayValid = true;
        return FrameResult::held;
    }

    const auto steps = std::llround (((double) startSample - anchorSample) / period);
    const auto expected = anchorFrame + direction * steps;
    frame = nearest (frame, expected);

    if (frameDirection == direction && frame == expected)
    {
        const bool wasFreewheeling = state == State::freewheeling;
        follow (label, frame, startSample);
        return wasFreewheeling ? FrameResult::resumed : FrameResult::followed;
    }

    if (state == State::freewheeling && frameDirection == direction && std::abs (frame - expected) <= 1)
    {
        // Counted on a frame too far or too short: carry on from the tape's own frame, and let
        // the pieces still to come name frames one later or earlier rather than bunch up.
        // The phase stays as counted: this frame's own start is the least certain of all.
        const auto shift = frame - expected;
        anchorFrame += shift;
        cursor += 4 * shift;
        phaseFirstBoundary += 4 * shift;
        state = State::locked;
        lastFollowedFrame = frame;
        lastFollowedLabel = label;
        displayFrame = frame;
        runSteps = 0;
        remember (label, frame, startSample, frameDirection, false);
        return FrameResult::resumed;
    }

    if (followsLastSeen && lastSeenHeld)
    {
        // Two frames in a row away from where the clock expects them: the tape is elsewhere,
        // runs the other way, or runs at another speed. Their spacing is the tape's speed now;
        // the loop's period is steadier while that has not changed.
        const auto measured = (double) (startSample - lastSeenSample);
        const bool newSpeed = std::abs (measured / period - 1.0) > speedChangeTolerance;
        const auto newPeriod = newSpeed ? measured : period;

        if (frameDirection != direction)
        {
            const bool turned = std::abs (frame - displayFrame) <= 3;
            startPhase (label, frame, startSample, frameDirection, newPeriod, ! turned);
            return turned ? FrameResult::turned : FrameResult::jumped;
        }

        // A change of speed keeps the tape's place: the frames since the last one followed took
        // as long as they would have at the old speed, the new one, or a mix of both.
        const auto framesOn = (double) ((frame - lastFollowedFrame) * direction);
        const auto elapsed = (double) startSample - (anchorSample + (double) ((lastFollowedFrame - anchorFrame) * direction) * period);
        const auto slack = 0.25 * juce::jmin (period, newPeriod);
        const bool continuous = framesOn >= 1.0 && framesOn <= 16.0 && elapsed >= framesOn * juce::jmin (period, newPeriod) - slack
            && elapsed <= framesOn * juce::jmax (period, newPeriod) + slack;

        if (newSpeed && continuous)
        {
            startPhase (label, frame, startSample, frameDirection, newPeriod, false);
            return FrameResult::respeeded;
        }

        startPhase (label, frame, startSample, frameDirection, newPeriod, true);
        return FrameResult::jumped;
    }

    remember (label, frame, startSample, frameDirection, true);
    return FrameResult::held;
}

void TimecodeClock::advanceTo (juce::int64 sample) noexcept
{
    if (state == State::unlocked)
        return;

    if (state == State::locked && (double) sample > expectedBy())
    {
        // Without a freewheel time nothing is counted on: the last frame read stays.
        if (freewheelSamples == 0)
        {
            state = State::unlocked;
            cursorValid = false;
            return;
        }

        state = State::freewheeling;
    }

    if (state != State::freewheeling)
        return;

    const auto stop = stopSample();
    const auto countedTo = juce::jmin ((double) sample, stop);
    const auto completed = (juce::int64) std::floor ((countedTo - anchorSample) / period) - 1;
    const auto counted = anchorFrame + direction * completed;

    if ((counted - displayFrame) * direction > 0)
        displayFrame = counted;

    if ((double) sample >= stop)
    {
        state = State::unlocked;
        cursorValid = false;
    }
}

//==============================================================================
double TimecodeClock::getRunPeriod() const noexcept
{
    return runSteps > 0 ? (double) (runLastSample - runFirstSample) / (double) runSteps : period;
}

Timecode TimecodeClock::labelOf (juce::int64 frame, juce::int64 offsetFrames) const noexcept
{
    return TimecodeArithmetic::fromFrameCount (frame + offsetFrames, getCountingRate());
}

juce::int64 TimecodeClock::frameAt (juce::int64 sample) const noexcept
{
    if (! (period > 0.0))
        return displayFrame;

    const auto tapeAnchor = (double) (anchorFrame + (direction < 0 ? 1 : 0));
    return (juce::int64) std::floor (tapeAnchor + (double) direction * ((double) sample - anchorSample) / period);
}

double TimecodeClock::expectedBy() const noexcept
{
    // The frame after the last one followed ends two edges on; the decoder hands it out as it
    // sees the edge that closes it, so half a period more is plenty.
    return edgeSampleOf (lastFollowedFrame + 2 * direction, 0) + 0.5 * period;
}

double TimecodeClock::stopSample() const noexcept
{
    return expectedBy() + (double) freewheelSamples;
}

void TimecodeClock::startPhase (const Timecode& label, juce::int64 frame, juce::int64 startSample, int newDirection,
                                double newPeriod, bool announce) noexcept
{
    state = State::locked;
    direction = newDirection;
    anchorFrame = frame;
    anchorSample = (double) startSample;
    period = newPeriod;
    lastFollowedFrame = frame;
    lastFollowedLabel = label;
    displayFrame = frame;
    displayValid = true;
    runFirstSample = runLastSample = startSample;
    runSteps = 0;

    // The frame just taken is over by the time it is decoded; the stream starts where the tape
    // leaves it.
    cursor = 4 * (frame + (direction > 0 ? 1 : 0));
    phaseFirstBoundary = cursor;
    cursorValid = true;
    ++phaseNumber;
    cursorFirstOfPhase = true;
    phaseAnnounced = announce;
    remember (label, frame, startSample, newDirection, false);
}

void TimecodeClock::follow (const Timecode& label, juce::int64 frame, juce::int64 startSample) noexcept
{
    const auto steps = (frame - anchorFrame) * direction;
    const auto predicted = anchorSample + (double) steps * period;
    const auto error = (double) startSample - predicted;
    const bool afterAGap = state == State::freewheeling || (frame - lastFollowedFrame) * direction != 1
        || lastSeenFrame != lastFollowedFrame;

    state = State::locked;
    anchorFrame = frame;
    anchorSample = predicted;

    // Two spacings in a row that agree with each other but not with the period: the tape
    // changed speed, and the loop would take many frames to get there.
    const auto spacing = (double) (startSample - lastSeenSample);

    if (! afterAGap && steps == 1 && spacingSteady && std::abs (spacing / period - 1.0) > speedChangeTolerance
        && plausiblePeriod (spacing))
    {
        period = spacing;
        anchorSample = (double) startSample;
        runSteps = 0;
    }
    // Only a frame that directly follows another one read is placed well enough to steer by.
    else if (! afterAGap)
    {
        anchorSample += phaseGain * error;

        if (steps > 0)
            period = juce::jlimit (shortestPeriod, longestPeriod, period + periodGain * error / (double) steps);

        if (runSteps == 0)
            runFirstSample = lastSeenSample;

        runLastSample = startSample;
        runSteps += juce::jmax ((juce::int64) 0, (frame - lastFollowedFrame) * direction);
    }
    else
    {
        runSteps = 0;
    }

    lastFollowedFrame = frame;
    lastFollowedLabel = label;
    displayFrame = frame;
    remember (label, frame, startSample, direction, false);
}

void TimecodeClock::remember (const Timecode& label, juce::int64 frame, juce::int64 startSample, int frameDirection, bool held) noexcept
{
    lastSeenLabel = label;
    lastSeenFrame = frame;
    lastSeenSample = startSample;
    lastSeenDirection = frameDirection;
    lastSeenHeld = held;
    anySeen = true;
}
