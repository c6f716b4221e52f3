#pragma once

#include "CliOptions.h"
#include "CliReporter.h"

//==============================================================================
/** One command of ticklane-cli ("generate", "read" and so on), in a file of its own; the
    list of them is in CliCommands.cpp. A command reads its own options (CliOptions), runs,
    and reports through the CliReporter it is handed.
*/
class CliCommand
{
public:
    virtual ~CliCommand() = default;

    /** The word that picks the command: "ticklane-cli read ...". */
    virtual const char* getName() const = 0;

    /** Its lines of the usage block, short of the block's own indent ("usage: " on the first
        line of the block, seven spaces on every other).
    */
    virtual juce::String getUsage() const = 0;

    /** Its part of --help: its forms, what it does, each option and examples. */
    virtual juce::String getHelp() const = 0;

    /** Runs it on the arguments from its name on (args[0] is the name); returns the exit status. */
    virtual int run (const juce::StringArray& args, CliReporter&) const = 0;
};

//==============================================================================
// The commands, in the order the usage and help show them.
const CliCommand& getGenerateCommand();
const CliCommand& getReadCommand();
const CliCommand& getMtcCommand();
const CliCommand& getStampCommand();
const CliCommand& getRegenCommand();
const CliCommand& getArtNetDumpCommand();
const CliCommand& getAnalyzeCommand();
