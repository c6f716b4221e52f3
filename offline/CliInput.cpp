#include "CliInput.h"
#include "BroadcastWave.h"
#include "LtcFileStart.h"

namespace CliInput
{
int open (const CliOptions& a, const juce::String& path, AudioFileInput& input, int (&channels)[2], std::ostream& err,
          CliReporter& report)
{
    juce::String error;

    if (! input.open (juce::File::getCurrentWorkingDirectory().getChildFile (path), error))
        return CliReporter::failure (err, error);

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

int readFile (const CliOptions& a, const juce::String& path, int (&channels)[2], int blockSize, const SyncSettings& sync,
              bool showProgress, std::ostream& err, CliReporter& report, FileRead& read,
              const std::function<void (const AudioFileInput&)>& onOpen,
              const std::function<void (const DecodedFrame&)>& onFrame)
{
    AudioFileInput input;

    if (const auto code = open (a, path, input, channels, err, report); code != CliExitCode::success)
        return code;

    read.sampleRate = input.getSampleRate();
    read.analysis = std::make_unique<ReadAnalysis> (read.sampleRate, blockSize);
    read.placement.timeReference = BroadcastWave::readTimeReference (input.getFile());

    if (onOpen)
        onOpen (input);

    OfflineProcessorRun run (read.sampleRate, blockSize);
    applySync (sync, run.getProcessor());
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
        showProgress ? report.progressFor ("reading " + path, (double) input.getLengthInSamples() / read.sampleRate) : OfflineProcessorRun::ProgressCallback(), report.stopCheck());

    if (showProgress)
        report.clearProgress();

    if (result == OfflineProcessorRun::Result::stopped)
        return CliExitCode::interrupted;

    if (result == OfflineProcessorRun::Result::readError)
        return CliReporter::failure (err, path + ": reading failed part-way");

    read.placement.start = start.getResult (read.analysis->getLastFrame().rate, read.sampleRate);
    return CliExitCode::success;
}
} // namespace CliInput
