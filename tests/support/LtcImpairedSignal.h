#pragma once

#include "engine/timecode/Timecode.h"

#include <vector>

//==============================================================================
/** LTC synthesised with exact transition times and known faults, so that what an analyser
    measures can be checked against the truth. Each transition is an error-function step (a
    Gaussian-filtered edge) of the given 10 % to 90 % time.
*/
struct ImpairedLtc
{
    double sampleRate = 48000.0;
    int framesPerSecond = 25;
    bool dropFrame = false;  // 30 only; runs at 29.97
    bool pulledDown = false; // 23.976 or 29.97
    Timecode start { 1, 0, 0, 0 };
    int numFrames = 250;

    double speedPpm = 0.0;
    double jitterUs = 0.0; // standard deviation of every transition's displacement
    double riseUs = 25.0;
    double levelDbfs = -10.0;
    double dc = 0.0;
    bool inverted = false;
    bool playedBackwards = false; // the samples reversed, as a tape played backwards gives them
    juce::uint32 userBits = 0;
    bool skipParity = false;

    /** Frames in which the transitions starting cells 20 and 21 are left out. */
    std::vector<int> brokenFrames;

    /** Silence from the middle of this frame on, for `dropoutFrames` frames (-1: none). */
    int dropoutFrame = -1;
    double dropoutFrames = 0.0;

    /** From this frame on the labels continue from `jumpTo` (-1: never). */
    int jumpAtFrame = -1;
    Timecode jumpTo;

    double leadInSeconds = 0.010123; // not a whole number of samples, so edges fall between them
    juce::uint32 seed = 1;

    struct Result
    {
        std::vector<float> samples;
        std::vector<Timecode> labels;                         // of every frame written
        std::vector<double> frameStarts;                      // in samples, as placed before any jitter
        double jitterRmsUs = 0.0, jitterPeakUs = 0.0;         // of the displacements actually applied...
        double edgeJitterRmsUs = 0.0, edgeJitterPeakUs = 0.0; // ...and of frames' first edges
        juce::int64 dropoutSample = -1;
    };

    Result render() const;
};
