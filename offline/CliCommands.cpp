#include "CliCommands.h"
#include "AudioFileInput.h"
#include "BroadcastWave.h"
#include "FileBatch.h"
#include "LtcFileGenerator.h"
#include "LtcFileStart.h"
#include "ReadReportWriter.h"
#include "MtcFileExport.h"
#include "engine/StartOffsetParser.h"

#include <map>
#include <sstream>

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
        context.err << programName << ": " << message << "\n"
                    << getCliUsage();
        context.err.flush();
        return CliExitCode::badUsage;
    }

    int failure (const juce::String& message)
    {
        return failure (context.err, message);
    }

    static int failure (std::ostream& err, const juce::String& message)
    {
        err << programName << ": " << message << "\n";
        err.flush();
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

        return [this, what] (juce::int64 done, juce::int64 total) {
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

    /** Reads --freewheel and --offset; the processor keeps them for this run only. */
    int readSyncOptions (const Arguments& a, SyncSettings& sync)
    {
        if (a.hasValue ("--freewheel"))
        {
            const auto seconds = SyncSettings::parseFreewheelSeconds (a.value ("--freewheel"));

            if (! seconds.has_value())
                return usageError ("--freewheel takes a number of seconds from 0 to 10, not '" + a.value ("--freewheel") + "'");

            sync.freewheelSeconds = *seconds;
        }

        if (a.hasValue ("--offset"))
        {
            const auto offset = SyncOffset::parse (a.value ("--offset"));

            if (! offset.has_value())
                return usageError ("--offset takes a timecode such as 01:00:00:00 or -00:00:10:00, not '" + a.value ("--offset") + "'");

            sync.offset = *offset;
        }

        return CliExitCode::success;
    }

    static void applySyncOptions (const SyncSettings& sync, PluginProjectAudioProcessor& processor)
    {
        processor.setFreewheelSeconds (sync.freewheelSeconds);
        processor.setOffset (sync.offset);
    }

    /** Reads --block and --channels. */
    int parseInputOptions (const Arguments& a, int (&channels)[2], int& blockSize)
    {
        channels[0] = 0;
        channels[1] = 1;
        blockSize = 512;

        if (a.hasValue ("--block") && ! parseWholeNumber (a.value ("--block"), 1, 65536, blockSize))
            return usageError ("--block takes a number of samples from 1 to 65536, not '" + a.value ("--block") + "'");

        if (a.hasValue ("--channels") && ! parseChannels (a.value ("--channels"), channels))
            return usageError ("--channels takes one or two channel numbers such as 1 or 1,2, not '" + a.value ("--channels") + "'");

        return CliExitCode::success;
    }

    /** Reads the input options and --jobs, how many files a batch reads at once. */
    int parseBatchOptions (const Arguments& a, int (&channels)[2], int& blockSize, int& jobs)
    {
        if (const auto code = parseInputOptions (a, channels, blockSize); code != CliExitCode::success)
            return code;

        jobs = FileBatch::defaultThreads();

        if (a.hasValue ("--jobs") && ! parseWholeNumber (a.value ("--jobs"), 1, 1024, jobs))
            return usageError ("--jobs takes a number of files to read at once from 1 to 1024, not '" + a.value ("--jobs") + "'");

        return CliExitCode::success;
    }

    /** Opens one input and settles the channels it feeds to the processor; errors go to `err`. */
    static int openInput (const Arguments& a, const juce::String& path, AudioFileInput& input, int (&channels)[2], std::ostream& err)
    {
        juce::String error;

        if (! input.open (juce::File::getCurrentWorkingDirectory().getChildFile (path), error))
            return failure (err, error);

        for (auto& c : channels)
        {
            if (c >= input.getNumChannels())
            {
                if (a.hasValue ("--channels"))
                {
                    err << programName << ": " << path << " has " << input.getNumChannels()
                        << " channel(s); --channels asks for channel " << (c + 1) << "\n"
                        << getCliUsage();
                    err.flush();
                    return CliExitCode::badUsage;
                }

                c = -1; // a mono file feeds input 0 alone, as a mono device would
            }
        }

        return CliExitCode::success;
    }

    /** The exit status of a batch: an interruption first, then the worst failure. */
    static int combinedStatus (const std::vector<int>& codes)
    {
        int result = CliExitCode::success;

        for (auto c : codes)
        {
            if (c == CliExitCode::interrupted)
                return c;

            result = juce::jmax (result, c);
        }

        return result;
    }

    /** What a run over a file found: its frames' analysis and where it starts. */
    struct FileRead
    {
        double sampleRate = 0.0;
        std::unique_ptr<ReadAnalysis> analysis;
        ReadReportWriter::Placement placement;
    };

    /** Runs the processor over one file, handing every frame to `onFrame` as well. */
    int runRead (const Arguments& a, const juce::String& path, int (&channels)[2], int blockSize, const SyncSettings& sync, bool showProgress,
                 std::ostream& err, FileRead& read, const std::function<void (const AudioFileInput&)>& onOpen,
                 const std::function<void (const DecodedFrame&)>& onFrame)
    {
        AudioFileInput input;

        if (const auto code = openInput (a, path, input, channels, err); code != CliExitCode::success)
            return code;

        read.sampleRate = input.getSampleRate();
        read.analysis = std::make_unique<ReadAnalysis> (read.sampleRate, blockSize);
        read.placement.timeReference = BroadcastWave::readTimeReference (input.getFile());

        if (onOpen)
            onOpen (input);

        OfflineProcessorRun run (read.sampleRate, blockSize);
        applySyncOptions (sync, run.getProcessor());
        LtcFileStart start;

        const auto result = run.runFile (
            input, channels, [&] (const OfflineProcessorRun::Block& block) {
                forEachDecodedFrame (block, [&] (const DecodedFrame& frame) {
                    read.analysis->addFrame (frame);
                    start.addFrame (frame);

                    if (onFrame)
                        onFrame (frame);
                });
            },
            showProgress ? progressFor ("reading " + path, (double) input.getLengthInSamples() / read.sampleRate) : OfflineProcessorRun::ProgressCallback(), stopCheck());

        if (showProgress)
            clearProgress();

        if (result == OfflineProcessorRun::Result::stopped)
            return CliExitCode::interrupted;

        if (result == OfflineProcessorRun::Result::readError)
            return failure (err, path + ": reading failed part-way");

        read.placement.start = start.getResult (read.analysis->getLastFrame().rate, read.sampleRate);
        return CliExitCode::success;
    }

    //==============================================================================
    int generate (const juce::StringArray& args)
    {
        Arguments a;

        if (auto error = parseArguments (args, { "--rate", "--start", "--duration", "--sample-rate", "--bits", "--userbits", "--date", "--timezone", "--level" },
                                         { "--reverse" }, a);
            error.isNotEmpty())
            return usageError (error);

        if (a.positional.size() != 1)
            return usageError ("generate needs one output file");

        for (auto* required : { "--rate", "--start", "--duration" })
            if (! a.hasValue (required))
                return usageError (juce::String ("generate needs ") + required);

        LtcFileGenerator generator;
        generator.output = juce::File::getCurrentWorkingDirectory().getChildFile (a.positional[0]);

        const auto rateText = a.value ("--rate");
        const std::map<juce::String, FrameRate> rates { { "24", { 24, false } }, { "25", { 25, false } }, { "30", { 30, false } }, { "30df", { 30, true } } };

        if (rates.count (rateText) == 0)
            return usageError ("--rate takes 24, 25, 30 or 30df, not '" + rateText + "'");

        generator.rate = rates.at (rateText);

        // The same reading of a start offset as the app's own field (shorthand allowed, each field
        // limited to its range), but a frame the rate does not have is refused: limiting it to
        // the rate's last frame would start the stripe somewhere the user did not ask for.
        auto startText = a.value ("--start");
        int h = 0, m = 0, s = 0, f = 0;
        parseStartOffset (startText, h, m, s, f);
        generator.start = { h, m, s, f };

        if (! TimecodeArithmetic::isValid (generator.start, generator.rate))
            return usageError ("--start " + startText + " is no frame at " + rateText + " fps"
                               + (f >= generator.rate.framesPerSecond ? " (frames run from 00 to "
                                          + juce::String (generator.rate.framesPerSecond - 1).paddedLeft ('0', 2) + ")"
                                                                      : juce::String (" (drop-frame numbering leaves out frames 00 and 01 of this minute)")));

        if (a.hasValue ("--userbits") && a.hasValue ("--date"))
            return usageError ("--userbits and --date both fill the user bits; give one of them");

        if (a.hasValue ("--userbits"))
        {
            generator.userBits = LtcUserBits::parseHex (a.value ("--userbits"));

            if (! generator.userBits.has_value())
                return usageError ("--userbits takes up to eight hexadecimal digits such as 1A2B3C4D, not '" + a.value ("--userbits") + "'");
        }

        if (a.hasValue ("--timezone") && ! a.hasValue ("--date"))
            return usageError ("--timezone goes with --date");

        if (a.hasValue ("--date"))
        {
            generator.date = LtcUserBits::parseDate (a.value ("--date"));

            if (! generator.date.has_value())
                return usageError ("--date takes a date from 1970-01-01 to 2069-12-31 as YYYY-MM-DD, not '" + a.value ("--date") + "'");

            const auto zone = LtcUserBits::parseTimezone (a.value ("--timezone", "+0000"));

            if (! zone.has_value())
                return usageError ("--timezone takes +HHMM or -HHMM such as +0100, not '" + a.value ("--timezone") + "'");

            if (! LtcUserBits::isSmpteTimezone (*zone))
                return usageError ("--timezone " + *zone + " is not among the time zones SMPTE 309M can carry");

            generator.date->timezone = *zone;
        }

        if (a.hasValue ("--level"))
        {
            const auto text = a.value ("--level").trim();
            const auto level = text.getDoubleValue();

            if (text.isEmpty() || ! text.containsOnly ("-+.0123456789") || ! (level >= -60.0 && level <= 0.0))
                return usageError ("--level takes a peak level from -60 to 0 dBFS such as -18, not '" + a.value ("--level") + "'");

            generator.levelDbfs = level;
        }

        generator.reverse = a.has ("--reverse");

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
                    << (bitsText == "32f" ? juce::String ("32-bit float") : bitsText + "-bit") << ")"
                    << (generator.reverse ? ", backwards" : "") << "\n";
        context.out.flush();
        return CliExitCode::success;
    }

    //==============================================================================
    int read (const juce::StringArray& args)
    {
        Arguments a;

        if (auto error = parseArguments (args, { "--block", "--channels", "--jobs", "--freewheel", "--offset" }, { "--json", "--summary" }, a);
            error.isNotEmpty())
            return usageError (error);

        if (a.positional.isEmpty())
            return usageError ("read needs an input file");

        SyncSettings sync;

        if (const auto code = readSyncOptions (a, sync); code != CliExitCode::success)
            return code;

        int channels[2] {};
        int blockSize = 0, jobs = 1;

        if (const auto code = parseBatchOptions (a, channels, blockSize, jobs); code != CliExitCode::success)
            return code;

        const bool json = a.has ("--json");
        const bool summary = a.has ("--summary");
        const bool single = a.positional.size() == 1;

        if (summary && ! json)
        {
            context.out << ReadReportWriter::summaryHeading() << "\n";
            context.out.flush();
        }

        const auto codes = FileBatch::run (
            a.positional.size(), jobs, [&] (int index, std::ostream& out, std::ostream& err) {
                const auto& path = a.positional[index];
                int fileChannels[2] = { channels[0], channels[1] };
                FileRead read;
                std::unique_ptr<ReadReportWriter> report;

                const auto code = runRead (
                    a, path, fileChannels, blockSize, sync, single, err, read, [&] (const AudioFileInput& input) {
                if (summary)
                    return;

                report = std::make_unique<ReadReportWriter> (out, json);
                report->begin ({ path, input.describeFormat(), input.getSampleRate(), blockSize,
                                 { fileChannels[0] + 1, fileChannels[1] + 1 } }); }, [&] (const DecodedFrame& frame) {
                if (report != nullptr)
                    report->frame (frame); });

                if (code != CliExitCode::success)
                {
                    // What was printed so far ends where the run ended; the error line says why.
                    out.flush();
                    return code;
                }

                if (summary)
                    ReadReportWriter::writeSummaryLine (out, json, path, read.sampleRate, *read.analysis, read.placement);
                else
                    report->end (*read.analysis, read.placement);

                out.flush();
                return code;
            },
            context.out, context.err);

        const auto status = combinedStatus (codes);

        if (status == CliExitCode::interrupted)
            return interrupted();

        return status;
    }

    //==============================================================================
    int stamp (const juce::StringArray& args)
    {
        Arguments a;

        if (auto error = parseArguments (args, { "--block", "--channels", "--jobs" }, { "--in-place" }, a); error.isNotEmpty())
            return usageError (error);

        const bool inPlace = a.has ("--in-place");

        if (a.positional.isEmpty())
            return usageError ("stamp needs an input file");

        if (! inPlace && a.positional.size() != 2)
            return usageError ("stamp needs an input and an output file, or --in-place and one or more files");

        int channels[2] {};
        int blockSize = 0, jobs = 1;

        if (const auto code = parseBatchOptions (a, channels, blockSize, jobs); code != CliExitCode::success)
            return code;

        if (! inPlace)
        {
            const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (a.positional[1]);

            if (output.isDirectory())
                return failure (output.getFullPathName() + ": is a folder");

            if (! output.getParentDirectory().isDirectory())
                return failure (output.getFullPathName() + ": the folder does not exist");
        }

        const auto numFiles = inPlace ? a.positional.size() : 1;
        const bool single = numFiles == 1;

        const auto codes = FileBatch::run (
            numFiles, jobs, [&] (int index, std::ostream& out, std::ostream& err) {
                const auto& path = a.positional[index];
                const auto outPath = inPlace ? path : a.positional[1];
                int fileChannels[2] = { channels[0], channels[1] };
                FileRead read;

                if (const auto code = runRead (a, path, fileChannels, blockSize, {}, single, err, read, {}, {}); code != CliExitCode::success)
                    return code;

                if (! read.placement.start.found())
                    return failure (err, path + ": not stamped: " + LtcFileStart::describe (read.placement.start.status));

                const auto cwd = juce::File::getCurrentWorkingDirectory();
                const auto timeReference = (juce::uint64) read.placement.start.samplesSinceMidnight;

                if (auto error = BroadcastWave::writeTimeReference (cwd.getChildFile (path), cwd.getChildFile (outPath), timeReference);
                    error.isNotEmpty())
                    return failure (err, error);

                const auto rate = read.analysis->getLastFrame().rate;
                int hundredths = 0;
                const auto at = LtcFileStart::timecodeAt ((juce::int64) timeReference, rate, read.sampleRate, &hundredths);
                out << outPath << ": TimeReference " << (juce::int64) timeReference << " samples ("
                    << at.toString() << juce::String::formatted (".%02d", hundredths) << " at " << rate.toString() << " fps), was "
                    << (read.placement.timeReference.has_value() ? juce::String ((juce::int64) *read.placement.timeReference)
                                                                 : juce::String ("none"))
                    << "\n";
                out.flush();
                return CliExitCode::success;
            },
            context.out, context.err);

        const auto status = combinedStatus (codes);

        if (status == CliExitCode::interrupted)
            return interrupted();

        return status;
    }

    //==============================================================================
    int mtc (const juce::StringArray& args)
    {
        Arguments a;

        if (auto error = parseArguments (args, { "--block", "--channels", "--freewheel", "--offset" }, { "--full-frame", "--hex" }, a);
            error.isNotEmpty())
            return usageError (error);

        SyncSettings sync;

        if (const auto code = readSyncOptions (a, sync); code != CliExitCode::success)
            return code;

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

        if (const auto code = parseInputOptions (a, channels, blockSize); code != CliExitCode::success)
            return code;

        if (const auto code = openInput (a, a.positional[0], input, channels, context.err); code != CliExitCode::success)
            return code;

        const auto sampleRate = input.getSampleRate();
        OfflineProcessorRun run (sampleRate, blockSize);
        run.getProcessor().sendFullFrame = a.has ("--full-frame");
        applySyncOptions (sync, run.getProcessor());
        MtcFileExport exporter (sampleRate);
        LtcFileStart start;

        const auto result = run.runFile (
            input, channels, [&] (const OfflineProcessorRun::Block& block) {
                if (! hex)
                {
                    exporter.addBlock (block);
                    forEachDecodedFrame (block, [&] (const DecodedFrame& frame) { start.addFrame (frame); });
                    return;
                }

                for (const auto m : block.midi)
                    context.out << MtcFileExport::formatHexLine (block.start + m.samplePosition, m.data, m.numBytes) << "\n";
            },
            progressFor ("reading " + a.positional[0], (double) input.getLengthInSamples() / sampleRate), stopCheck());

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

        // A sequencer places the file by the timecode of its first tick, the recording's first
        // sample.
        const auto& processor = run.getProcessor();
        const FrameRate rate { processor.detectedFps.load(), processor.mtcRateCode.load() == MtcRateCode::fps30Drop,
                               processor.ratePulledDown.load() };

        if (const auto placement = start.getResult (rate, sampleRate); placement.found())
        {
            int hundredths = 0;
            const auto at = LtcFileStart::timecodeAt (placement.samplesSinceMidnight, rate, sampleRate, &hundredths);
            exporter.setStartTimecode (at, hundredths, processor.mtcRateCode.load());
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
                    << " bpm (" << (timing.isSampleAccurate (sampleRate) ? juce::String ("one tick per sample") : juce::String (timing.ticksPerSecond(), 0) + " ticks per second")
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
           "                    [--userbits HEX | --date YYYY-MM-DD [--timezone +HHMM]] [--level DBFS] [--reverse]\n"
           "       ticklane-cli read IN.wav... [--block N] [--channels A[,B]] [--freewheel S] [--offset TC]\n"
           "                    [--json] [--summary] [--jobs N]\n"
           "       ticklane-cli mtc IN.wav OUT.mid [--full-frame] [--block N] [--channels A[,B]] [--freewheel S] [--offset TC]\n"
           "       ticklane-cli mtc IN.wav --hex [--full-frame] [--block N] [--channels A[,B]] [--freewheel S] [--offset TC]\n"
           "       ticklane-cli stamp IN.wav OUT.wav [--block N] [--channels A[,B]]\n"
           "       ticklane-cli stamp --in-place IN.wav... [--block N] [--channels A[,B]] [--jobs N]\n"
           "       ticklane-cli --help\n";
}

juce::String getCliHelp()
{
    return "ticklane-cli runs Ticklane's own engine over files: what it reports is what the app would do\n"
           "with the same audio.\n"
           "\n"
        + getCliUsage() + "\n"
                          "generate OUT.wav --rate R --start TC --duration TC [--sample-rate HZ] [--bits B] [options]\n"
                          "    Writes what the app's two outputs carry while it generates, as a stereo Broadcast WAV\n"
                          "    file whose bext TimeReference is the start timecode's place in the day.\n"
                          "    --rate        24, 25, 30 or 30df (30 drop-frame, 29.97 frames per second)\n"
                          "    --start       the start timecode, read as the app's start-offset field reads it:\n"
                          "                  HH:MM:SS:FF or trailing fields only, dots or colons (2.15.12 is\n"
                          "                  00:02:15:12), each field limited to its range; a frame the rate does\n"
                          "                  not have (00:00:10:27 at 25, 00:01:00:00 at 30df) is refused\n"
                          "    --duration    how much to write, as a timecode at the chosen rate (HH:MM:SS:FF or\n"
                          "                  trailing fields); at 30df 00:10:00:00 is 17982 frames\n"
                          "    --sample-rate 8000 to 384000 Hz (default 48000)\n"
                          "    --bits        16 or 24-bit integer, or 32f for 32-bit float (default 16)\n"
                          "    --userbits    the 32 user bits of every frame, as up to eight hexadecimal digits, the\n"
                          "                  last binary group first (read prints them the same way)\n"
                          "    --date        a SMPTE 309M date in the user bits, YYYY-MM-DD (1970 to 2069); it moves\n"
                          "                  on to the next day where the timecode passes midnight\n"
                          "    --timezone    the time zone that goes with --date, +HHMM or -HHMM (default +0000)\n"
                          "    --level       the peak level in dBFS, -60 to 0 (default -9.05, the app's own)\n"
                          "    --reverse     LTC played backwards: the file starts at --start and counts down\n"
                          "    Example: ticklane-cli generate stripe.wav --rate 25 --start 01:00:00:00 --duration 00:05:00:00\n"
                          "    Example: ticklane-cli generate day.wav --rate 30df --start 23:59:50:00 --duration 20:00 --date 2026-12-31 --timezone +0100\n"
                          "    Example: ticklane-cli generate reel.wav --rate 24 --start 10:00:00:00 --duration 1:00:00 --userbits 0000A7C3 --level -18\n"
                          "    Example: ticklane-cli generate back.wav --rate 25 --start 01:00:10:00 --duration 10:00 --reverse\n"
                          "\n"
                          "read IN.wav... [--block N] [--channels A[,B]] [--freewheel S] [--offset TC] [--json] [--summary]\n"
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
                          "    Example: ticklane-cli read take3.wav --offset -01:00:00:00\n"
                          "\n"
                          "mtc IN.wav OUT.mid [--full-frame] [--block N] [--channels A[,B]] [--freewheel S] [--offset TC]\n"
                          "mtc IN.wav --hex [--full-frame] [--block N] [--channels A[,B]] [--freewheel S] [--offset TC]\n"
                          "    Writes the MIDI Time Code the app would send for the recording: a full-frame message\n"
                          "    where the app locks or the timecode jumps, then a steady stream of quarter-frame\n"
                          "    messages, four a frame, piece 0 on the edge of the frame its cycle names (pieces 7\n"
                          "    to 0 while the tape runs backwards); through a dropout the stream counts on for the\n"
                          "    freewheel time. With --full-frame, one full-frame message on every frame edge\n"
                          "    instead. --freewheel and --offset as for read. The output is a Standard MIDI File:\n"
                          "    format 0, each message at the sample time it fell due; a quarter-frame message\n"
                          "    as an escape event (F7 02 F1 xx), a full-frame message as a System Exclusive event.\n"
                          "    The track opens with the tempo and an SMPTE offset event naming the timecode at the\n"
                          "    recording's first sample (when its LTC runs cleanly into its first whole second), so\n"
                          "    a sequencer can place the file. Ticks are samples: 22050 ticks per quarter note at\n"
                          "    120 bpm for 44100 Hz, 24000 for 48000 Hz; rates that no whole tempo fits get 48000\n"
                          "    ticks per second. --hex prints the messages instead, one a line: sample time and\n"
                          "    bytes.\n"
                          "    Example: ticklane-cli mtc take3.wav take3.mid\n"
                          "    Example: ticklane-cli mtc take3.wav --hex --freewheel 2.5\n"
                          "\n"
                          "stamp IN.wav OUT.wav [--block N] [--channels A[,B]]\n"
                          "stamp --in-place IN.wav... [--block N] [--channels A[,B]] [--jobs N]\n"
                          "    Writes the Broadcast WAV TimeReference that the file's LTC implies (the start shown\n"
                          "    by read) into a copy, or with --in-place into each file itself (through a temporary\n"
                          "    file). The audio and every other chunk stay byte for byte as they were; a file\n"
                          "    without a bext chunk gets one in front of its audio. A file without LTC, or whose\n"
                          "    LTC breaks or jumps before its first whole second, is refused with the reason.\n"
                          "    Example: ticklane-cli stamp take3.wav take3-stamped.wav\n"
                          "    Example: ticklane-cli stamp --in-place day2/*.wav\n"
                          "\n"
                          "Input files are WAV or AIFF, 16, 24 or 32-bit integer or 32-bit float, 1 channel or more,\n"
                          "8000 to 384000 Hz, read a block at a time. Output files are written to a temporary file\n"
                          "that replaces OUT only when complete. A progress line appears on standard error for\n"
                          "a single file longer than a minute when it is a terminal.\n"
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

    if (command == "generate")
        return runner.generate (args);
    if (command == "read")
        return runner.read (args);
    if (command == "mtc")
        return runner.mtc (args);
    if (command == "stamp")
        return runner.stamp (args);

    return runner.usageError ("unknown command '" + command + "'");
}
