#pragma once

#include "OfflineProcessorRun.h"
#include "ReadAnalysis.h"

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
        int channels[2];    // 1-based as the user names them, 0 when unused
    };

    ReadReportWriter (std::ostream&, bool json);

    void begin (const FileInfo&);
    void frame (const DecodedFrame&);
    void end (const ReadAnalysis&);

private:
    void endText (const ReadAnalysis&);
    void endJson (const ReadAnalysis&);

    std::ostream& out;
    bool json;
    double sampleRate = 0.0;
    bool firstFrameWritten = false;
};
