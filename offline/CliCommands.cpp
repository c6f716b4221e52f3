/*
 * Picks the command named by the first argument and assembles the usage and help texts. One table
 * of accessor functions drives all three, so its order is the order users see and a command
 * missing from it can be neither run nor listed. The chosen command's return value becomes the
 * program's exit status.
 */
#include "CliCommands.h"
#include "CliCommand.h"

namespace
{
// A new command takes a file of its own and a row here, where the usage and help list it.
const CliCommand& (*const commands[])() = {
    getGenerateCommand,
    getReadCommand,
    getMtcCommand,
    getStampCommand,
    getRegenCommand,
    getArtNetDumpCommand,
    getAnalyzeCommand,
};

const char* const helpIntro = "ticklane-cli runs Ticklane's own engine over files: what it reports is what the app would do\n"
                              "with the same audio.\n";

const char* const helpFooter = "Input files are WAV or AIFF, 16, 24 or 32-bit integer or 32-bit float, 1 channel or more,\n"
                               "8000 to 384000 Hz, read a block at a time. Output files are written to a temporary file\n"
                               "that replaces OUT only when complete. A progress line appears on standard error for\n"
                               "a single file longer than a minute when it is a terminal.\n"
                               "Exit status: 0 done, 1 a file could not be read or written (or a port not listened on),\n"
                               "2 bad usage, 130 interrupted.\n";
} // namespace

//==============================================================================
juce::String getCliUsage()
{
    juce::StringArray lines;

    // trimEnd drops the closing newline so no blank line enters the block; the leading spaces of
    // continuation lines survive.
    for (auto command : commands)
        lines.addLines (command().getUsage().trimEnd());

    lines.add ("ticklane-cli --help");

    juce::String usage;

    // Both prefixes are seven characters wide, so the command names line up under each other.
    for (int i = 0; i < lines.size(); ++i)
        usage << (i == 0 ? "usage: " : "       ") << lines[i] << "\n";

    return usage;
}

juce::String getCliHelp()
{
    auto help = juce::String (helpIntro) + "\n" + getCliUsage();

    for (auto command : commands)
        help << "\n"
             << command().getHelp();

    return help + "\n" + helpFooter;
}

int runTicklaneCli (const juce::StringArray& args, CliContext& context)
{
    CliReporter report (context, getCliUsage());

    if (args.isEmpty())
        return report.usageError ("no command given");

    const auto& name = args[0];

    // Comes before the command lookup and looks at all arguments, so "read x.wav --help" prints
    // the help and reads nothing. The bare word "help" counts only in first place.
    if (name == "help" || args.contains ("--help") || args.contains ("-h"))
    {
        context.out << getCliHelp();
        context.out.flush();
        return CliExitCode::success;
    }

    for (auto command : commands)
        if (name == command().getName())
            return command().run (args, report);

    return report.usageError ("unknown command '" + name + "'");
}
