#include "ReadAnalysis.h"
#include "engine/timecode/FrameContinuity.h"

#include <cmath>

const char* ReadEvent::kindName (Kind kind) noexcept
{
    switch (kind)
    {
        case Kind::dropout: return "dropout";
        case Kind::jump: return "jump";
        case Kind::repeat: return "repeat";
        case Kind::reverse: return "reverse";
    }

    return "";
}

//==============================================================================
namespace
{
Timecode step (const Timecode& t, const FrameRate& rate, bool backwards) noexcept
{
    return backwards ? TimecodeArithmetic::previous (t, rate) : TimecodeArithmetic::next (t, rate);
}

// Before the rate is known any of the rates the reader can meet is given the benefit of the doubt.
bool isStep (const Timecode& from, const Timecode& to, const FrameRate& rate, bool backwards) noexcept
{
    if (rate.isKnown())
        return step (from, rate, backwards) == to;

    for (auto fps : { 24, 25, 30 })
        if (step (from, { fps, rate.dropFrame }, backwards) == to)
            return true;

    return false;
}

Timecode expectedStep (const Timecode& from, const FrameRate& rate, bool backwards) noexcept
{
    // Without a rate the frame count within the second is the best guess.
    return step (from, rate.isKnown() ? rate : FrameRate { 30, rate.dropFrame }, backwards);
}
}

ReadAnalysis::ReadAnalysis (double rate, int block, Spacing s)
    : sampleRate (rate), blockSlack (s == Spacing::byBlock ? block : 0), spacing (s)
{
}

juce::int64 ReadAnalysis::gapBetween (const DecodedFrame& earlier, const DecodedFrame& later) const noexcept
{
    return spacing == Spacing::byBlock ? later.sample - earlier.sample : later.endSample - earlier.endSample;
}

void ReadAnalysis::addFrame (const DecodedFrame& frame)
{
    if (numFrames++ == 0)
    {
        first = last = frame;
        return;
    }

    // The longest period of any rate keeps a slow signal whose rate is not yet known from
    // looking like a string of dropouts.
    const auto period = sampleRate / (last.rate.isKnown() ? last.rate.realFramesPerSecond() : 24.0);
    const auto gap = gapBetween (last, frame);

    if ((double) gap > 1.5 * period + blockSlack)
        checkAfterDropout (frame, gap);
    else
        checkStep (frame);

    last = frame;
}

void ReadAnalysis::checkStep (const DecodedFrame& frame)
{
    ReadEvent event { ReadEvent::Kind::jump, frame.timecode, frame.sample, {}, backwards, {}, 0 };

    if (frame.timecode == last.timecode)
    {
        event.kind = ReadEvent::Kind::repeat;
    }
    else if (isStep (last.timecode, frame.timecode, last.rate, backwards))
    {
        return;
    }
    else if (isStep (last.timecode, frame.timecode, last.rate, ! backwards))
    {
        backwards = ! backwards;
        event.kind = ReadEvent::Kind::reverse;
        event.backwards = backwards;
    }
    else
    {
        event.expected = expectedStep (last.timecode, last.rate, backwards);
    }

    events.push_back (event);
}

void ReadAnalysis::checkAfterDropout (const DecodedFrame& frame, juce::int64 gap)
{
    const ReadEvent dropout { ReadEvent::Kind::dropout, last.timecode, last.sample, {}, backwards, frame.timecode, frame.sample };
    const auto& rate = last.rate;

    if (! rate.isKnown() || ! TimecodeArithmetic::isValid (last.timecode, rate))
    {
        events.push_back (dropout);
        return;
    }

    const auto elapsedFrames = (juce::int64) std::llround ((double) gap * rate.realFramesPerSecond() / sampleRate);
    const auto direction = backwards ? -1 : 1;

    for (auto slack : { 0, -1, 1 })
    {
        if (TimecodeArithmetic::offset (last.timecode, direction * (elapsedFrames + slack), rate) == frame.timecode)
        {
            events.push_back (dropout);
            return;
        }
    }

    // The processor takes a cut only once a few frames in a row agree on it; the frames it held
    // back meanwhile are no dropout.
    const auto confirmation = (double) FrameContinuity::framesToConfirm * sampleRate / rate.realFramesPerSecond() + blockSlack;

    if ((double) gap > confirmation)
        events.push_back (dropout);

    events.push_back ({ ReadEvent::Kind::jump, frame.timecode, frame.sample, TimecodeArithmetic::offset (last.timecode, direction * elapsedFrames, rate), backwards, {}, 0 });
}
