#pragma once

#include "FrameRate.h"

//==============================================================================
/** The rate code for a decoded frame: 24, 25 and 30 map to their codes, other detected rates
    keep `previousCode`, and the drop-frame flag gives the drop-frame code at 30 or while the
    rate is not known yet.
*/
int mtcRateCodeFor (int detectedFps, bool dropFrameFlag, int previousCode) noexcept;

/** Detects the frame rate from the wrap of the frame count: a wrap to 0 from frame 23 or higher
    tells the rate, and so does, for a frame played backwards, a wrap from 0 back to frame 23 or
    higher. Returns the new detected rate (unchanged when this frame is no wrap).
*/
int detectFramesPerSecond (int previousFrames, int frames, int currentDetectedFps,
                           bool playingBackwards = false) noexcept;

//==============================================================================
/** Tells the rate of an incoming signal from two kinds of evidence: the frame count's wraps to
    0, and the period that the timecode clock measures. The period comes first (it is there
    after two frames, before any wrap) and is the only one that tells 23.976 and 29.97 from 24
    and 30; a wrap can only move the rate when the period or a second wrap in a row agrees, so
    one frame lost or damaged before a wrap never changes it. At shuttle speeds the period says
    nothing and wraps alone count.
*/
class RateDetector
{
public:
    /** A frame the processor took: its frame number, drop-frame flag and direction. */
    void frameTaken (int frames, bool dropFrameFlag, bool backwards) noexcept;

    /** The clock's period in samples per frame, and the mean period over its current run of
        `runSeconds` seconds.
    */
    void periodMeasured (double period, double runPeriod, double runSeconds, double sampleRate) noexcept;

    /** A source that names its rate with each frame (MIDI Time Code, Art-Net TimeCode) has
        named this one: it holds from now, without waiting for a wrap or the period. Whether
        24 or 30 frames a second run 1000/1001 slower the period still tells; drop-frame runs
        so always.
    */
    void rateNamed (int fps, bool dropFrame) noexcept;

    /** The clock locked afresh: the signal may be another one, so the period decides again. */
    void newLock() noexcept;

    /** The clock started a new phase (a lock, a jump) on two frames that follow on: the tape
        there may be another, and those two frames agreeing on the drop-frame flag are enough.
    */
    void phaseStarted() noexcept;

    FrameRate getRate() const noexcept { return { detectedFps, dropFrameFlag, pulledDown }; }
    int getDetectedFps() const noexcept { return detectedFps; }
    int getMtcRateCode() const noexcept { return mtcRateCode; }

    /** 24, 25 or 30 when `period` is within `periodTolerance` of that rate at normal speed
        (or of its 1000/1001 slower form), else 0.
    */
    static int nominalFpsOfPeriod (double period, double sampleRate) noexcept;

    static constexpr double periodTolerance = 0.015;

    /** The slow rates differ by 0.1 %: the run must be this long to tell them apart. */
    static constexpr double secondsToTellSlowRates = 1.0;

    /** Frames in a row whose drop-frame flag must agree before it changes. */
    static constexpr int framesToChangeDropFrame = 3;

private:
    int previousFrames = 0;
    int detectedFps = 0;
    int mtcRateCode = 0;
    int periodFps = 0;
    int unconfirmedWrap = 0;
    bool wrapConfirmed = false;
    bool dropFrameFlag = false;
    bool dropFrameCandidate = false;
    int dropFrameRun = 0;
    bool anyFrameTaken = false;
    bool pulledDown = false;
};
