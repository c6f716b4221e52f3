/*
 * Runs the app's processor over a recording and writes the MIDI it sends as a Standard MIDI File,
 * or prints it as text with --hex. Arguments and output path are checked first, then the input is
 * opened and the processor set up, and the run hands over its blocks. For a file, the messages
 * gather in the exporter and the decoded frames in a start finder, and writing begins only after
 * the run has ended well. With --hex each block is printed as it comes and nothing is written
 * afterwards.
 */
#include "CliCommand.h"
#include "CliInput.h"
#include "LtcFileStart.h"
#include "MtcFileExport.h"
#include "engine/routing/OutputTimebase.h"

namespace
{
// Exports the MIDI Time Code the app would send for a recording as a Standard MIDI File.
class MtcCommand : public CliCommand
{
public:
    const char* getName() const override { return "mtc"; }

    juce::String getUsage() const override
    {
        return "ticklane-cli mtc IN.wav OUT.mid [--rate R] [--full-frame] [--userbits] [--block N] [--channels A[,B]] [--freewheel S] [--offset TC]\n"
               "ticklane-cli mtc IN.wav --hex [--rate R] [--full-frame] [--userbits] [--block N] [--channels A[,B]] [--freewheel S] [--offset TC]\n";
    }

    juce::String getHelp() const override;
    int run (const juce::StringArray& args, CliReporter&) const override;
};

// The rates and defaults named here are plain text; a change to the --rate choices in run or to
// the option readers has to be repeated here by hand.
juce::String MtcCommand::getHelp() const
{
    return "mtc IN.wav OUT.mid [--rate R] [--full-frame] [--userbits] [--block N] [--channels A[,B]] [--freewheel S] [--offset TC]\n"
           "mtc IN.wav --hex [--rate R] [--full-frame] [--userbits] [--block N] [--channels A[,B]] [--freewheel S] [--offset TC]\n"
           "    Writes the MIDI Time Code the app would send for the recording: a full-frame message\n"
           "    where the app locks or the timecode jumps, then a steady stream of quarter-frame\n"
           "    messages, four a frame, piece 0 on the edge of the frame its cycle names (pieces 7\n"
           "    to 0 while the tape runs backwards); through a dropout the stream counts on for the\n"
           "    freewheel time. With --full-frame, one full-frame message on every frame edge\n"
           "    instead. --userbits adds the user bits message (F0 7F 7F 01 02 ... F7) after the lock\n"
           "    and wherever the recording's user bits change. --freewheel and --offset as for read.\n"
           "    --rate 24, 25, 30 or 30df sends at that rate whatever the recording's: each message\n"
           "    names the moment the recording is at (its timecode since midnight, in seconds), as\n"
           "    a frame of the rate sent, on that rate's own frame edges; 23.976 sent as 24 and 29.97\n"
           "    as 30 go frame for frame. Without it, the recording's own rate.\n"
           "    The output is a Standard MIDI File:\n"
           "    format 0, each message at the sample time it fell due; a quarter-frame message\n"
           "    as an escape event (F7 02 F1 xx), a full-frame or user bits message as a System\n"
           "    Exclusive event; a silence longer than a delta time holds (2^28 - 1 ticks, 93 minutes at\n"
           "    48000 Hz) is bridged by empty text events, which carry no MIDI. Up to 48 hours.\n"
           "    The track opens with the tempo and an SMPTE offset event naming the timecode at the\n"
           "    recording's first sample (when its LTC runs cleanly into its first whole second), so\n"
           "    a sequencer can place the file. Ticks are samples: 22050 ticks per quarter note at\n"
           "    120 bpm for 44100 Hz, 24000 for 48000 Hz; rates that no whole tempo fits get 48000\n"
           "    ticks per second. --hex prints the messages instead, one a line: sample time and\n"
           "    bytes.\n"
           "    Example: ticklane-cli mtc take3.wav take3.mid\n"
           "    Example: ticklane-cli mtc take3.wav --hex --freewheel 2.5\n"
           "    Example: ticklane-cli mtc take3.wav take3.mid --userbits\n"
           "    Example: ticklane-cli mtc take3.wav console.mid --rate 30\n";
}

//==============================================================================
int MtcCommand::run (const juce::StringArray& args, CliReporter& report) const
{
    CliOptions a;

    if (auto error = a.parse (args, { "--block", "--channels", "--freewheel", "--offset", "--rate" }, { "--full-frame", "--hex", "--userbits" });
        error.isNotEmpty())
        return report.usageError (error);

    SyncSettings sync;

    if (auto error = a.readSync (sync); error.isNotEmpty())
        return report.usageError (error);

    const bool hex = a.has ("--hex");
    auto outputRate = OutputRate::source;

    if (a.hasValue ("--rate"))
    {
        const auto text = a.value ("--rate");
        // 30df is mapped here and the other three go to parseRate, so no other text gets as far as
        // that call. Anything else, 29.97 for instance, leaves parsed empty and becomes the usage
        // error.
        const auto parsed = text == "30df"                 ? std::optional<OutputRate> (OutputRate::fps2997df)
            : text == "24" || text == "25" || text == "30" ? OutputSettings::parseRate (text)
                                                           : std::nullopt;

        if (! parsed)
            return report.usageError ("--rate must be 24, 25, 30 or 30df, not " + text.quoted());

        outputRate = *parsed;
    }

    // With --hex there is no output file, so a second positional argument is an error and not
    // ignored.
    if (a.positional.size() != (hex ? 1 : 2))
        return report.usageError (hex ? "mtc --hex needs one input file" : "mtc needs an input file and an output file");

    const auto output = hex ? juce::File() : juce::File::getCurrentWorkingDirectory().getChildFile (a.positional[1]);

    // Checked before the reading, so a wrong output path fails at once and not after a long run.
    if (! hex && output.isDirectory())
        return report.failure (output.getFullPathName() + ": is a folder");

    if (! hex && ! output.getParentDirectory().isDirectory())
        return report.failure (output.getFullPathName() + ": the folder does not exist");

    AudioFileInput input;
    int channels[2] {};
    int blockSize = 0;

    if (auto error = a.readInput (channels, blockSize); error.isNotEmpty())
        return report.usageError (error);

    // A channel that a mono file lacks becomes -1 in this call, so the run may use channels only
    // after it.
    if (const auto code = CliInput::open (a, a.positional[0], input, channels, report.context.err, report); code != CliExitCode::success)
        return code;

    const auto sampleRate = input.getSampleRate();
    OfflineProcessorRun run (sampleRate, blockSize);
    run.getProcessor().sendFullFrame = a.has ("--full-frame");
    CliInput::applySync (sync, run.getProcessor());
    // Has to follow applySync, which turns the user bits off; the other way round --userbits would
    // have no effect.
    run.getProcessor().setSendUserBits (a.has ("--userbits"));
    // The file has what the options ask for, whatever the app's own outputs are set to.
    run.getProcessor().setOutputRoute (OutputId::mtc, { {}, outputRate });
    MtcFileExport exporter (sampleRate);
    LtcFileStart start;
    CliInput::OffsetCheck offsetCheck (sync.offset, report.stopCheck());

    const auto result = run.runFile (
        input, channels, [&] (const OfflineProcessorRun::Block& block) {
            // The rates of the whole block are checked before any of it is kept or printed, so a
            // block with a refused frame adds nothing to the output. Hex lines of earlier blocks
            // have been printed by then and stay.
            for (const auto& f : block.frames)
                if (offsetCheck.refuses ({ f.framesPerSecond, f.dropFrame, f.pulledDown }))
                    return;

            if (! hex)
            {
                exporter.addBlock (block);
                forEachDecodedFrame (block, [&] (const DecodedFrame& frame) { start.addFrame (frame); });
                return;
            }

            // A message's position counts from the start of its block, so the block's own start is
            // added: position 100 in the block starting at 1024 is printed as sample 1124.
            for (const auto m : block.midi)
                report.context.out << MtcFileExport::formatHexLine (block.start + m.samplePosition, m.data, m.numBytes) << "\n";
        },
        report.progressFor ("reading " + a.positional[0], (double) input.getLengthInSamples() / sampleRate), offsetCheck.stopCheck());

    report.clearProgress();

    if (offsetCheck.refused())
        return report.failure (offsetCheck.getError());

    if (result == OfflineProcessorRun::Result::stopped)
        return report.interrupted();

    if (result == OfflineProcessorRun::Result::readError)
        return report.failure (a.positional[0] + ": reading failed part-way");

    if (hex)
    {
        report.context.out.flush();
        return CliExitCode::success;
    }

    // A sequencer places the file by the timecode of its first tick, the recording's first
    // sample.
    const auto& processor = run.getProcessor();
    // Read after the run, so this is the rate the processor held at the end of the recording.
    // Whether it is drop-frame is derived from the MTC rate code.
    const FrameRate rate { processor.detectedFps.load(), processor.mtcRateCode.load() == MtcRateCode::fps30Drop,
                           processor.ratePulledDown.load() };

    // Without a clean start in the LTC the file is still written, only with no start timecode set.
    if (const auto placement = start.getResult (rate, sampleRate); placement.found())
    {
        int hundredths = 0;
        const auto wanted = OutputSettings::toFrameRate (outputRate);
        // The start is labelled at the rate the messages go out at. Where both rates count alike,
        // as 23.976 sent as 24, the recording's own rate is kept, since its frames go out one for
        // one and its true frame length has to turn samples into a label. A 25 fps recording sent
        // at 30 is labelled at 30.
        const auto sent = outputRate == OutputRate::source || OutputTimebase::countsAlike (rate, wanted) ? rate : wanted;
        const auto at = LtcFileStart::timecodeAt (placement.samplesSinceMidnight, sent, sampleRate, &hundredths);
        exporter.setStartTimecode (at, hundredths, sent.getMtcRateCode (processor.mtcRateCode.load()));
    }

    // The data goes to a temporary file first and replaces the target at the end, so an existing
    // output stays as it was if writing fails.
    juce::TemporaryFile temp (output);

    {
        // The enclosing braces close this stream before the target is replaced; Windows does not
        // let an open file be moved.
        juce::FileOutputStream stream (temp.getFile());

        if (stream.failedToOpen())
            return report.failure (output.getFullPathName() + ": cannot write here (" + stream.getStatus().getErrorMessage() + ")");

        // False here is reported as a recording too long for the format. Disk errors are looked
        // for separately, after the flush, because buffered data may reach the disk only then.
        if (! exporter.writeTo (stream))
            return report.failure (output.getFullPathName() + ": the recording is too long for one MIDI file");

        stream.flush();

        if (stream.getStatus().failed())
            return report.failure (output.getFullPathName() + ": writing failed (" + stream.getStatus().getErrorMessage() + ")");
    }

    if (! temp.overwriteTargetFileWithTemporary())
        return report.failure (output.getFullPathName() + ": cannot be replaced");

    const auto& timing = exporter.getTiming();
    // The tempo is worked out from the length of a quarter note: 60000000 / 500000 gives 120.00
    // bpm, and 24000 ticks per quarter note then make 48000 ticks per second.
    report.context.out << a.positional[1] << ": " << exporter.getNumQuarterFrames() << " quarter-frame and "
                       << exporter.getNumFullFrames() << " full-frame messages; " << timing.ticksPerQuarterNote
                       << " ticks per quarter note at " << juce::String (60.0e6 / timing.microsecondsPerQuarterNote, 2)
                       << " bpm (" << (timing.isSampleAccurate (sampleRate) ? juce::String ("one tick per sample") : juce::String (timing.ticksPerSecond(), 0) + " ticks per second")
                       << ")\n";
    report.context.out.flush();
    return CliExitCode::success;
}
} // namespace

const CliCommand& getMtcCommand()
{
    // Built on the first call and kept until the program ends, so the reference handed out stays
    // valid.
    static const MtcCommand command;
    return command;
}
