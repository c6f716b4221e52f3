#include "CliCommands.h"
#include "AudioFileInput.h"
#include "LtcFileGenerator.h"
#include "LtcFileReader.h"
#include "MtcFileExport.h"
#include "engine/StartOffsetParser.h"

#include <map>

namespace
{
const char* const programName = "ticklane-cli";

//==============================================================================
struct Arguments
{
    juce::StringArray positional;
    std::map<juce::String, juce::String> values;
    juce::StringArray flags;

    bool has (const juce::String& flag) const { return flags.contains (flag); }

    juce::String value (const juce::String& option, const juce::String& fallback = {}) const
    {
        const auto it = values.find (option);
        return it != values.end() ? it->second : fallback;
    }

    bool hasValue (const juce::String& option) const { return values.count (option) > 0; }
};

/** Splits the arguments after the command into positional ones, options with a value
    ("--block 512" or "--block=512") and flags. Returns an error line, or nothing.
*/
juce::String parseArguments (const juce::StringArray& args, const juce::StringArray& valueOptions,
                             const juce::StringArray& flagOptions, Arguments& result)
{
    for (int i = 1; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        if (! arg.startsWith ("--"))
        {
            result.positional.add (arg);
            continue;
        }

        const auto name = arg.upToFirstOccurrenceOf ("=", false, false);
        const bool hasInlineValue = arg.containsChar ('=');

        if (flagOptions.contains (name) && ! hasInlineValue)
        {
            result.flags.addIfNotAlreadyThere (name);
        }
        else if (valueOptions.contains (name))
        {
            if (hasInlineValue)
                result.values[name] = arg.fromFirstOccurrenceOf ("=", false, false);
            else if (i + 1 < args.size())
                result.values[name] = args[++i];
            else
                return name + " needs a value";
        }
        else
        {
            return "unknown option " + arg + " for " + args[0];
        }
    }

    return {};
}

bool parseWholeNumber (const juce::String& text, int minimum, int maximum, int& result)
{
    if (text.isEmpty() || text.length() > 9 || ! text.containsOnly ("0123456789"))
        return false;

    result = text.getIntValue();
    return result >= minimum && result <= maximum;
}

/** "1" or "1,2": 1-based channel numbers, turned 0-based; a single channel leaves input 1 silent. */
bool parseChannels (const juce::String& text, int (&channels)[2])
{
    juce::StringArray parts;
    parts.addTokens (text, ",", {});

    if (parts.isEmpty() || parts.size() > 2)
        return false;

    channels[1] = -1;

    for (int i = 0; i < parts.size(); ++i)
    {
        int c = 0;

        if (! parseWholeNumber (parts[i].trim(), 1, 1024, c))
            return false;

        channels[i] = c - 1;
    }

    return true;
}

//==============================================================================
class CommandRunner
{
public:
    CommandRunner (CliContext& c) : context (c) {}

    int usageError (const juce::String& message)
    {
        context.err << programName << ": " << message << "\n" << getCliUsage();
        context.err.flush();
        return CliExitCode::badUsage;
    }

    int failure (const juce::String& message)
    {
        context.err << programName << ": " << message << "\n";
        context.err.flush();
        return CliExitCode::failure;
    }

    int interrupted()
    {
        clearProgress();
        context.err << programName << ": interrupted\n";
        context.err.flush();
        return CliExitCode::interrupted;
    }

    OfflineProcessorRun::ProgressCallback progressFor (const juce::String& what, double seconds)
    {
        if (! context.showProgress || seconds <= 60.0)
            return {};

        return [this, what] (juce::int64 done, juce::int64 total)
        {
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

    void clearProgress()
    {
        if (progressShown)
        {
            context.err << "\r" << juce::String::repeatedString (" ", 78) << "\r";
            context.err.flush();
            progressShown = false;
        }
    }

    OfflineProcessorRun::StopCheck stopCheck() const { return context.shouldStop; }

    /** Opens the input and settles the channels it feeds to the processor. */
    int openInput (const Arguments& a, AudioFileInput& input, int (&channels)[2], int& blockSize)
    {
        channels[0] = 0;
        channels[1] = 1;
        blockSize = 512;

        if (a.hasValue ("--block") && ! parseWholeNumber (a.value ("--block"), 1, 65536, blockSize))
            return usageError ("--block takes a number of samples from 1 to 65536, not '" + a.value ("--block") + "'");

        if (a.hasValue ("--channels") && ! parseChannels (a.value ("--channels"), channels))
            return usageError ("--channels takes one or two channel numbers such as 1 or 1,2, not '" + a.value ("--channels") + "'");

        juce::String error;

        if (! input.open (juce::File::getCurrentWorkingDirectory().getChildFile (a.positional[0]), error))
            return failure (error);

        for (auto& c : channels)
        {
            if (c >= input.getNumChannels())
            {
                if (a.hasValue ("--channels"))
                    return usageError (a.positional[0] + " has " + juce::String (input.getNumChannels())
                                       + " channel(s); --channels asks for channel " + juce::String (c + 1));

                c = -1;     // a mono file feeds input 0 alone, as a mono device would
            }
        }

        return CliExitCode::success;
    }

    //==============================================================================
    int generate (const juce::StringArray& args)
    {
        Arguments a;

        if (auto error = parseArguments (args, { "--rate", "--start", "--duration", "--sample-rate", "--bits" }, {}, a); error.isNotEmpty())
            return usageError (error);

        if (a.positional.size() != 1)
            return usageError ("generate needs one output file");

        for (auto* required : { "--rate", "--start", "--duration" })
            if (! a.hasValue (required))
                return usageError (juce::String ("generate needs ") + required);

        LtcFileGenerator generator;
        generator.output = juce::File::getCurrentWorkingDirectory().getChildFile (a.positional[0]);

        const auto rateText = a.value ("--rate");
        const std::map<juce::String, TimecodeRate> rates { { "24", { 24, false } }, { "25", { 25, false } },
                                                           { "30", { 30, false } }, { "30df", { 30, true } } };

        if (rates.count (rateText) == 0)
            return usageError ("--rate takes 24, 25, 30 or 30df, not '" + rateText + "'");

        generator.rate = rates.at (rateText);

        // The same reading of a start offset as the app's own field: shorthand allowed, never refused.
        auto startText = a.value ("--start");
        int h = 0, m = 0, s = 0, f = 0;
        parseStartOffset (startText, h, m, s, f);
        generator.start = { h, m, s, f };

        const auto duration = TimecodeArithmetic::parseStrict (a.value ("--duration"), generator.rate);

        if (! duration.has_value())
            return usageError ("--duration takes a timecode at " + rateText + " fps such as 00:10:00:00, not '"
                               + a.value ("--duration") + "'");

        generator.duration = *duration;

        int sampleRate = 48000;

        if (a.hasValue ("--sample-rate")
             && ! parseWholeNumber (a.value ("--sample-rate"), (int) AudioFileInput::minimumSampleRate,
                                    (int) AudioFileInput::maximumSampleRate, sampleRate))
            return usageError ("--sample-rate takes a rate from 8000 to 384000 Hz, not '" + a.value ("--sample-rate") + "'");

        generator.sampleRate = sampleRate;

        const std::map<juce::String, int> depths { { "16", 16 }, { "24", 24 }, { "32f", 32 } };
        const auto bitsText = a.value ("--bits", "16");

        if (depths.count (bitsText) == 0)
            return usageError ("--bits takes 16, 24 or 32f, not '" + bitsText + "'");

        generator.bitsPerSample = depths.at (bitsText);

        if (generator.getNumSamples() <= 0)
            return usageError ("--duration must be longer than zero");

        const auto error = generator.write (progressFor ("generating " + a.positional[0], (double) generator.getNumSamples() / sampleRate),
                                            stopCheck());
        clearProgress();

        if (context.shouldStop && context.shouldStop())
            return interrupted();

        if (error.isNotEmpty())
            return failure (error);

        context.out << a.positional[0] << ": " << generator.rate.toString() << " fps LTC from " << startText
                    << " for " << generator.duration.toString() << " (" << generator.getNumFrames() << " frames, "
                    << generator.getNumSamples() << " samples at " << sampleRate << " Hz, "
                    << (bitsText == "32f" ? juce::String ("32-bit float") : bitsText + "-bit") << ")\n";
        context.out.flush();
        return CliExitCode::success;
    }

    //==============================================================================
    int read (const juce::StringArray& args)
    {
        Arguments a;

        if (auto error = parseArguments (args, { "--block", "--channels" }, { "--json" }, a); error.isNotEmpty())
            return usageError (error);

        if (a.positional.size() != 1)
            return usageError ("read needs one input file");

        AudioFileInput input;
        int channels[2] {};
        int blockSize = 0;

        if (const auto code = openInput (a, input, channels, blockSize); code != CliExitCode::success)
            return code;

        const auto sampleRate = input.getSampleRate();
        OfflineProcessorRun run (sampleRate, blockSize);

        ReadAnalysis analysis (sampleRate, blockSize);
        ReadReportWriter report (context.out, a.has ("--json"));
        report.begin ({ a.positional[0], input.describeFormat(), sampleRate, blockSize,
                        { channels[0] + 1, channels[1] + 1 } });

        const auto result = run.runFile (input, channels, [&] (const OfflineProcessorRun::Block& block)
        {
            forEachDecodedFrame (block, [&] (const DecodedFrame& frame)
            {
                analysis.addFrame (frame);
                report.frame (frame);
            });
        }, progressFor ("reading " + a.positional[0], (double) input.getLengthInSamples() / sampleRate), stopCheck());

        clearProgress();

        if (result == OfflineProcessorRun::Result::stopped)
            return interrupted();

        if (result == OfflineProcessorRun::Result::readError)
            return failure (a.positional[0] + ": reading failed part-way");

        report.end (analysis);
        return CliExitCode::success;
    }

    //==============================================================================
    int mtc (const juce::StringArray& args)
    {
        Arguments a;

        if (auto error = parseArguments (args, { "--block", "--channels" }, { "--full-frame", "--hex" }, a); error.isNotEmpty())
            return usageError (error);

        const bool hex = a.has ("--hex");

        if (a.positional.size() != (hex ? 1 : 2))
            return usageError (hex ? "mtc --hex needs one input file" : "mtc needs an input file and an output file");

        const auto output = hex ? juce::File() : juce::File::getCurrentWorkingDirectory().getChildFile (a.positional[1]);

        if (! hex && output.isDirectory())
            return failure (output.getFullPathName() + ": is a folder");

        if (! hex && ! output.getParentDirectory().isDirectory())
            return failure (output.getFullPathName() + ": the folder does not exist");

        AudioFileInput input;
        int channels[2] {};
        int blockSize = 0;

        if (const auto code = openInput (a, input, channels, blockSize); code != CliExitCode::success)
            return code;

        const auto sampleRate = input.getSampleRate();
        OfflineProcessorRun run (sampleRate, blockSize);
        run.getProcessor().sendFullFrame = a.has ("--full-frame");
        MtcFileExport exporter (sampleRate);

        const auto result = run.runFile (input, channels, [&] (const OfflineProcessorRun::Block& block)
        {
            if (! hex)
            {
                exporter.addBlock (block);
                return;
            }

            for (const auto m : block.midi)
                context.out << MtcFileExport::formatHexLine (block.start + m.samplePosition, m.data, m.numBytes) << "\n";
        }, progressFor ("reading " + a.positional[0], (double) input.getLengthInSamples() / sampleRate), stopCheck());

        clearProgress();

        if (result == OfflineProcessorRun::Result::stopped)
            return interrupted();

        if (result == OfflineProcessorRun::Result::readError)
            return failure (a.positional[0] + ": reading failed part-way");

        if (hex)
        {
            context.out.flush();
            return CliExitCode::success;
        }

        juce::TemporaryFile temp (output);

        {
            juce::FileOutputStream stream (temp.getFile());

            if (stream.failedToOpen())
                return failure (output.getFullPathName() + ": cannot write here (" + stream.getStatus().getErrorMessage() + ")");

            if (! exporter.writeTo (stream))
                return failure (output.getFullPathName() + ": the recording is too long for one MIDI file");

            stream.flush();

            if (stream.getStatus().failed())
                return failure (output.getFullPathName() + ": writing failed (" + stream.getStatus().getErrorMessage() + ")");
        }

        if (! temp.overwriteTargetFileWithTemporary())
            return failure (output.getFullPathName() + ": cannot be replaced");

        const auto& timing = exporter.getTiming();
        context.out << a.positional[1] << ": " << exporter.getNumQuarterFrames() << " quarter-frame and "
                    << exporter.getNumFullFrames() << " full-frame messages; " << timing.ticksPerQuarterNote
                    << " ticks per quarter note at " << juce::String (60.0e6 / timing.microsecondsPerQuarterNote, 2)
                    << " bpm (" << (timing.isSampleAccurate (sampleRate) ? juce::String ("one tick per sample")
                                                                          : juce::String (timing.ticksPerSecond(), 0) + " ticks per second")
                    << ")\n";
        context.out.flush();
        return CliExitCode::success;
    }

private:
    CliContext& context;
    int lastPercent = -1;
    bool progressShown = false;
};
} // namespace

//==============================================================================
juce::String getCliUsage()
{
    return "usage: ticklane-cli generate OUT.wav --rate 24|25|30|30df --start TC --duration TC [--sample-rate HZ] [--bits 16|24|32f]\n"
           "       ticklane-cli read IN.wav [--block N] [--channels A[,B]] [--json]\n"
           "       ticklane-cli mtc IN.wav OUT.mid [--full-frame] [--block N] [--channels A[,B]]\n"
           "       ticklane-cli mtc IN.wav --hex [--full-frame] [--block N] [--channels A[,B]]\n"
           "       ticklane-cli --help\n";
}

juce::String getCliHelp()
{
    return "ticklane-cli runs Ticklane's own engine over files: what it reports is what the app would do\n"
           "with the same audio.\n"
           "\n"
           + getCliUsage() +
           "\n"
           "generate OUT.wav --rate R --start TC --duration TC [--sample-rate HZ] [--bits B]\n"
           "    Writes what the app's two outputs carry while it generates, as a stereo WAV file.\n"
           "    --rate        24, 25, 30 or 30df (30 drop-frame, 29.97 frames per second)\n"
           "    --start       the start timecode, read as the app's start-offset field reads it:\n"
           "                  HH:MM:SS:FF or trailing fields only, dots or colons (2.15.12 is\n"
           "                  00:02:15:12), each field limited to its range\n"
           "    --duration    how much to write, as a timecode at the chosen rate (HH:MM:SS:FF or\n"
           "                  trailing fields); at 30df 00:10:00:00 is 17982 frames\n"
           "    --sample-rate 8000 to 384000 Hz (default 48000)\n"
           "    --bits        16 or 24-bit integer, or 32f for 32-bit float (default 16)\n"
           "    Example: ticklane-cli generate stripe.wav --rate 25 --start 01:00:00:00 --duration 00:05:00:00\n"
           "\n"
           "read IN.wav [--block N] [--channels A[,B]] [--json]\n"
           "    Runs the app's reader over a WAV or AIFF file in blocks of N samples (default 512, as\n"
           "    the app). Channels A and B (default 1,2) are summed as the app sums its two inputs.\n"
           "    Prints one line per frame the app takes: the sample offset at the end of the block\n"
           "    in which the frame was decoded (so within one block of where the frame ends), the\n"
           "    timecode, the detected rate (- until the frame count has wrapped once; df when the\n"
           "    frame carries the drop-frame flag) and the frame's level in dBFS. Then a summary:\n"
           "    first and last timecode, frames decoded, the detected rate, and every event:\n"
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
           "    Like the app, the reader drops frames that noise or a click has damaged: digits no\n"
           "    timecode has, or a frame far from the last one taken. A new position (a cut, a\n"
           "    locate) is taken once three frames in a row agree on it, so it is listed from its\n"
           "    third frame.\n"
           "    --json prints the same as one JSON object.\n"
           "    Example: ticklane-cli read take3.wav --channels 3\n"
           "\n"
           "mtc IN.wav OUT.mid [--full-frame] [--block N] [--channels A[,B]]\n"
           "mtc IN.wav --hex [--full-frame] [--block N] [--channels A[,B]]\n"
           "    Writes the MIDI Time Code the app would send for the recording (quarter-frame\n"
           "    messages, or full-frame messages with --full-frame) as a Standard MIDI File:\n"
           "    format 0, each message at the sample time it fell due. Ticks are samples: 22050\n"
           "    ticks per quarter note at 120 bpm for 44100 Hz, 24000 for 48000 Hz; rates that no\n"
           "    whole tempo fits get 48000 ticks per second. --hex prints the messages instead,\n"
           "    one a line: sample time and bytes.\n"
           "    Example: ticklane-cli mtc take3.wav take3.mid\n"
           "\n"
           "Input files are WAV or AIFF, 16, 24 or 32-bit integer or 32-bit float, any number of\n"
           "channels, 8000 to 384000 Hz, read a block at a time. Output files are written to a\n"
           "temporary file that replaces OUT only when complete. A progress line appears on standard\n"
           "error for files longer than a minute when it is a terminal.\n"
           "Exit status: 0 done, 1 a file could not be read or written, 2 bad usage, 130 interrupted.\n";
}

int runTicklaneCli (const juce::StringArray& args, CliContext& context)
{
    CommandRunner runner (context);

    if (args.isEmpty())
        return runner.usageError ("no command given");

    const auto& command = args[0];

    if (command == "--help" || command == "-h" || command == "help")
    {
        context.out << getCliHelp();
        context.out.flush();
        return CliExitCode::success;
    }

    if (args.contains ("--help") || args.contains ("-h"))
    {
        context.out << getCliHelp();
        context.out.flush();
        return CliExitCode::success;
    }

    if (command == "generate") return runner.generate (args);
    if (command == "read")     return runner.read (args);
    if (command == "mtc")      return runner.mtc (args);

    return runner.usageError ("unknown command '" + command + "'");
}
