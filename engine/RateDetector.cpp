#include "RateDetector.h"

int mtcRateCodeFor (int detectedFps, bool dropFrameFlag, int previousCode) noexcept
{
    if (dropFrameFlag)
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
    if (frames == 0 && previousFrames >= 23)
        return previousFrames + 1;

    // A tape rewinding with the heads on counts down and wraps from 0 back to the top.
    if (playingBackwards && previousFrames == 0 && frames >= 23)
        return frames + 1;

    return currentDetectedFps;
}

