#pragma once

#include "LtcFileStart.h"
#include "OfflineProcessorRun.h"
#include "ReadAnalysis.h"

#include <optional>

#include <ostream>

//==============================================================================
/** The frames the processor took in one block, oldest first, with their sample offset set to
    the end of the block (where the app shows and sends them).

    Timecode, rate and level are the processor's read-outs straight after each frame.
*/
void forEachDecodedFrame (const OfflineProcessorRun::Block&, const std::function<void (const DecodedFrame&)>&);

//==============================================================================
/** Writes what the read command prints: a line per frame, then the summary. Plain columns,
    or JSON with the same content. Frames are written as they come, so nothing is held back.
*/
class ReadReportWriter
{
public:
    struct FileInfo
    {
        juce::String path;
        juce::String format;
        double sampleRate;
        int blockSize;
        int channels[2]; // 1-based as the user names them, 0 when unused
    };

    /** Where the file says it starts (its Broadcast WAV TimeReference) and where its LTC says. */
    struct Placement
    {
        std::optional<juce::uint64> timeReference;
        LtcFileStart::Result start;

        /** LTC minus TimeReference, in samples; nothing unless both are known. */
        std::optional<juce::int64> offset() const;
    };

    ReadReportWriter (std::ostream&, bool json);

    void begin (const FileInfo&);
    void frame (const DecodedFrame&);
    void end (const ReadAnalysis&, const Placement&);

    /** One line for the whole file: name, first and last timecode, rate, events and how far
        its LTC lies from its TimeReference. Plain columns, or one JSON object.
    */
    static void writeSummaryLine (std::ostream&, bool json, const juce::String& path, double sampleRate,
                                  const ReadAnalysis&, const Placement&);

    /** The heading of the plain summary lines. */
    static juce::String summaryHeading();

private:
    void endText (const ReadAnalysis&, const Placement&);
    void endJson (const ReadAnalysis&, const Placement&);

    std::ostream& out;
    bool json;
    double sampleRate = 0.0;
    bool firstFrameWritten = false;
};
