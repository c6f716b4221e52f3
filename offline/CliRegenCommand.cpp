/*
 * Implements the regen command: it parses the arguments, fills in an LtcRegenerator, runs it and
 * reports the repairs as text or JSON. Argument errors are settled before the input is opened, so
 * a mistyped option costs no reading. The regenerator does its work in one call that fills a Plan,
 * and the report is drawn from that Plan and the sample rate. Stopping is checked before errors,
 * and the report is printed only after a run that neither stopped nor failed.
 */
#include "CliCommand.h"
#include "CliInput.h"
#include "LtcRegenerator.h"

namespace
{
// Writes a clean LTC track in place of a damaged one.
class RegenCommand : public CliCommand
{
public:
    const char* getName() const override { return "regen"; }

    // The same synopsis opens getHelp(), and run() names the options again for the parser, so a
    // new option has to be added in all three places.
    juce::String getUsage() const override
    {
        return "ticklane-cli regen IN.wav OUT.wav [--channels A[,B]] [--freewheel S] [--level DBFS] [--block N] [--json]\n";
    }

    juce::String getHelp() const override;
    int run (const juce::StringArray& args, CliReporter&) const override;
};

juce::String RegenCommand::getHelp() const
{
    return "regen IN.wav OUT.wav [--channels A[,B]] [--freewheel S] [--level DBFS] [--block N] [--json]\n"
           "    Regenerates a worn or broken LTC track clean, as a hardware reader's jam sync does while\n"
           "    a tape is copied: the app's reader runs over IN, and OUT gets fresh LTC with every\n"
           "    frame's edges where IN's were and its bits, user bits included, copied. Dropouts and\n"
           "    damaged frames are filled by counting on for the freewheel time, then left silent until\n"
           "    the LTC returns; a jump is kept where the reader confirmed it, at the first frame it\n"
           "    took there; backwards play is left silent. OUT has IN's length, sample rate, channels,\n"
           "    sample format (16 or 24-bit, 32-bit float; others as 24-bit) and bext TimeReference, the\n"
           "    LTC on the channels read and silence on the others. Each repair is listed on a line:\n"
           "    where it is in IN, then what was done; --json prints them as JSON.\n"
           "    --channels    the channels that carry the LTC, 1-based, summed as the app sums its\n"
           "                  two inputs (default 1,2; 1 for a mono file)\n"
           "    --freewheel S how long to count on where frames are missing, 0 to 10 seconds (default 1)\n"
           "    --level       the peak level in dBFS, -60 to 0 (default -9.05, the app's own)\n"
           "    --block N     the reader's block size in samples (default 512)\n"
           "    Example: ticklane-cli regen worn-reel.wav clean-reel.wav --channels 2\n"
           "    Example: ticklane-cli regen take3.wav take3-ltc.wav --freewheel 2 --json\n";
}

//==============================================================================
int RegenCommand::run (const juce::StringArray& args, CliReporter& report) const
{
    CliOptions a;

    // The first list holds options that take a value, the second plain flags.
    if (auto error = a.parse (args, { "--channels", "--freewheel", "--level", "--block" }, { "--json" }); error.isNotEmpty())
        return report.usageError (error);

    if (a.positional.size() != 2)
        return report.usageError ("regen needs an input and an output file");

    LtcRegenerator regen;

    // Read straight into the regenerator's fields; the same channels are handed to CliInput::open
    // below.
    if (auto error = a.readInput (regen.channels, regen.blockSize); error.isNotEmpty())
        return report.usageError (error);

    SyncSettings sync;

    if (auto error = a.readSync (sync); error.isNotEmpty())
        return report.usageError (error);

    // Only freewheelSeconds is taken over from sync, so an offset would have no effect on the
    // output.
    if (a.hasValue ("--offset"))
        return report.usageError ("regen takes no --offset");

    regen.freewheelSeconds = sync.freewheelSeconds;

    if (a.hasValue ("--level"))
    {
        const auto text = a.value ("--level").trim();
        const auto level = text.getDoubleValue();

        // getDoubleValue() gives 0 for text that is no number, and 0 is in range, so the
        // characters are checked too: "loud" would otherwise pass as 0 dBFS. "-18dB" fails on its
        // letters, "3" on the range.
        if (text.isEmpty() || ! text.containsOnly ("-+.0123456789") || ! (level >= -60.0 && level <= 0.0))
            return report.usageError ("--level takes a peak level from -60 to 0 dBFS such as -18, not '" + a.value ("--level") + "'");

        regen.levelDbfs = level;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // getChildFile() leaves an absolute path as it is, so both kinds of path work.
    regen.input = cwd.getChildFile (a.positional[0]);
    regen.output = cwd.getChildFile (a.positional[1]);

    // Compares resolved paths, so "a.wav" and "./a.wav" count as one file.
    if (regen.input == regen.output)
        return report.usageError ("regen writes a new file: OUT must not be IN");

    AudioFileInput input;

    if (const auto code = CliInput::open (a, a.positional[0], input, regen.channels, report.context.err, report); code != CliExitCode::success)
        return code;

    const auto sampleRate = input.getSampleRate();
    // The length in seconds decides whether progress is shown: 2880000 samples at 48000 Hz are 60
    // s, which is still too short for a progress line.
    const auto seconds = (double) input.getLengthInSamples() / sampleRate;
    LtcRegenerator::Plan plan;
    const auto error = regen.run (plan, report.progressFor ("reading " + a.positional[0], seconds), report.stopCheck());
    // Must come before any other message, or that would be printed onto the end of the progress
    // line.
    report.clearProgress();

    // Tested before error, so that a stopped run returns the interrupted status whatever text
    // run() gave back. shouldStop may be empty, hence the first half of the test.
    if (report.context.shouldStop && report.context.shouldStop())
        return report.interrupted();

    if (error.isNotEmpty())
        return report.failure (error);

    auto& out = report.context.out;

    if (a.has ("--json"))
    {
        // Reference counted: the juce::var made from it at the end takes ownership, so it is not
        // deleted here, and a return added in between would leak it.
        auto* o = new juce::DynamicObject();
        o->setProperty ("input", a.positional[0]);
        o->setProperty ("output", a.positional[1]);
        o->setProperty ("rate", plan.rate.toString());
        o->setProperty ("sampleRate", sampleRate);
        o->setProperty ("framesTaken", plan.framesTaken);
        // juce::var has no constructor for size_t, so the count is cast.
        o->setProperty ("framesWritten", (juce::int64) plan.frames.size());
        juce::Array<juce::var> repairs;

        for (const auto& r : plan.repairs)
            repairs.add (r.toVar (sampleRate));

        o->setProperty ("repairs", repairs);
        out << juce::JSON::toString (juce::var (o), false) << "\n";
    }
    else
    {
        for (const auto& r : plan.repairs)
            out << r.describe (sampleRate) << "\n";

        out << a.positional[1] << ": " << plan.rate.toString() << " fps LTC, " << (juce::int64) plan.frames.size()
            << " frames written (" << plan.framesTaken << " read clean), " << (juce::int64) plan.repairs.size()
            << (plan.repairs.size() == 1 ? " repair" : " repairs") << "\n";
    }

    out.flush();
    return CliExitCode::success;
}
} // namespace

const CliCommand& getRegenCommand()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const RegenCommand command;
    return command;
}
