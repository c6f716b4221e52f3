#pragma once

#include "engine/analysis/LtcAnalysis.h"
#include "offline/AudioFileInput.h"

#include <functional>

//==============================================================================
/** What `ticklane-cli analyze` found in one recording. */
struct FileAnalysis
{
    juce::String path;
    double sampleRate = 0.0;
    double seconds = 0.0;
    LtcAnalysis figures;

    /** Runs LtcSignalAnalyser over the chosen channels of `input` (two are summed, as the
        reader sums them), a block at a time. `progress` is told the fraction done; `stop`
        ends the run early when it returns true (the figures then cover what was read).
        Returns false if the file could not be read.
    */
    static bool run (AudioFileInput& input, const juce::String& path, const int (&channels)[2], int blockSize,
                     FileAnalysis& result, const std::function<void (double)>& progress = {},
                     const std::function<bool()>& stop = {});
};

//==============================================================================
/** The forms analyze prints and writes them in. */
namespace AnalysisOutput
{
/** A summary, then a line per error. */
juce::String toText (const FileAnalysis&);

/** An object with the figures under the keys the manual lists. */
juce::var toJson (const FileAnalysis&);

/** A timecode as "HH:MM:SS:FF" ("HH:MM:SS;FF" at drop-frame). */
juce::String timecodeText (const Timecode&, bool dropFrame);
}
