/*
 * Prints a command's errors and progress and returns the exit code that goes with each error, so
 * that a command can return the call itself. Both go to the error stream, which keeps the report
 * on the output stream clean for a pipe. The progress callback sets progressShown, and
 * clearProgress() blanks the line only when that is set.
 */
#include "CliReporter.h"

namespace
{
const char* const programName = "ticklane-cli";
} // namespace

CliReporter::CliReporter (CliContext& c, juce::String usageText) : context (c), usage (std::move (usageText)) {}

int CliReporter::usageError (const juce::String& message)
{
    return usageError (context.err, message);
}

int CliReporter::usageError (std::ostream& err, const juce::String& message)
{
    err << programName << ": " << message << "\n"
        << usage;
    err.flush();
    return CliExitCode::badUsage;
}

int CliReporter::failure (const juce::String& message)
{
    return failure (context.err, message);
}

int CliReporter::failure (std::ostream& err, const juce::String& message)
{
    err << programName << ": " << message << "\n";
    err.flush();
    return CliExitCode::failure;
}

int CliReporter::interrupted()
{
    clearProgress();
    context.err << programName << ": interrupted\n";
    context.err.flush();
    return CliExitCode::interrupted;
}

OfflineProcessorRun::ProgressCallback CliReporter::progressFor (const juce::String& what, double seconds)
{
    if (! context.showProgress || seconds <= 60.0)
        return {};

    // Captures this, so the reporter must outlive the callback.
    return [this, what] (juce::int64 done, juce::int64 total) {
        // Multiplied before dividing, or the integer division would give 0 until the end: 1000 of
        // 3000 gives 33.
        const auto percent = total > 0 ? (int) (done * 100 / total) : 100;

        if (percent != lastPercent)
        {
            lastPercent = percent;
            progressShown = true;
            context.err << "\r" << what << ": " << percent << "%";
            context.err.flush();
        }
    };
}

void CliReporter::clearProgress()
{
    if (progressShown)
    {
        context.err << "\r" << juce::String::repeatedString (" ", 78) << "\r";
        context.err.flush();
        progressShown = false;
    }
}

int CliReporter::batchStatus (const std::vector<int>& codes)
{
    int result = CliExitCode::success;

    for (auto c : codes)
    {
        // Wins over failures already collected; otherwise the highest code is the result, so 0, 2,
        // 1 gives 2.
        if (c == CliExitCode::interrupted)
            return interrupted();

        result = juce::jmax (result, c);
    }

    return result;
}
