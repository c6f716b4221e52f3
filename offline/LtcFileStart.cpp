/*
 * Works out the time of day, in samples since midnight, that a recording's timecode gives its
 * sample 0, and turns such a position back into a label. addFrame() collects frames until one
 * numbered 0 arrives; getResult() then checks the run frame by frame and averages the start that
 * each implies. describe() words the status of that result.
 */
#include "LtcFileStart.h"

#include <cmath>

namespace
{
// A second holds at most 30 frames; anything longer before frame 0 is no running timecode.
constexpr size_t longestRunBeforeWholeSecond = 31;
}

void LtcFileStart::addFrame (const DecodedFrame& f)
{
    if (reachedWholeSecond || overflowed)
        return;

    if (frames.size() >= longestRunBeforeWholeSecond)
    {
        // Reached when a 32nd frame arrives and none of the 31 kept was frame 0; getResult() tests
        // this flag first, so such a run is reported as jumps and not as tooShort.
        overflowed = true;
        return;
    }

    frames.push_back (f);
    reachedWholeSecond = f.timecode.frames == 0;
}

LtcFileStart::Result LtcFileStart::getResult (const FrameRate& rate, double sampleRate) const
{
    if (frames.empty())
        return { Status::noTimecode, 0 };

    if (overflowed)
        return { Status::jumps, 0 };

    if (! reachedWholeSecond || ! rate.isKnown())
        return { Status::tooShort, 0 };

    // At 25 fps and 48 kHz the period is 1920 samples, so 01:00:00:00 (frame 90000) ending at
    // sample 1919 gives 90001 * 1920 - 1920 = 172800000, one hour of samples.
    const auto period = sampleRate / rate.realFramesPerSecond();
    double sum = 0.0;

    for (size_t i = 0; i < frames.size(); ++i)
    {
        const auto& f = frames[i];

        if (f.reverse)
            return { Status::backwards, 0 };

        if (! TimecodeArithmetic::isValid (f.timecode, rate) || f.endSample < 0)
            return { Status::jumps, 0 };

        if (i > 0)
        {
            const auto& before = frames[i - 1];
            const auto spacing = (double) (f.endSample - before.endSample) / period;

            if (! (TimecodeArithmetic::next (before.timecode, rate) == f.timecode) || spacing < 0.5 || spacing > 1.5)
                return { Status::jumps, 0 };
        }

        // The frame began a period before the sample after its last one.
        sum += (double) (TimecodeArithmetic::toFrameCount (f.timecode, rate) + 1) * period - (double) (f.endSample + 1);
    }

    const auto day = samplesPerDay (rate, sampleRate);
    auto atZero = std::fmod (std::round (sum / (double) frames.size()), std::round (day));

    // fmod keeps the sign: a lone 00:00:00:00 ending at sample 2879 (25 fps, 48 kHz) gives -960,
    // which becomes 4147199040.
    if (atZero < 0.0)
        atZero += std::round (day);

    return { Status::found, (juce::int64) atZero };
}

juce::String LtcFileStart::describe (Status status)
{
    switch (status)
    {
        case Status::found: return "has LTC";
        case Status::noTimecode: return "holds no LTC";
        case Status::tooShort: return "its LTC ends before its first whole second";
        case Status::jumps: return "its LTC jumps before its first whole second";
        case Status::backwards: return "its LTC runs backwards at the start";
    }

    return {};
}

double LtcFileStart::samplesPerDay (const FrameRate& rate, double sampleRate) noexcept
{
    return (double) TimecodeArithmetic::framesPerDay (rate) * sampleRate / rate.realFramesPerSecond();
}

Timecode LtcFileStart::timecodeAt (juce::int64 samplesSinceMidnight, const FrameRate& rate, double sampleRate,
                                   int* hundredths) noexcept
{
    // Counted from the middle of the sample: a time stamp rounded to the sample before a frame's
    // exact start (29.97 fps frames start between samples) still names that frame.
    const auto frames = ((double) samplesSinceMidnight + 0.5) * rate.realFramesPerSecond() / sampleRate;
    const auto whole = std::floor (frames);

    // The tiny addend stops a fraction just under a whole hundredth from being floored to the one
    // below.
    if (hundredths != nullptr)
        *hundredths = juce::jlimit (0, 99, (int) std::floor ((frames - whole) * 100.0 + 1.0e-6));

    return TimecodeArithmetic::fromFrameCount ((juce::int64) whole, rate);
}
