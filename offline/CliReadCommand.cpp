/*
 * Reads the timecode of one or more files and prints a report or a summary line for each. run
 * checks the options first, then hands the files to FileBatch with a function that calls
 * CliInput::readFile once per file. In that function the open callback builds the writer and the
 * pacer, the frame callback feeds them, and the code after the read finishes them. With --artnet
 * the pacer also holds the reading back to the file's own pace. Channels, writer and pacer belong
 * to one file, while the options and sync settings are shared and only read.
 */
#include "ArtNetFilePacer.h"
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
               "             [--json] [--summary] [--jobs N]\n"
               "ticklane-cli read IN.mid... --source mtc [the options above but --channels]\n"
               "ticklane-cli read IN.wav --artnet HOST[:PORT] [--block N] [--channels A[,B]] [--freewheel S]\n"
               "             [--offset TC] [--json] [--summary]\n";
    }

    juce::String getHelp() const override;
    int run (const juce::StringArray& args, CliReporter&) const override;
};

// Some values in this text are set elsewhere: the block size and channel defaults in
// CliOptions::readInput, the 48000 Hz in midiTimeCodeSampleRate. A change there has to be repeated
// here.
juce::String ReadCommand::getHelp() const
{
    return "read IN.wav... [--block N] [--channels A[,B]] [--freewheel S] [--offset TC] [--json] [--summary]\n"
           "               [--jobs N]\n"
           "read IN.mid... --source mtc [the options above but --channels]\n"
           "read IN.wav --artnet HOST[:PORT] [the options above but --jobs]\n"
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
           "                   wrapping at midnight (default 00:00:00:00); refused once the\n"
           "                   recording's rate is read if it has fewer frames than the offset\n"
           "                   names; at 29.97 drop-frame a label the numbering skips counts as\n"
           "                   the next one (00:01:00:00 as 00:01:00:02)\n"
           "    --source mtc reads Standard MIDI Files of MIDI Time Code instead, as the app follows\n"
           "    a MIDI input (--source ltc, the default, reads LTC): each message is decoded at its\n"
           "    time in the file, placed at 48000 Hz, and the frames it names are taken by the same\n"
           "    reader, run over silence for the file's length and the freewheel time, so the lines\n"
           "    and the summary mean the same. A frame is taken in the block by whose end the\n"
           "    message completing it has come (a quarter-frame cycle names its two frames at its\n"
           "    last piece); the level is that of no LTC, there are no user bits, and bext is none.\n"
           "    --summary prints one line per file instead: first and last timecode, rate, events,\n"
           "    the LTC's offset from the TimeReference in samples, and the name; with --json one\n"
           "    JSON object a line.\n"
           "    Several files are read at once, --jobs N of them (default: one per core); their\n"
           "    reports come out in the order given. A file that cannot be read gets its error line\n"
           "    and the others go on; the exit status then says that one failed.\n"
           "    --artnet HOST[:PORT] also sends each frame read as Art-Net TimeCode (an ArtTimeCode\n"
           "    packet, stream 0) to HOST (an IPv4 address, a broadcast address or a host name) on\n"
           "    UDP port PORT (default 6454), at the file's own pace: each frame leaves when its\n"
           "    first sample's time in the file has passed since the reading began, so the read\n"
           "    takes as long as the recording. A frame that would leave more than a quarter of a\n"
           "    frame late is dropped instead; frames read before the rate is known are not sent.\n"
           "    One file only. The plain summary ends with a line (artnet) of how many frames were\n"
           "    sent and how many dropped.\n"
           "    Example: ticklane-cli read take3.wav --channels 3\n"
           "    Example: ticklane-cli read --summary *.wav --jobs 2\n"
           "    Example: ticklane-cli read take3.wav --offset -01:00:00:00\n"
           "    Example: ticklane-cli mtc take3.wav take3.mid && ticklane-cli read take3.mid --source mtc\n"
           "    Example: ticklane-cli read take3.wav --artnet 2.255.255.255\n"
           "    Example: ticklane-cli read take3.wav --artnet 127.0.0.1:6455\n";
}

//==============================================================================
int ReadCommand::run (const juce::StringArray& args, CliReporter& report) const
{
    CliOptions a;

    // Options with a value stand in the first list, flags in the second. An option missing from
    // both is refused here, even if a reader further down would look for it.
    if (auto error = a.parse (args, { "--block", "--channels", "--jobs", "--freewheel", "--offset", "--artnet", "--source" }, { "--json", "--summary" });
        error.isNotEmpty())
        return report.usageError (error);

    if (a.positional.isEmpty())
        return report.usageError ("read needs an input file");

    bool midiTimeCode = false;

    if (auto error = CliInput::readSource (a, midiTimeCode); error.isNotEmpty())
        return report.usageError (error);

    // Stays null without --artnet, which the code below tests. It is declared outside the batch
    // function so that it outlives the pacer, which is built on a reference to it.
    std::unique_ptr<ArtNetSender> artNet;

    if (a.hasValue ("--artnet"))
    {
        // Frames leave at the file's own pace, so two files read at once would mix their timecodes
        // at the one destination.
        if (a.positional.size() != 1)
            return report.usageError ("read --artnet takes one file");

        artNet = std::make_unique<ArtNetSender>();
        juce::String error;

        if (! artNet->setDestination (a.value ("--artnet"), error))
            return report.usageError ("--artnet: " + error);

        if (! artNet->start())
            return report.failure ("--artnet: the system gives no socket to send from");
    }

    SyncSettings sync;

    if (auto error = a.readSync (sync); error.isNotEmpty())
        return report.usageError (error);

    int channels[2] {};
    int blockSize = 0, jobs = 1;

    if (auto error = a.readBatch (channels, blockSize, jobs); error.isNotEmpty())
        return report.usageError (error);

    const bool json = a.has ("--json");
    const bool summary = a.has ("--summary");
    // Decides whether progress is shown: with several files read at once, their progress lines
    // would get in each other's way.
    const bool single = a.positional.size() == 1;

    // Written and flushed before the batch starts, so it stands above the lines of all files. With
    // --json there is none, as a heading would not be a JSON object.
    if (summary && ! json)
    {
        report.context.out << ReadReportWriter::summaryHeading() << "\n";
        report.context.out.flush();
    }

    // Several files may be in this function at the same time, so it writes to the out and err it
    // is given and not to the report's own streams; that keeps the reports whole and in the order
    // of the arguments.
    const auto codes = FileBatch::run (
        a.positional.size(), jobs, [&] (int index, std::ostream& out, std::ostream& err) {
            const auto& path = a.positional[index];
            // readFile sets a channel the file lacks to -1, so each file gets a copy of its own.
            // With a shared array one mono file would take the second input away from the stereo
            // files after it, and files read at once would race on it.
            int fileChannels[2] = { channels[0], channels[1] };
            CliInput::FileRead read;
            std::unique_ptr<ReadReportWriter> writer;
            std::unique_ptr<ArtNetFilePacer> pacer;

            // The first callback runs once, after the file is opened and before any frame, so the
            // second finds the writer and pacer in place.
            const auto code = CliInput::readFile (
                a, path, fileChannels, blockSize, sync, single, err, report, read, [&] (const juce::String& format, double sampleRate) {
            // Comes before the return for --summary, so frames are sent with a summary as well.
            if (artNet != nullptr)
                pacer = std::make_unique<ArtNetFilePacer> (*artNet, sampleRate);

            // Leaves writer null, by which the frame callback knows to print no frame lines.
            if (summary)
                return;

            writer = std::make_unique<ReadReportWriter> (out, json);
            // Channels are passed on 1-based with 0 for none. The file has been opened by now, so
            // the defaults on a mono file stand at { 0, -1 } and become 1 and 0; a MIDI file gets
            // 0 for both.
            writer->begin ({ path, format, sampleRate, blockSize,
                             { midiTimeCode ? 0 : fileChannels[0] + 1, midiTimeCode ? 0 : fileChannels[1] + 1 } }); }, [&] (const DecodedFrame& frame) {
            if (writer != nullptr)
                writer->frame (frame);

            // Held back here until the frame is nearly due; an interruption then ends the run
            // at the next block.
            if (pacer != nullptr)
                pacer->add (frame, report.stopCheck()); });

            if (code != CliExitCode::success)
            {
                // What was printed so far ends where the run ended; the error line says why.
                out.flush();
                return code;
            }

            // Once the reading is over the pacer still has to be finished, and false from it is
            // taken as an interruption. The cast keeps the lambda's returns all int, which its
            // deduced return type needs.
            if (pacer != nullptr && ! pacer->finish (report.stopCheck()))
                return (int) CliExitCode::interrupted;

            // Success means the file was opened and the open callback has run, so writer is null
            // here only with --summary.
            if (summary)
                ReadReportWriter::writeSummaryLine (out, json, path, read.sampleRate, *read.analysis, read.placement);
            else
                writer->end (*read.analysis, read.placement);

            // The label is padded to eight characters and two spaces follow, so the text starts
            // after ten columns. With --json the line is left out, as plain text between the
            // objects would break a parser.
            if (pacer != nullptr && ! json)
                out << juce::String ("artnet").paddedRight (' ', 8) << "  " << pacer->describe() << "\n";

            out.flush();
            return code;
        },
        report.context.out, report.context.err);

    // A file that fails ends only its own call, with its own code; here the codes of all files
    // become one exit status.
    return report.batchStatus (codes);
}
} // namespace

const CliCommand& getReadCommand()
{
    // The class is visible in this file alone and callers know it only as a CliCommand. The object
    // is built on the first call and lives until the program ends.
    static const ReadCommand command;
    return command;
}
