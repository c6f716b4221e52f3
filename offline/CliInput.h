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

/** Refuses --offset once a run has read a rate without the offset's frames (27 frames on a
    25 fps recording): the rate is known only once enough of the recording has been read, and
    from that frame on the run ends, before anything shows a timecode the offset left out.
*/
class OffsetCheck
{
public:
    OffsetCheck (const SyncOffset&, OfflineProcessorRun::StopCheck whenToStopAnyway);

    /** Each frame's rate as the processor read it; true from the first that refuses the offset. */
    bool refuses (const FrameRate&);

    /** For the run: ends it once refused, or when `whenToStopAnyway` says so. */
    OfflineProcessorRun::StopCheck stopCheck() const;

    bool refused() const noexcept { return error.isNotEmpty(); }
    const juce::String& getError() const noexcept { return error; }

private:
    const SyncOffset offset;
    const OfflineProcessorRun::StopCheck shouldStop;
    juce::String error;
};

/** What a run over a file found: its frames' analysis and where it starts. */
struct FileRead
{
    double sampleRate = 0.0;
    std::unique_ptr<ReadAnalysis> analysis;
    ReadReportWriter::Placement placement;
};

/** --source: "ltc" (the default) reads a recording's LTC; "mtc" a Standard MIDI File's MIDI
    Time Code, as the app follows a MIDI input. Returns the line a usage error prints, or nothing.
*/
juce::String readSource (const CliOptions&, bool& midiTimeCode);

/** The rate at which MIDI Time Code is placed in samples, as the app's device would run. */
constexpr double midiTimeCodeSampleRate = 48000.0;

/** Runs the processor over one file, handing every frame to `onFrame` as well; `onOpen` is
    told the file's format and the sample rate of the run. A MIDI file (--source mtc) is read
    over silence, with its frames handed in as they arrive, for its length and the freewheel
    time after it.
*/
int readFile (const CliOptions&, const juce::String& path, int (&channels)[2], int blockSize, const SyncSettings&,
              bool showProgress, std::ostream& err, CliReporter&, FileRead&,
              const std::function<void (const juce::String& format, double sampleRate)>& onOpen,
              const std::function<void (const DecodedFrame&)>& onFrame);
}
