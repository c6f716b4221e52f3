/*
 * Turns the decoded frames of a run into a report, either a text table or one JSON object, and
 * writes it to a stream as the frames come in. forEachDecodedFrame() converts a processed block
 * into the frames that frame() prints. The calls must come in the order begin(), frame() for each
 * frame, end(): begin() stores the sample rate that end() divides by, and in JSON it opens an
 * object and an array that end() closes. writeSummaryLine() stands apart from that sequence and
 * puts a whole analysis on one line, using just its arguments.
 */
#include "ReadReportWriter.h"

#include <cmath>

void forEachDecodedFrame (const OfflineProcessorRun::Block& block, const std::function<void (const DecodedFrame&)>& onFrame)
{
    // Frames taken in the same block share one sample, the block's end: with start 4096 and 4096
    // samples each gets 8192. Their endSample is what tells them apart.
    for (const auto& f : block.frames)
        onFrame ({ block.start + block.numSamples, f.timecode, { f.framesPerSecond, f.dropFrame, f.pulledDown }, f.level, LtcUserBits::get (f.ltc), LtcUserBits::getDate (f.ltc, f.framesPerSecond), f.endSample, f.reverse });
}

//==============================================================================
namespace
{
// Columns are padded with the string's own functions: printf's %s in the wide format that
// juce::String::formatted uses reads a narrow string on some C libraries and a wide one on others.
juce::String leftColumn (const juce::String& text, int width) { return text.paddedRight (' ', width); }
// Pads on the left so that numbers line up at their last digit. Text longer than the width is not
// cut, it pushes the rest of the row to the right.
juce::String rightColumn (const juce::String& text, int width) { return text.paddedLeft (' ', width); }

juce::String rateColumn (const FrameRate& rate)
{
    if (rate.usesDropFrame())
        return "30df";

    // A drop-frame flag is shown even where the rate does not number its frames that way, so the
    // reader sees what the signal carried.
    return (rate.isKnown() ? rate.toLabel() : juce::String ("-")) + (rate.dropFrame ? "df" : "");
}

juce::String rateSummary (const FrameRate& rate)
{
    if (! rate.isKnown())
        return rate.dropFrame ? "not detected (drop-frame flag set)" : "not detected";

    // Drop-frame rates show the whole count, since toLabel() can give the pulled-down value for
    // the same rate.
    return (rate.usesDropFrame() ? juce::String (rate.framesPerSecond) : rate.toLabel()) + " fps"
        + (rate.dropFrame ? " drop-frame" : " non-drop");
}

// The slow rates as their real count (23.976, 29.97), the others as whole numbers.
juce::String jsonFps (const FrameRate& rate)
{
    if (! rate.isKnown())
        return "null";

    // A pulled-down 30 gives 29.97 without drop-frame numbering but 30 with it, so a reader of the
    // JSON has to take this value together with dropFrame.
    return rate.pulledDown && ! rate.usesDropFrame() ? rate.toLabel() : juce::String (rate.framesPerSecond);
}

// The result already includes its quotes, so callers add none. Quotes and backslashes in the text,
// as in a Windows path, come out escaped.
juce::String jsonString (const juce::String& s)
{
    return juce::JSON::toString (juce::var (s));
}

juce::String jsonTimecodeAt (const Timecode& t, juce::int64 sample)
{
    return "{\"timecode\":\"" + t.toString() + "\",\"sample\":" + juce::String (sample) + "}";
}

juce::String timecodeWithHundredths (juce::int64 samples, const FrameRate& rate, double sampleRate)
{
    int hundredths = 0;
    const auto t = LtcFileStart::timecodeAt (samples, rate, sampleRate, &hundredths);
    // Two digits with a leading zero, so that 5 hundredths read .05 and not .5.
    return t.toString() + juce::String::formatted (".%02d", hundredths);
}

juce::String signedNumber (juce::int64 n)
{
    // A negative number brings its own minus, and zero stays without a sign.
    return (n > 0 ? "+" : "") + juce::String (n);
}

// A frame without any swing would give minus infinity, which JSON has no number for.
juce::String formatLevel (double level, bool json)
{
    if (std::isfinite (level))
        return juce::String (level, 1);

    return json ? "null" : "-inf";
}
}

// The stream is held by reference and has to outlive the writer.
ReadReportWriter::ReadReportWriter (std::ostream& o, bool asJson)
    : out (o), json (asJson)
{
}

void ReadReportWriter::begin (const FileInfo& info)
{
    // Kept for end(), which needs it to turn sample counts into seconds and timecodes.
    sampleRate = info.sampleRate;

    if (json)
    {
        juce::String channels;

        // Inputs without a positive channel number are left out, so the array can be shorter than
        // the list: 2 and 0 give [2].
        for (auto c : info.channels)
            if (c > 0)
                channels << (channels.isEmpty() ? "" : ",") << c;

        // The object and its frames array stay open here. Until endJson() has run, the output is
        // not valid JSON.
        out << "{\"file\":" << jsonString (info.path)
            << ",\"format\":" << jsonString (info.format)
            << ",\"sampleRate\":" << juce::String (info.sampleRate, 0)
            << ",\"blockSize\":" << info.blockSize
            << ",\"channels\":[" << channels << "]"
            << ",\"frames\":[";
        return;
    }

    // These widths have to match the ones in frame(), or the headings no longer stand over their
    // columns.
    out << rightColumn ("sample", 12) << "  " << leftColumn ("timecode", 11) << "  " << leftColumn ("rate", 6) << "  "
        << rightColumn ("level", 6) << "  " << leftColumn ("userbits", 8) << "  date\n";
}

void ReadReportWriter::frame (const DecodedFrame& f)
{
    if (json)
    {
        // The comma goes in front of a frame because nobody knows yet whether another will follow.
        // A comma after each frame would leave one before the closing bracket, which JSON forbids.
        out << (firstFrameWritten ? ",\n" : "\n")
            << "{\"sample\":" << f.sample
            << ",\"timecode\":\"" << f.timecode.toString()
            << "\",\"fps\":" << jsonFps (f.rate)
            << ",\"dropFrame\":" << (f.rate.dropFrame ? "true" : "false")
            << ",\"level\":" << formatLevel (f.level, true)
            << ",\"userBits\":\"" << LtcUserBits::toHex (f.userBits) << "\"";

        // Both keys are written as null when there is no date, so every frame object has the same
        // keys.
        if (f.date.has_value())
            out << ",\"date\":\"" << f.date->dateString() << "\",\"timezone\":\"" << f.date->timezone << "\"";
        else
            out << ",\"date\":null,\"timezone\":null";

        out << "}";
    }
    else
    {
        out << rightColumn (juce::String (f.sample), 12) << "  " << leftColumn (f.timecode.toString(), 11) << "  "
            << leftColumn (rateColumn (f.rate), 6) << "  " << rightColumn (formatLevel (f.level, false), 6) << "  "
            << LtcUserBits::toHex (f.userBits);

        if (f.date.has_value())
            out << "  " << f.date->dateString() << " " << f.date->timezone;

        out << "\n";
    }

    // endJson() reads this too, to choose how the array closes.
    firstFrameWritten = true;
}

// How far the start found from the timecode lies after the file's TimeReference, in samples;
// negative when it lies before. There is no value unless both are known, which keeps a missing one
// from passing for an offset of zero.
std::optional<juce::int64> ReadReportWriter::Placement::offset() const
{
    if (! timeReference.has_value() || ! start.found())
        return std::nullopt;

    // The cast keeps the subtraction signed. A start of 172800480 against a reference of 172800000
    // gives 480, and the other way round -480.
    return start.samplesSinceMidnight - (juce::int64) *timeReference;
}

void ReadReportWriter::end (const ReadAnalysis& analysis, const Placement& placement)
{
    if (json)
        endJson (analysis, placement);
    else
        endText (analysis, placement);

    // Pushes the finished report out at once, even if the stream stays open afterwards.
    out.flush();
}

void ReadReportWriter::endText (const ReadAnalysis& analysis, const Placement& placement)
{
    const auto line = [this] (const char* key, const juce::String& value) {
        out << leftColumn (key, 8) << "  " << value << "\n";
    };

    const auto at = [] (const Timecode& t, juce::int64 sample) {
        return t.toString() + "  sample " + juce::String (sample);
    };

    out << "\n";
    // The last frame's rate is used because detection may not have settled on one when the first
    // frames came.
    const auto rate = analysis.getLastFrame().rate;

    // A lambda because both ways out of this method, with and without frames, finish with these
    // lines.
    const auto placementLines = [&] {
        if (placement.timeReference.has_value())
            line ("bext", juce::String ((juce::int64) *placement.timeReference) + " samples" + (rate.isKnown() ? "  " + timecodeWithHundredths ((juce::int64) *placement.timeReference, rate, sampleRate) : juce::String()));
        else
            line ("bext", "none");

        if (placement.start.found())
            line ("start", juce::String (placement.start.samplesSinceMidnight) + " samples  " + timecodeWithHundredths (placement.start.samplesSinceMidnight, rate, sampleRate));
        else
            line ("start", "- (" + LtcFileStart::describe (placement.start.status) + ")");

        // Tests whether there is an offset, not whether it differs from zero, so a perfect match
        // still prints 0 samples.
        if (const auto offset = placement.offset())
            line ("offset", signedNumber (*offset) + " samples  " + juce::String ((double) *offset / sampleRate, 3) + " s");
    };

    // Without frames the first and last frame are just default values and must not be printed. The
    // placement lines still follow, as the TimeReference does not depend on any timecode being
    // decoded.
    if (analysis.getNumFrames() == 0)
    {
        line ("frames", "0");
        line ("result", "no timecode found");
        placementLines();
        return;
    }

    const auto& firstFrame = analysis.getFirstFrame();
    const auto& lastFrame = analysis.getLastFrame();
    line ("first", at (firstFrame.timecode, firstFrame.sample));
    line ("last", at (lastFrame.timecode, lastFrame.sample));
    line ("frames", juce::String (analysis.getNumFrames()));
    line ("rate", rateSummary (lastFrame.rate));

    for (const auto& e : analysis.getEvents())
    {
        auto text = at (e.timecode, e.sample);

        switch (e.kind)
        {
            case ReadEvent::Kind::dropout:
                // Both samples are block ends, so the duration is no finer than the blocks. From
                // 48000 to 60000 at 48 kHz it reads 0.250 s.
                text << "  no frame for " << juce::String ((double) (e.resumeSample - e.sample) / sampleRate, 3)
                     << " s, resumes at " << at (e.resumeTimecode, e.resumeSample);
                break;
            case ReadEvent::Kind::jump:
                text << "  expected " << e.expected.toString();
                break;
            case ReadEvent::Kind::reverse:
                text << (e.backwards ? "  now running backwards" : "  now running forwards");
                break;
            // The timecode already printed is the repeated one, so there is nothing to add.
            case ReadEvent::Kind::repeat:
                break;
        }

        line (ReadEvent::kindName (e.kind), text);
    }

    line ("events", juce::String ((int) analysis.getEvents().size()));
    placementLines();
}

namespace
{
// Returns members rather than an object: the text starts with a comma and has to follow another
// member inside an open object. endJson() and writeSummaryLine() share it, so both name these keys
// alike. startProblem appears only when start is null.
juce::String jsonPlacement (const ReadReportWriter::Placement& placement, const FrameRate& rate, double sampleRate)
{
    const auto at = [&] (juce::int64 samples) {
        // The sample count holds without a rate, but the timecode needs one and is null until
        // then.
        return "{\"samples\":" + juce::String (samples) + ",\"timecode\":"
            + (rate.isKnown() ? "\"" + timecodeWithHundredths (samples, rate, sampleRate) + "\"" : juce::String ("null")) + "}";
    };

    const auto offset = placement.offset();
    return ",\"bext\":" + (placement.timeReference.has_value() ? at ((juce::int64) *placement.timeReference) : juce::String ("null"))
        + ",\"start\":" + (placement.start.found() ? at (placement.start.samplesSinceMidnight) : juce::String ("null"))
        + (placement.start.found() ? juce::String() : ",\"startProblem\":" + jsonString (LtcFileStart::describe (placement.start.status)))
        + ",\"bwfOffset\":" + (offset.has_value() ? juce::String (*offset) : juce::String ("null"));
}

juce::String jsonRate (const ReadAnalysis& analysis)
{
    const bool any = analysis.getNumFrames() > 0;
    const auto& rate = analysis.getLastFrame().rate;
    return "{\"fps\":" + (rate.isKnown() && any ? juce::String (rate.framesPerSecond) : juce::String ("null"))
        + ",\"dropFrame\":" + (any && rate.dropFrame ? "true" : "false") + "}";
}
}

// Column widths have to match the text branch of writeSummaryLine(). The path comes last because
// its length is open, and the line has no newline of its own.
juce::String ReadReportWriter::summaryHeading()
{
    return leftColumn ("first", 11) + "  " + leftColumn ("last", 11) + "  " + leftColumn ("rate", 9) + "  "
        + rightColumn ("events", 6) + "  " + leftColumn ("bwf-offset", 16) + "  file";
}

void ReadReportWriter::writeSummaryLine (std::ostream& out, bool json, const juce::String& path, double sampleRate,
                                         const ReadAnalysis& analysis, const Placement& placement)
{
    const bool any = analysis.getNumFrames() > 0;
    const auto& rate = analysis.getLastFrame().rate;
    const auto numEvents = (int) analysis.getEvents().size();

    if (json)
    {
        // Each call writes a complete object on its own line, so the output for several files can
        // be read line by line.
        out << "{\"file\":" << jsonString (path)
            << ",\"first\":" << (any ? jsonTimecodeAt (analysis.getFirstFrame().timecode, analysis.getFirstFrame().sample) : juce::String ("null"))
            << ",\"last\":" << (any ? jsonTimecodeAt (analysis.getLastFrame().timecode, analysis.getLastFrame().sample) : juce::String ("null"))
            << ",\"framesDecoded\":" << analysis.getNumFrames()
            << ",\"rate\":" << jsonRate (analysis)
            << ",\"events\":" << numEvents
            << jsonPlacement (placement, rate, sampleRate) << "}\n";
        return;
    }

    const auto offset = placement.offset();
    const auto offsetText = offset.has_value() ? signedNumber (*offset) + " samples" : juce::String ("-");
    // A dash means that no frame was decoded, "unknown" that frames came but their rate was never
    // detected.
    const auto rateText = ! any ? juce::String ("-") : rate.isKnown() ? rate.toString() + " fps"
                                                                      : juce::String ("unknown");

    out << leftColumn (any ? analysis.getFirstFrame().timecode.toString() : juce::String ("-"), 11) << "  "
        << leftColumn (any ? analysis.getLastFrame().timecode.toString() : juce::String ("-"), 11) << "  "
        << leftColumn (rateText, 9) << "  " << rightColumn (juce::String (numEvents), 6) << "  "
        << leftColumn (offsetText, 16) << "  " << path << "\n";
}

void ReadReportWriter::endJson (const ReadAnalysis& analysis, const Placement& placement)
{
    const bool any = analysis.getNumFrames() > 0;
    const auto& firstFrame = analysis.getFirstFrame();
    const auto& lastFrame = analysis.getLastFrame();

    // Closes the array begin() opened: without frames it becomes [], otherwise the bracket gets
    // its own line.
    out << (firstFrameWritten ? "\n]" : "]")
        << ",\"summary\":{\"first\":" << (any ? jsonTimecodeAt (firstFrame.timecode, firstFrame.sample) : juce::String ("null"))
        << ",\"last\":" << (any ? jsonTimecodeAt (lastFrame.timecode, lastFrame.sample) : juce::String ("null"))
        << ",\"framesDecoded\":" << analysis.getNumFrames()
        << ",\"rate\":{\"fps\":" << (any ? jsonFps (lastFrame.rate) : juce::String ("null"))
        << ",\"dropFrame\":" << (any && lastFrame.rate.dropFrame ? "true" : "false") << "}"
        << ",\"events\":[";

    bool firstEvent = true;

    for (const auto& e : analysis.getEvents())
    {
        out << (firstEvent ? "\n" : ",\n")
            << "{\"type\":\"" << ReadEvent::kindName (e.kind) << "\",\"timecode\":\"" << e.timecode.toString()
            << "\",\"sample\":" << e.sample;

        // Each kind adds its own keys after the three common ones, so a reader has to look at type
        // first.
        switch (e.kind)
        {
            case ReadEvent::Kind::dropout:
                out << ",\"seconds\":" << juce::String ((double) (e.resumeSample - e.sample) / sampleRate, 3)
                    << ",\"resume\":" << jsonTimecodeAt (e.resumeTimecode, e.resumeSample);
                break;
            case ReadEvent::Kind::jump:
                out << ",\"expected\":\"" << e.expected.toString() << "\"";
                break;
            case ReadEvent::Kind::reverse:
                out << ",\"direction\":\"" << (e.backwards ? "backward" : "forward") << "\"";
                break;
            case ReadEvent::Kind::repeat:
                break;
        }

        out << "}";
        firstEvent = false;
    }

    // The placement members land inside summary, after its events. The first brace closes summary,
    // the second the object opened by begin().
    out << (firstEvent ? "]" : "\n]") << jsonPlacement (placement, lastFrame.rate, sampleRate) << "}}\n";
}
