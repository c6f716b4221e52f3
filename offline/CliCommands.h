#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <ostream>

//==============================================================================
/** The ticklane-cli program without its main(): the commands (a file each, CliCommand.h),
    their options, help and errors. Reports go to `out`, errors and progress to `err`.
*/
struct CliContext
{
    std::ostream& out;
    std::ostream& err;
    bool showProgress = false;        // err is a terminal someone watches
    std::function<bool()> shouldStop; // e.g. set by an interrupt signal
};

namespace CliExitCode
{
constexpr int success = 0;
constexpr int failure = 1; // a file could not be read or written
constexpr int badUsage = 2;
constexpr int interrupted = 130;
}

/** Runs the command in `args` (the arguments after the program name). */
int runTicklaneCli (const juce::StringArray& args, CliContext&);

juce::String getCliUsage();
juce::String getCliHelp();
