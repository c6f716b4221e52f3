/*
 * Hands on the frames decoded in each block and prints them as a text table or as one JSON
 * document. The report is streamed, so the calls have an order: begin(), then frame() for each
 * frame, then end(). In JSON, begin() opens the document and its frames array, and endJson()
 * closes both. begin() also stores the sample rate that end() needs to give dropouts in seconds.
 */
#include "LtcFileReader.h"

#include <cmath>

void forEachDecodedFrame (const OfflineProcessorRun::Block& block, const std::function<void (const DecodedFrame&)>& onFrame)
{
    // Every frame of a block gets the position of the block's end, so positions are only as fine
    // as the block size: with a start of 1024 and 512 samples, each frame is placed at 1536.
    for (const auto& f : block.frames)
        onFrame ({ block.start + block.numSamples, f.timecode, { f.framesPerSecond, f.dropFrame, f.pulledDown }, f.level });
}

//==============================================================================
namespace
{
juce::String rateColumn (const FrameRate& rate)
{
    if (rate.usesDropFrame())
        return "30df";

    // The drop-frame flag is shown even where the rate is unknown, as "-df".
    return (rate.isKnown() ? rate.toLabel() : juce::String ("-")) + (rate.dropFrame ? "df" : "");
}

juce::String rateSummary (const FrameRate& rate)
{
    if (! rate.isKnown())
        return rate.dropFrame ? "not detected (drop-frame flag set)" : "not detected";

    // Drop-frame rates show the nominal count, as in "30 fps drop-frame"; the others show their
    // label.
    return (rate.usesDropFrame() ? juce::String (rate.framesPerSecond) : rate.toLabel()) + " fps"
           + (rate.dropFrame ? " drop-frame" : " non-drop");
}

// The slow rates as their real count (23.976, 29.97), the others as whole numbers.
juce::String jsonFps (const FrameRate& rate)
{
    // The result is printed without quotes, so this becomes JSON's null and not a string.
    if (! rate.isKnown())
        return "null";

    // A drop-frame rate stays at its nominal count even when pulled down; the dropFrame field
    // printed next to it tells the two apart.
    return rate.pulledDown && ! rate.usesDropFrame() ? rate.toLabel() : juce::String (rate.framesPerSecond);
}

juce::String jsonString (const juce::String& s)
{
    // Lets JUCE add the quotes and escapes, so that a backslash or a quote in a path keeps the
    // document valid.
    return juce::JSON::toString (juce::var (s));
}

juce::String jsonTimecodeAt (const Timecode& t, juce::int64 sample)
{
    return "{\"timecode\":\"" + t.toString() + "\",\"sample\":" + juce::String (sample) + "}";
}

// A frame without any swing would give minus infinity, which JSON has no number for.
juce::String formatLevel (double level, bool json)
{
    if (std::isfinite (level))
        return juce::String (level, 1);

    return json ? "null" : "-inf";
}
}

ReadReportWriter::ReadReportWriter (std::ostream& o, bool asJson)
    : out (o), json (asJson)
{
}

void ReadReportWriter::begin (const FileInfo& info)
{
    // Needed by endText() and endJson() to turn sample distances into seconds.
    sampleRate = info.sampleRate;

    if (json)
    {
        juce::String channels;

        for (auto c : info.channels)
            if (c > 0)
                channels << (channels.isEmpty() ? "" : ",") << c;

        // Leaves the frames array open for frame() to fill.
        out << "{\"file\":" << jsonString (info.path)
            << ",\"format\":" << jsonString (info.format)
            << ",\"sampleRate\":" << juce::String (info.sampleRate, 0)
            << ",\"blockSize\":" << info.blockSize
            << ",\"channels\":[" << channels << "]"
            << ",\"frames\":[";
        return;
    }

    // The column widths must match those in frame().
    out << juce::String::formatted ("%12s  %-11s  %-6s  %6s", "sample", "timecode", "rate", "level") << "\n";
}

void ReadReportWriter::frame (const DecodedFrame& f)
{
    if (json)
    {
        // The separator goes before each object, so no comma is left after the last one, which
        // JSON would not allow.
        out << (firstFrameWritten ? ",\n" : "\n")
            << "{\"sample\":" << f.sample
            << ",\"timecode\":\"" << f.timecode.toString()
            << "\",\"fps\":" << jsonFps (f.rate)
            << ",\"dropFrame\":" << (f.rate.dropFrame ? "true" : "false")
            << ",\"level\":" << formatLevel (f.level, true) << "}";
    }
    else
    {
        // The toRawUTF8() pointers belong to temporary strings that live until the end of this
        // statement, so they must not be stored in variables beforehand.
        out << juce::String::formatted ("%12lld  %-11s  %-6s  %6s", (long long) f.sample,
                                        f.timecode.toString().toRawUTF8(), rateColumn (f.rate).toRawUTF8(),
                                        formatLevel (f.level, false).toRawUTF8())
            << "\n";
    }

    // Also tells endJson() whether the closing bracket needs a line of its own.
    firstFrameWritten = true;
}

void ReadReportWriter::end (const ReadAnalysis& analysis)
{
    if (json)
        endJson (analysis);
    else
        endText (analysis);

    out.flush();
}

void ReadReportWriter::endText (const ReadAnalysis& analysis)
{
    const auto line = [this] (const char* key, const juce::String& value)
    {
        out << juce::String::formatted ("%-8s  ", key) << value << "\n";
    };

    const auto at = [] (const Timecode& t, juce::int64 sample)
    {
        return t.toString() + "  sample " + juce::String (sample);
    };

    out << "\n";

    // Returns before the first and last frame are asked for, as there are none to show.
    if (analysis.getNumFrames() == 0)
    {
        line ("frames", "0");
        line ("result", "no timecode found");
        return;
    }

    const auto& firstFrame = analysis.getFirstFrame();
    const auto& lastFrame = analysis.getLastFrame();
    line ("first", at (firstFrame.timecode, firstFrame.sample));
    line ("last", at (lastFrame.timecode, lastFrame.sample));
    line ("frames", juce::String (analysis.getNumFrames()));
    // The summary gives the last frame's rate; each table row has its own.
    line ("rate", rateSummary (lastFrame.rate));

    for (const auto& e : analysis.getEvents())
    {
        auto text = at (e.timecode, e.sample);

        // Adds what is special to each kind after the common timecode and sample. There is no
        // default, so a compiler can warn when a new kind is missing here; endJson() has the same
        // switch to extend.
        switch (e.kind)
        {
            case ReadEvent::Kind::dropout:
                // A gap from sample 48000 to 72000 at 48000 Hz prints as 0.500 s.
                text << "  no frame for " << juce::String ((double) (e.resumeSample - e.sample) / sampleRate, 3)
                     << " s, resumes at " << at (e.resumeTimecode, e.resumeSample);
                break;
            case ReadEvent::Kind::jump:
                text << "  expected " << e.expected.toString();
                break;
            case ReadEvent::Kind::reverse:
                text << (e.backwards ? "  now running backwards" : "  now running forwards");
                break;
            case ReadEvent::Kind::repeat:
                break;
        }

        line (ReadEvent::kindName (e.kind), text);
    }

    line ("events", juce::String ((int) analysis.getEvents().size()));
}

void ReadReportWriter::endJson (const ReadAnalysis& analysis)
{
    const bool any = analysis.getNumFrames() > 0;
    // Fetched even when there are no frames, so both getters must return a valid reference then;
    // the values are used only where any is true.
    const auto& firstFrame = analysis.getFirstFrame();
    const auto& lastFrame = analysis.getLastFrame();

    // Closes the frames array and opens the summary, in which first, last and fps are null when
    // nothing was decoded.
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

    // Closes the events array, then the summary, then the document that begin() opened.
    out << (firstEvent ? "]" : "\n]") << "}}\n";
}
