#include "CliCommand.h"
#include "CliInput.h"
#include "FileBatch.h"

namespace
{
// Reads the timecode of recordings as the app's reader takes it, a file or a batch at a time.
class ReadCommand : public CliCommand
{
public:
    const char* getName() const override { return "read"; }

    juce::String getUsage() const override
    {
        return "ticklane-cli read IN.wav... [--block N] [--channels A[,B]] [--freewheel S] [--offset TC]\n"
               "             [--json] [--summary] [--jobs N]\n";
    }

    juce::String getHelp() const override;
    int run (const juce::StringArray& args, CliReporter&) const override;
};

juce::String ReadCommand::getHelp() const
{
    return "read IN.wav... [--block N] [--channels A[,B]] [--freewheel S] [--offset TC] [--json] [--summary]\n"
           "               [--jobs N]\n"
           "    Runs the app's reader over WAV or AIFF files in blocks of N samples (default 512, as\n"
           "    the app). Channels A and B (default 1,2) are summed as the app sums its two inputs.\n"
           "    Prints one line per frame the app takes: the sample offset at the end of the block\n"
           "    in which the frame was decoded (so within one block of where the frame ends), the\n"
           "    timecode (with --offset added), the detected rate (- until known; 23.976 and 29.97\n"
           "    once a second of steady signal tells them from 24 and 30; 30df when the frame\n"
           "    carries the drop-frame flag), the frame's level in dBFS, its user bits (eight\n"
           "    hexadecimal digits) and, where its binary group flags say the user bits hold a SMPTE\n"
           "    309M date, the date and time zone. Then a summary: first and last timecode, frames\n"
           "    decoded, the detected rate, and every event:\n"
           "      dropout  more than 1.5 frame periods plus one block without a decoded frame; shown\n"
           "               at the last frame before it, with its length and where it resumes. If the\n"
           "               timecode after it is not where the elapsed time puts it (give or take a\n"
           "               frame), a jump is reported too. A gap that ends in a jump and lasts no\n"
           "               longer than three frame periods plus one block is only a jump (see below).\n"
           "      repeat   the same timecode twice in a row\n"
           "      reverse  a timecode one frame before the previous one while running forwards, or\n"
           "               one after it while running backwards: the play direction changed\n"
           "      jump     any other timecode than the next one in the current direction, at the\n"
           "               detected rate, with drop-frame numbering and the wrap at midnight\n"
           "    and where the file starts: its Broadcast WAV TimeReference (bext; samples since\n"
           "    midnight, and as a timecode at the detected rate), the time the LTC gives its first\n"
           "    sample (start; from the frames up to its first whole second, which must follow on\n"
           "    without a break), and how far the LTC lies after the TimeReference (offset).\n"
           "    Like the app, the reader drops frames that noise or a click has damaged: digits no\n"
           "    timecode has, or a frame far from the last one taken. A new position (a cut, a\n"
           "    locate) is taken once three frames in a row agree on it, so it is listed from its\n"
           "    third frame.\n"
           "    --json prints the same as one JSON object per file.\n"
           "    --freewheel S  how long the app counts on when frames stop, 0 to 10 seconds\n"
           "                   (default 1; 0 stops at once)\n"
           "    --offset TC    added to every timecode shown and sent, HH:MM:SS:FF or -HH:MM:SS:FF,\n"
           "                   wrapping at midnight (default 00:00:00:00)\n"
           "    --summary prints one line per file instead: first and last timecode, rate, events,\n"
           "    the LTC's offset from the TimeReference in samples, and the name; with --json one\n"
           "    JSON object a line.\n"
           "    Several files are read at once, --jobs N of them (default: one per core); their\n"
           "    reports come out in the order given. A file that cannot be read gets its error line\n"
           "    and the others go on; the exit status then says that one failed.\n"
           "    Example: ticklane-cli read take3.wav --channels 3\n"
           "    Example: ticklane-cli read --summary *.wav --jobs 2\n"
           "    Example: ticklane-cli read take3.wav --offset -01:00:00:00\n";
}

//==============================================================================
int ReadCommand::run (const juce::StringArray& args, CliReporter& report) const
{
    CliOptions a;

    if (auto error = a.parse (args, { "--block", "--channels", "--jobs", "--freewheel", "--offset" }, { "--json", "--summary" });
        error.isNotEmpty())
        return report.usageError (error);

    if (a.positional.isEmpty())
        return report.usageError ("read needs an input file");

    SyncSettings sync;

    if (auto error = a.readSync (sync); error.isNotEmpty())
        return report.usageError (error);

    int channels[2] {};
    int blockSize = 0, jobs = 1;

    if (auto error = a.readBatch (channels, blockSize, jobs); error.isNotEmpty())
        return report.usageError (error);

    const bool json = a.has ("--json");
    const bool summary = a.has ("--summary");
    const bool single = a.positional.size() == 1;

    if (summary && ! json)
    {
        report.context.out << ReadReportWriter::summaryHeading() << "\n";
        report.context.out.flush();
    }

    const auto codes = FileBatch::run (
        a.positional.size(), jobs, [&] (int index, std::ostream& out, std::ostream& err) {
            const auto& path = a.positional[index];
            int fileChannels[2] = { channels[0], channels[1] };
            CliInput::FileRead read;
            std::unique_ptr<ReadReportWriter> writer;

            const auto code = CliInput::readFile (
                a, path, fileChannels, blockSize, sync, single, err, report, read, [&] (const AudioFileInput& input) {
            if (summary)
                return;

            writer = std::make_unique<ReadReportWriter> (out, json);
            writer->begin ({ path, input.describeFormat(), input.getSampleRate(), blockSize,
                             { fileChannels[0] + 1, fileChannels[1] + 1 } }); }, [&] (const DecodedFrame& frame) {
            if (writer != nullptr)
                writer->frame (frame); });

            if (code != CliExitCode::success)
            {
                // What was printed so far ends where the run ended; the error line says why.
                out.flush();
                return code;
            }

            if (summary)
                ReadReportWriter::writeSummaryLine (out, json, path, read.sampleRate, *read.analysis, read.placement);
            else
                writer->end (*read.analysis, read.placement);

            out.flush();
            return code;
        },
        report.context.out, report.context.err);

    const auto status = CliReporter::combinedStatus (codes);

    if (status == CliExitCode::interrupted)
        return report.interrupted();

    return status;
}
} // namespace

const CliCommand& getReadCommand()
{
    static const ReadCommand command;
    return command;
}
