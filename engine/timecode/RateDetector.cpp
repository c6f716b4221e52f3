/*
 * Keeps one frame rate, with its drop-frame and slow-running flags and its MIDI Time Code rate
 * code, current from frames taken, periods measured and rates named by the source. Until a wrap or
 * a named rate confirms the rate, the measured period sets it; after that a period cannot replace
 * it alone, until newLock() reopens the question. A change of rate or drop-frame flag is followed
 * by working out the code again.
 */
#include "RateDetector.h"

#include <cmath>

int mtcRateCodeFor (int detectedFps, bool dropFrameFlag, int previousCode) noexcept
{
    // Drop-frame numbering only exists at 30; at 24 and 25 the bit means something else or
    // was flipped by damage.
    if (dropFrameFlag && (detectedFps == 30 || detectedFps == 0))
        return MtcRateCode::fps30Drop;

    switch (detectedFps)
    {
        case 24: return MtcRateCode::fps24;
        case 25: return MtcRateCode::fps25;
        case 30: return MtcRateCode::fps30;
        default: return previousCode;
    }
}

int detectFramesPerSecond (int previousFrames, int frames, int currentDetectedFps, bool playingBackwards) noexcept
{
    // Frame 0 after frame 24 means that the second held 25 frames.
    if (frames == 0 && previousFrames >= 23)
        return previousFrames + 1;

    // A tape rewinding with the heads on counts down and wraps from 0 back to the top.
    if (playingBackwards && previousFrames == 0 && frames >= 23)
        return frames + 1;

    return currentDetectedFps;
}

//==============================================================================
int RateDetector::nominalFpsOfPeriod (double period, double sampleRate) noexcept
{
    // Written as a negation so that NaN is turned away along with zero and negative periods.
    if (! (period > 0.0))
        return 0;

    const auto fps = sampleRate / period;

    // The bands around the rates do not overlap: 24 reaches up to 24.36, 25 down to 24.625.
    for (const int nominal : { 24, 25, 30 })
        if (std::abs (fps / nominal - 1.0) < periodTolerance)
            return nominal;

    return 0;
}

void RateDetector::frameTaken (int frames, bool dropFrame, bool backwards) noexcept
{
    // Passing 0 as the current rate makes a frame without a wrap return 0, distinct from a wrap
    // that repeats the detected rate.
    const auto seen = detectFramesPerSecond (previousFrames, frames, 0, backwards);
    previousFrames = frames;

    // One flipped bit must not flip the rate code: the flag changes only when frames in a row
    // agree on it.
    dropFrameRun = dropFrame == dropFrameCandidate ? dropFrameRun + 1 : 1;
    dropFrameCandidate = dropFrame;

    if (dropFrameRun >= framesToChangeDropFrame || ! anyFrameTaken)
        dropFrameFlag = dropFrame;

    anyFrameTaken = true;

    // Only the rates LTC has count; anything else is a frame lost just before the wrap.
    if (seen == 24 || seen == 25 || seen == 30)
    {
        if (seen == detectedFps)
        {
            wrapConfirmed = true;
            unconfirmedWrap = 0;
        }
        else if (seen == periodFps || seen == unconfirmedWrap || (detectedFps == 0 && periodFps == 0))
        {
            detectedFps = seen;
            pulledDown = false;
            wrapConfirmed = true;
            unconfirmedWrap = 0;
        }
        else
        {
            // At 25 frames per second with frame 24 lost, the step from 23 to 0 looks like 24; it
            // is only remembered here, and the next whole second clears it.
            unconfirmedWrap = seen;
        }
    }

    mtcRateCode = mtcRateCodeFor (detectedFps, dropFrameFlag, mtcRateCode);
}

void RateDetector::rateNamed (int fps, bool dropFrame) noexcept
{
    if (fps != detectedFps || dropFrame)
        pulledDown = dropFrame;

    detectedFps = fps;
    wrapConfirmed = true;
    unconfirmedWrap = 0;
    dropFrameFlag = dropFrameCandidate = dropFrame;
    dropFrameRun = framesToChangeDropFrame;
    // Keeps the next frame from setting the drop-frame flag on its own, as a first frame may.
    anyFrameTaken = true;
    mtcRateCode = mtcRateCodeFor (detectedFps, dropFrameFlag, mtcRateCode);
}

void RateDetector::periodMeasured (double period, double runPeriod, double runSeconds, double sampleRate) noexcept
{
    periodFps = nominalFpsOfPeriod (period, sampleRate);

    if (periodFps != 0 && ! wrapConfirmed && periodFps != detectedFps)
    {
        detectedFps = periodFps;
        pulledDown = false;
    }

    if (runSeconds >= secondsToTellSlowRates && detectedFps > 0
        && nominalFpsOfPeriod (runPeriod, sampleRate) == detectedFps)
    {
        // At 48 kHz a run period of 1601.6 samples gives 29.97, which is nearer to the slow rate
        // than to 30.
        const auto fps = sampleRate / runPeriod;
        pulledDown = std::abs (fps - detectedFps * 1000.0 / 1001.0) < std::abs (fps - detectedFps);
    }

    mtcRateCode = mtcRateCodeFor (detectedFps, dropFrameFlag, mtcRateCode);
}

void RateDetector::newLock() noexcept
{
    wrapConfirmed = false;
    unconfirmedWrap = 0;
}

void RateDetector::phaseStarted() noexcept
{
    if (dropFrameRun >= 2 && dropFrameFlag != dropFrameCandidate)
    {
        dropFrameFlag = dropFrameCandidate;
        mtcRateCode = mtcRateCodeFor (detectedFps, dropFrameFlag, mtcRateCode);
    }
}
