/*
 * Implements the analyze command of the command-line tool. It checks the options and the report
 * path first, then opens and measures the recordings one after another. Text is printed as soon as
 * a recording is done, while JSON and the HTML page are made from the collected results after the
 * last one. A recording that fails does not end the run: the others are still measured, and the
 * highest exit code met is returned. An interruption ends it at once, before any JSON or page is
 * written.
 */
#include "AnalysisReport.h"
#include "FileAnalysis.h"
#include "offline/CliCommand.h"
#include "offline/CliInput.h"

namespace
{
// Measures the LTC signal itself: timing, speed, level, shape, flags and errors.
class AnalyzeCommand : public CliCommand
{
public:
    const char* getName() const override { return "analyze"; }

    juce::String getUsage() const override
    {
        return "ticklane-cli analyze IN.wav... [--channels A[,B]] [--block N] [--json] [--report OUT.html]\n";
    }

    juce::String getHelp() const override;
    int run (const juce::StringArray& args, CliReporter&) const override;
};

// The first line repeats getUsage() and the 20 to 30 us are plain text, while the HTML page takes
// its limits from constants; a change to either has to be made here by hand.
juce::String AnalyzeCommand::getHelp() const
{
    return "analyze IN.wav... [--channels A[,B]] [--block N] [--json] [--report OUT.html]\n"
           "    Measures the LTC signal in each recording, not only the timecode it carries: the rate\n"
           "    and the speed against the file's sample clock (ppm, + fast), the jitter of each frame's\n"
           "    first edge and of every transition against a line fitted through the frame edges (and\n"
           "    any step in it), the level, DC offset, half-wave asymmetry, 10 % to 90 % rise and fall\n"
           "    times beside SMPTE 12M's 20 to 30 us, the polarity, the flags, user-bit changes and\n"
           "    SMPTE 309M dates, and each error (biphase, sync, parity, dropout, jump, repeat,\n"
           "    reverse) with its sample and timecode. Two channels are summed, as read sums them.\n"
           "    --json         one object per recording (an array for several) instead of text\n"
           "    --report FILE  also write one HTML page with the figures and plots, self-contained\n"
           "    Example: ticklane-cli analyze take3.wav\n"
           "    Example: ticklane-cli analyze --channels 2 day2/*.wav --report day2.html\n";
}

//==============================================================================
int AnalyzeCommand::run (const juce::StringArray& args, CliReporter& report) const
{
    CliOptions a;

    // The first list holds the options that take a value, the second the plain switches. A new
    // option has to be entered here as well as in the usage and help texts.
    if (auto error = a.parse (args, { "--block", "--channels", "--report" }, { "--json" }); error.isNotEmpty())
        return report.usageError (error);

    if (a.positional.isEmpty())
        return report.usageError ("analyze needs an input file");

    int channels[2] {};
    int blockSize = 0;

    if (auto error = a.readInput (channels, blockSize); error.isNotEmpty())
        return report.usageError (error);

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    juce::File reportFile;

    // The report's path is checked before any audio is read, so that a mistyped folder is reported
    // at once and not after a long analysis.
    if (a.hasValue ("--report"))
    {
        if (a.value ("--report").isEmpty())
            return report.usageError ("--report needs a file name");

        reportFile = cwd.getChildFile (a.value ("--report"));

        if (reportFile.isDirectory())
            return report.failure (reportFile.getFullPathName() + ": is a folder");

        if (! reportFile.getParentDirectory().isDirectory())
            return report.failure (reportFile.getFullPathName() + ": the folder does not exist");
    }

    std::vector<FileAnalysis> results;
    int status = CliExitCode::success;
    const bool json = a.has ("--json");

    for (const auto& path : a.positional)
    {
        AudioFileInput input;
        // A fresh copy for each recording, so nothing done to it while one file is opened carries
        // over to the next.
        int fileChannels[2] = { channels[0], channels[1] };

        if (const auto code = CliInput::open (a, path, input, fileChannels, report.context.err, report); code != CliExitCode::success)
        {
            status = std::max (status, code);
            continue;
        }

        FileAnalysis result;
        const double seconds = (double) input.getLengthInSamples() / input.getSampleRate();
        // Progress is shown only for a single recording; with several the function stays empty,
        // which the callback below tests for. The callback gets a fraction and turns it into
        // samples: 0.25 of 2880000 becomes 720000.
        const auto progress = a.positional.size() == 1 ? report.progressFor (path, seconds) : nullptr;
        const bool read = FileAnalysis::run (
            input, path, fileChannels, blockSize, result,
            [&] (double done) {
                if (progress != nullptr)
                    progress ((juce::int64) (done * (double) input.getLengthInSamples()), input.getLengthInSamples());
            },
            report.stopCheck());
        report.clearProgress();

        // Asked before the read result, so that a stopped run is reported as interrupted and not
        // as an unreadable file. The stop check itself may be empty and is tested before it is
        // called.
        if (report.stopCheck() != nullptr && report.stopCheck()())
            return report.interrupted();

        if (! read)
        {
            status = std::max (status, CliReporter::failure (report.context.err, path + ": cannot be read to the end"));
            continue;
        }

        if (! json)
        {
            report.context.out << AnalysisOutput::toText (result);
            report.context.out.flush();
        }

        // Moved, not copied, so the text output above has to come first: result must not be used
        // after this line.
        results.push_back (std::move (result));
    }

    if (json && ! results.empty())
    {
        juce::var out;

        // The shape follows the number of recordings named, not the number read: two names of
        // which one fails still give an array, with one object in it. A script can thus rely on
        // the form.
        if (a.positional.size() == 1)
        {
            out = AnalysisOutput::toJson (results.front());
        }
        else
        {
            juce::Array<juce::var> all;

            for (const auto& r : results)
                all.add (AnalysisOutput::toJson (r));

            out = all;
        }

        // Written over several lines, with at most 6 decimals for a fractional number.
        report.context.out << juce::JSON::toString (out, false, 6) << "\n";
        report.context.out.flush();
    }

    // The page holds the recordings that could be measured, even if others failed. With none there
    // is no page, and an existing report stays as it is.
    if (reportFile != juce::File() && ! results.empty())
    {
        // The page is written to a temporary file beside the target and takes its place only once
        // complete, so a failed write leaves an earlier report untouched. The temporary file is
        // deleted when this object goes, also on the early returns.
        juce::TemporaryFile temp (reportFile);

        {
            // The inner scope closes the stream before the replacement below; Windows does not let
            // a file be moved while it is open like this.
            juce::FileOutputStream stream (temp.getFile());

            if (stream.failedToOpen())
                return report.failure (reportFile.getFullPathName() + ": cannot write here (" + stream.getStatus().getErrorMessage() + ")");

            stream << AnalysisReport::toHtml (results);
            stream.flush();

            if (stream.getStatus().failed())
                return report.failure (reportFile.getFullPathName() + ": writing failed (" + stream.getStatus().getErrorMessage() + ")");
        }

        if (! temp.overwriteTargetFileWithTemporary())
            return report.failure (reportFile.getFullPathName() + ": cannot replace it");
    }

    return status;
}
} // namespace

// The only way to the command from outside, as its class is local to this file. The object is made
// on the first call and lives until the program ends, so the reference stays valid; it has no
// state of its own.
const CliCommand& getAnalyzeCommand()
{
    static const AnalyzeCommand command;
    return command;
}
