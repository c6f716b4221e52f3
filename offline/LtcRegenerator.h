#pragma once

#include "LtcRegenPlan.h"
#include "OfflineProcessorRun.h"

#include <optional>
#include <vector>

//==============================================================================
/** Regenerates a damaged LTC track: the recording is run through the app's reader, and a
    clean stripe is written in its place with each frame's edges where the frames the reader
    took had theirs, their bits (user bits included) copied. LtcRegenPlan says which frames
    go where and what was repaired.

    The output has the recording's length, sample rate, channel count and sample format (16 or
    24-bit integer, 32-bit float; other formats are written as 24-bit), the LTC on the channels
    it was read from and silence on the others, and the recording's bext TimeReference.
*/
struct LtcRegenerator
{
    juce::File input, output;
    int channels[2] = { 0, 1 }; // the input channels read, 0-based; -1 for none
    double freewheelSeconds = 1.0;
    std::optional<double> levelDbfs; // the app's default level when not given
    int blockSize = 512;

    //==============================================================================
    using Repair = LtcRepair;
    using PlannedFrame = LtcRegenPlan::Frame;
    using Plan = LtcRegenPlan;
    using SignalCheck = LtcRegenPlan::SignalCheck;

    static Plan plan (const std::vector<OfflineProcessorRun::FrameReadout>& taken, double sampleRate,
                      juce::int64 numSamples, double freewheelSeconds, const SignalCheck& hadSignal = {})
    {
        return LtcRegenPlan::make (taken, sampleRate, numSamples, freewheelSeconds, hadSignal);
    }

    /** Reads `input`, plans and writes `output` through a temporary file next to it, which
        replaces it only once complete. Returns an empty string on success, otherwise one line
        saying what failed (and `output` is left as it was).
    */
    juce::String run (Plan& result, const OfflineProcessorRun::ProgressCallback& = {},
                      const OfflineProcessorRun::StopCheck& = {}) const;
};
