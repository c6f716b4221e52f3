#pragma once

#include "FrameRate.h"

//==============================================================================
/** The rate code for a decoded frame: 24, 25 and 30 map to their codes, other detected rates
    keep `previousCode`, and a frame flagged as drop-frame always gives the drop-frame code.
*/
int mtcRateCodeFor (int detectedFps, bool dropFrameFlag, int previousCode) noexcept;

/** Detects the frame rate from the wrap of the frame count: a wrap to 0 from frame 23 or higher
    tells the rate, and so does, for a frame played backwards, a wrap from 0 back to frame 23 or
    higher. Returns the new detected rate (unchanged when this frame is no wrap).
*/
int detectFramesPerSecond (int previousFrames, int frames, int currentDetectedFps,
                           bool playingBackwards = false) noexcept;
