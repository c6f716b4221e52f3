#pragma once

#include "OfflineProcessorRun.h"
#include "engine/TimecodeArithmetic.h"

//==============================================================================
/** Writes what the app's outputs 0 and 1 carry while it generates, as a stereo WAV file: the
    processor is started from `start` at `rate` and run over silence for `duration`. The
    signal is centred on zero, as a recording of those outputs is.
*/
struct LtcFileGenerator
{
    juce::File output;
    FrameRate rate { 25, false };
    Timecode start;
    Timecode duration;          // a timecode at `rate`; drop-frame durations count labels
    double sampleRate = 48000.0;
    int bitsPerSample = 16;     // 16 or 24 for integer samples, 32 for floating point
    int blockSize = 512;

    /** The generator's rate index for a rate, or -1 when it cannot generate it. */
    static int generatorRateIndexFor (const FrameRate&) noexcept;

    /** Frames and samples that `duration` comes to. */
    juce::int64 getNumFrames() const noexcept;
    juce::int64 getNumSamples() const noexcept;

    /** Writes the file through a temporary file next to it, which replaces `output` only once
        complete. Returns an empty string on success, otherwise one line saying what failed
        (and `output` is left as it was).
    */
    juce::String write (const OfflineProcessorRun::ProgressCallback& = {},
                        const OfflineProcessorRun::StopCheck& = {}) const;
};
