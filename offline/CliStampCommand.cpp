/*
 * Reads the LTC of each recording, takes from it the start as samples since midnight and writes
 * that as the bext TimeReference, into a second file or into the recording itself. Both forms go
 * through the same FileBatch job; the copy form is a batch of one whose output path is the second
 * argument. A job writes only after a start was found, and the jobs' exit codes are merged at the
 * end.
 */
#include "CliCommand.h"
#include "BroadcastWave.h"
#include "CliInput.h"
#include "FileBatch.h"
#include "LtcFileStart.h"

namespace
{
// Writes the Broadcast WAV time stamp that a recording's LTC implies.
class StampCommand : public CliCommand
{
public:
    const char* getName() const override { return "stamp"; }

    juce::String getUsage() const override
    {
        return "ticklane-cli stamp IN.wav OUT.wav [--block N] [--channels A[,B]]\n"
               "ticklane-cli stamp --in-place IN.wav... [--block N] [--channels A[,B]] [--jobs N]\n";
    }

    juce::String getHelp() const override;
    int run (const juce::StringArray& args, CliReporter&) const override;
};

juce::String StampCommand::getHelp() const
{
    return "stamp IN.wav OUT.wav [--block N] [--channels A[,B]]\n"
           "stamp --in-place IN.wav... [--block N] [--channels A[,B]] [--jobs N]\n"
           "    Writes the Broadcast WAV TimeReference that the file's LTC implies (the start shown\n"
           "    by read) into a copy, or with --in-place into each file itself (through a temporary\n"
           "    file). The audio and every other chunk stay byte for byte as they were; a file\n"
           "    without a bext chunk gets one in front of its audio. A file without LTC, or whose\n"
           "    LTC breaks or jumps before its first whole second, is refused with the reason.\n"
           "    Example: ticklane-cli stamp take3.wav take3-stamped.wav\n"
           "    Example: ticklane-cli stamp --in-place day2/*.wav\n";
}

//==============================================================================
int StampCommand::run (const juce::StringArray& args, CliReporter& report) const
{
    CliOptions a;

    if (auto error = a.parse (args, { "--block", "--channels", "--jobs" }, { "--in-place" }); error.isNotEmpty())
        return report.usageError (error);

    const bool inPlace = a.has ("--in-place");

    if (a.positional.isEmpty())
        return report.usageError ("stamp needs an input file");

    if (! inPlace && a.positional.size() != 2)
        return report.usageError ("stamp needs an input and an output file, or --in-place and one or more files");

    int channels[2] {};
    int blockSize = 0, jobs = 1;

    if (auto error = a.readBatch (channels, blockSize, jobs); error.isNotEmpty())
        return report.usageError (error);

    // Checked before the batch starts, so that a wrong output path is reported without first
    // decoding the whole recording.
    if (! inPlace)
    {
        const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (a.positional[1]);

        if (output.isDirectory())
            return report.failure (output.getFullPathName() + ": is a folder");

        if (! output.getParentDirectory().isDirectory())
            return report.failure (output.getFullPathName() + ": the folder does not exist");
    }

    // In the copy form the second positional argument is the output, so the count is 1 although
    // there are two paths.
    const auto numFiles = inPlace ? a.positional.size() : 1;
    const bool single = numFiles == 1;

    // Jobs may run at the same time on several threads, so each one prints only to the out and err
    // it is given; FileBatch puts the texts in order.
    const auto codes = FileBatch::run (
        numFiles, jobs, [&] (int index, std::ostream& out, std::ostream& err) {
            const auto& path = a.positional[index];
            const auto outPath = inPlace ? path : a.positional[1];
            // Each job has its own copy, so nothing done to the pair while one file is read can
            // reach another job.
            int fileChannels[2] = { channels[0], channels[1] };
            CliInput::FileRead read;

            if (const auto code = CliInput::readFile (a, path, fileChannels, blockSize, {}, single, err, report, read, {}, {}); code != CliExitCode::success)
                return code;

            // Returns before anything is written, so a refused file stays as it was. In a batch
            // the other files are still processed.
            if (! read.placement.start.found())
                return CliReporter::failure (err, path + ": not stamped: " + LtcFileStart::describe (read.placement.start.status));

            const auto cwd = juce::File::getCurrentWorkingDirectory();
            const auto timeReference = (juce::uint64) read.placement.start.samplesSinceMidnight;

            // With --in-place both paths name the same file, so writeTimeReference() must accept a
            // source that is also its target.
            if (auto error = BroadcastWave::writeTimeReference (cwd.getChildFile (path), cwd.getChildFile (outPath), timeReference);
                error.isNotEmpty())
                return CliReporter::failure (err, error);

            // The rate of the last decoded frame is used, for the message only; the TimeReference
            // itself is already fixed.
            const auto rate = read.analysis->getLastFrame().rate;
            int hundredths = 0;
            // Turns the sample count back into a timecode for the message. It fills hundredths
            // through the pointer, so it has to run before the line is put together; the two-digit
            // format prints 5 as .05.
            const auto at = LtcFileStart::timecodeAt ((juce::int64) timeReference, rate, read.sampleRate, &hundredths);
            out << outPath << ": TimeReference " << (juce::int64) timeReference << " samples ("
                << at.toString() << juce::String::formatted (".%02d", hundredths) << " at " << rate.toString() << " fps), was "
                << (read.placement.timeReference.has_value() ? juce::String ((juce::int64) *read.placement.timeReference)
                                                             : juce::String ("none"))
                << "\n";
            out.flush();
            return CliExitCode::success;
        },
        report.context.out, report.context.err);

    // One interrupted job makes the whole batch interrupted; otherwise the highest code is
    // returned.
    return report.batchStatus (codes);
}
} // namespace

const CliCommand& getStampCommand()
{
    static const StampCommand command;
    return command;
}
