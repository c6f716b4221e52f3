#pragma once

#include "CliCommands.h"
#include "OfflineProcessorRun.h"

#include <vector>

//==============================================================================
/** What every ticklane-cli command tells its user besides its report: errors, each on one
    line after the program's name (a usage error with the usage after it), and a progress line
    on a terminal.
*/
class CliReporter
{
public:
    /** `usage` is what a usage error prints after its line. */
    CliReporter (CliContext&, juce::String usage);

    CliContext& context;

    int usageError (const juce::String& message);
    int usageError (std::ostream& err, const juce::String& message);

    int failure (const juce::String& message);
    static int failure (std::ostream& err, const juce::String& message);

    int interrupted();

    /** A progress line for a run over `seconds` of audio, or nothing where none is shown: not
        on a pipe, nor for a minute or less.
    */
    OfflineProcessorRun::ProgressCallback progressFor (const juce::String& what, double seconds);

    /** Blanks the progress line, if one is shown, so that what follows starts a clean line. */
    void clearProgress();

    OfflineProcessorRun::StopCheck stopCheck() const { return context.shouldStop; }

    /** The exit status of a batch: an interruption first (reported as such), then the worst
        failure.
    */
    int batchStatus (const std::vector<int>& codes);

private:
    const juce::String usage;
    int lastPercent = -1;
    bool progressShown = false;
};
