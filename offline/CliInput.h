#pragma once

#include "AudioFileInput.h"
#include "CliOptions.h"
#include "CliReporter.h"
#include "ReadAnalysis.h"
#include "ReadReportWriter.h"

#include <functional>
#include <memory>

//==============================================================================
/** What the ticklane-cli commands that take a recording share: opening it with the channels
    asked for, and running the app's reader over it.
*/
namespace CliInput
{
/** Opens one input and settles the channels it feeds to the processor; errors go to `err`. */
int open (const CliOptions&, const juce::String& path, AudioFileInput&, int (&channels)[2], std::ostream& err,
          CliReporter&);

/** Sets the processor up with --freewheel and --offset. */
void applySync (const SyncSettings&, PluginProjectAudioProcessor&);

/** What a run over a file found: its frames' analysis and where it starts. */
struct FileRead
{
    double sampleRate = 0.0;
    std::unique_ptr<ReadAnalysis> analysis;
    ReadReportWriter::Placement placement;
};

/** Runs the processor over one file, handing every frame to `onFrame` as well. */
int readFile (const CliOptions&, const juce::String& path, int (&channels)[2], int blockSize, const SyncSettings&,
              bool showProgress, std::ostream& err, CliReporter&, FileRead&,
              const std::function<void (const AudioFileInput&)>& onOpen,
              const std::function<void (const DecodedFrame&)>& onFrame);
}
