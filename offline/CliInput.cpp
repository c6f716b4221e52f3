/*
 * Runs the app's processor over one recording or MIDI file, block by block, and collects what the
 * reader finds. readFile is the main path: it picks the source, opens it, prepares the analysis,
 * calls onOpen, runs, and last turns the collected frames into a start position. open and
 * applySync can also be used without it, by a command with a run of its own. An OffsetCheck looks
 * at the rate of the decoded frames and ends the run at the first that the offset does not fit.
 */
#include "CliInput.h"
#include "BroadcastWave.h"
#include "LtcFileStart.h"
#include "MtcFileFeed.h"

#include <cmath>

namespace CliInput
{
int open (const CliOptions& a, const juce::String& path, AudioFileInput& input, int (&channels)[2], std::ostream& err,
          CliReporter& report)
{
    juce::String error;

    if (! input.open (juce::File::getCurrentWorkingDirectory().getChildFile (path), error))
        return CliReporter::failure (err, error);

    // Channels are 0-based here, and -1 (no channel) passes untouched. With the defaults 0 and 1
    // on a mono file, 1 >= 1 holds and the second becomes -1; with --channels 3 on a stereo file,
    // 2 >= 2 ends in a usage error instead.
    for (auto& c : channels)
    {
        if (c >= input.getNumChannels())
        {
            if (a.hasValue ("--channels"))
                return report.usageError (err, path + " has " + juce::String (input.getNumChannels()) + " channel(s); --channels asks for channel " + juce::String (c + 1));

            c = -1; // a mono file feeds input 0 alone, as a mono device would
        }
    }

    return CliExitCode::success;
}

void applySync (const SyncSettings& sync, PluginProjectAudioProcessor& processor)
{
    processor.setFreewheelSeconds (sync.freewheelSeconds);
    processor.setOffset (sync.offset);

    // A file holds each message at its own sample: a MIDI interface's delay has no place in it,
    // and the user bits message goes in only when asked for.
    processor.setMidiLatencyMs (0.0);
    processor.setSendUserBits (false);
}

OffsetCheck::OffsetCheck (const SyncOffset& o, OfflineProcessorRun::StopCheck stop)
    : offset (o), shouldStop (std::move (stop))
{
}

// The first error sticks: later frames are no longer compared, even if their rate would fit again.
// An offset of 27 frames passes at 30 fps and is refused from the first frame read as 25 fps.
bool OffsetCheck::refuses (const FrameRate& rate)
{
    if (error.isEmpty())
        error = CliOptions::offsetRateError (offset, rate);

    return refused();
}

OfflineProcessorRun::StopCheck OffsetCheck::stopCheck() const
{
    // The callable keeps a pointer to this object, so the OffsetCheck has to outlive the run that
    // uses it.
    return [this] { return refused() || (shouldStop != nullptr && shouldStop()); };
}

juce::String readSource (const CliOptions& a, bool& midiTimeCode)
{
    const auto source = a.value ("--source", "ltc");
    midiTimeCode = source == "mtc";

    if (! midiTimeCode && source != "ltc")
        return "--source takes ltc or mtc, not '" + source + "'";

    if (midiTimeCode && a.hasValue ("--channels"))
        return "--channels picks audio channels; a MIDI file (--source mtc) has none";

    return {};
}

int readFile (const CliOptions& a, const juce::String& path, int (&channels)[2], int blockSize, const SyncSettings& sync,
              bool showProgress, std::ostream& err, CliReporter& report, FileRead& read,
              const std::function<void (const juce::String& format, double sampleRate)>& onOpen,
              const std::function<void (const DecodedFrame&)>& onFrame)
{
    bool midiTimeCode = false;
    readSource (a, midiTimeCode); // the command has refused a bad --source already

    AudioFileInput input;
    MidiFileTimeCode midi;
    // Stays null for a recording, and the code below tells the two sources apart by that.
    std::unique_ptr<MtcFileFeed> feed;
    juce::String format;
    juce::int64 length = 0;

    if (midiTimeCode)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

        if (auto error = midi.readFile (file); error.isNotEmpty())
            return CliReporter::failure (err, error);

        read.sampleRate = midiTimeCodeSampleRate;
        feed = std::make_unique<MtcFileFeed> (midi, read.sampleRate);

        if (! feed->placesAnyFrame())
            return CliReporter::failure (err, file.getFullPathName() + ": " + MidiFileTimeCode::noTimecodeError());

        format = "Standard MIDI File, MIDI Time Code placed at " + juce::String (read.sampleRate, 0) + " Hz";
        // The run goes on past the last message for the freewheel time, rounded up to a whole
        // sample: 2.5 seconds at 48000 Hz add 120000 samples.
        length = feed->getLengthInSamples() + (juce::int64) std::ceil (sync.freewheelSeconds * read.sampleRate);
    }
    else
    {
        if (const auto code = open (a, path, input, channels, err, report); code != CliExitCode::success)
            return code;

        read.sampleRate = input.getSampleRate();
        read.placement.timeReference = BroadcastWave::readTimeReference (input.getFile());
        format = input.describeFormat();
        length = input.getLengthInSamples();
    }

    read.analysis = std::make_unique<ReadAnalysis> (read.sampleRate, blockSize,
                                                    feed != nullptr ? ReadAnalysis::Spacing::byPlacement : ReadAnalysis::Spacing::byBlock);

    if (onOpen)
        onOpen (format, read.sampleRate);

    OfflineProcessorRun run (read.sampleRate, blockSize);
    applySync (sync, run.getProcessor());
    LtcFileStart start;

    OffsetCheck offsetCheck (sync.offset, report.stopCheck());

    const auto onBlock = [&] (const OfflineProcessorRun::Block& block) {
        forEachDecodedFrame (block, [&] (const DecodedFrame& frame) {
            // Checked before anything takes the frame, so neither the analysis nor onFrame sees
            // the refused frame or the rest of its block; the run itself ends through stopCheck.
            if (offsetCheck.refuses (frame.rate))
                return;

            read.analysis->addFrame (frame);
            start.addFrame (frame);

            if (onFrame)
                onFrame (frame);
        });
    };

    const auto progress = showProgress ? report.progressFor ("reading " + path, (double) length / read.sampleRate) : OfflineProcessorRun::ProgressCallback();
    auto result = OfflineProcessorRun::Result::finished;

    if (feed != nullptr)
    {
        auto& processor = run.getProcessor();
        processor.setTimecodeSource (TimecodeSource::mtcInput);
        run.setBeforeEachBlock ([&] (juce::int64 blockStart, int numSamples) { feed->feed (processor, blockStart, numSamples); });
        result = run.runSilence (length, onBlock, progress, offsetCheck.stopCheck());
    }
    else
    {
        result = run.runFile (input, channels, onBlock, progress, offsetCheck.stopCheck());
    }

    if (showProgress)
        report.clearProgress();

    // A refusal ends the run through the same stop check as an interruption, so it is tested
    // first; otherwise a bad offset would come back as interrupted, without its message.
    if (offsetCheck.refused())
        return CliReporter::failure (err, offsetCheck.getError());

    if (result == OfflineProcessorRun::Result::stopped)
        return CliExitCode::interrupted;

    if (result == OfflineProcessorRun::Result::readError)
        return CliReporter::failure (err, path + ": reading failed part-way");

    // Possible only after the run, as the rate may still be unknown in the first frames.
    read.placement.start = start.getResult (read.analysis->getLastFrame().rate, read.sampleRate);
    return CliExitCode::success;
}
} // namespace CliInput
