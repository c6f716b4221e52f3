#include "MidiFileFixtures.h"
#include "OfflineFixtures.h"
#include "engine/mtc/MtcSender.h"
#include "offline/CliCommands.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace OfflineFixtures;
using namespace MidiFileFixtures;

namespace
{
struct CliRun
{
    int code = -1;
    std::string out, err;
};

CliRun runCli (const juce::StringArray& args)
{
    std::ostringstream out, err;
    CliContext context { out, err };
    CliRun run;
    run.code = runTicklaneCli (args, context);
    run.out = out.str();
    run.err = err.str();
    return run;
}

/** What `read --json` printed for one file: its frames' timecodes and its events. */
struct ReadReport
{
    juce::StringArray frames;
    juce::StringArray events; // "kind timecode", a dropout with where it resumes
};

ReadReport readJson (const juce::StringArray& args)
{
    const auto run = runCli (args);
    EXPECT_EQ (run.code, 0) << run.err;
    const auto report = juce::JSON::parse (juce::String (run.out));
    ReadReport result;

    if (auto* frames = report["frames"].getArray())
        for (const auto& f : *frames)
            result.frames.add (f["timecode"].toString());

    if (auto* events = report["summary"]["events"].getArray())
        for (const auto& e : *events)
            result.events.add (e["type"].toString() + " " + e["timecode"].toString()
                               + (e.hasProperty ("resume") ? " to " + e["resume"]["timecode"].toString() : juce::String()));

    return result;
}

/** A format 0 file, one tick a sample at 48 kHz (24000 ticks a quarter note at the 120 bpm a
    file without a tempo event has): quarter-frame cycles at 25 fps from `start`, a frame every
    1920 samples, leaving out the cycles from `firstLeftOut` up to `endLeftOut`.
*/
Bytes quarterFrameFile (const Timecode& start, int numCycles, int firstLeftOut, int endLeftOut)
{
    const FrameRate rate { 25, false, false };
    std::vector<std::pair<juce::uint32, Bytes>> events;
    juce::uint32 lastTick = 0;

    for (int cycle = 0; cycle < numCycles; ++cycle)
    {
        if (cycle >= firstLeftOut && cycle < endLeftOut)
            continue;

        const auto label = TimecodeArithmetic::offset (start, 2 * cycle, rate);

        for (int piece = 0; piece < 8; ++piece)
        {
            const auto tick = (juce::uint32) (1000 + cycle * 2 * 1920 + piece * 480);
            events.push_back ({ tick - lastTick, { 0xf7, 0x02, 0xf1, MtcSender::makeQuarterFrameData (piece, label, rate.getMtcRateCode()) } });
            lastTick = tick;
        }
    }

    return midiFile (0, 24000, { track (events) });
}

juce::File writeBytes (const juce::File& file, const Bytes& bytes)
{
    EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    return file;
}
} // namespace

//==============================================================================
TEST (CliReadMtc, TheToolsOwnExportReadsAsTheRecordingItCameFrom)
{
    struct Case
    {
        const char* rate;
        const char* start;
        bool reverse;
        bool fullFrames;
        const char* events; // what both reads report, after the comparison below
    } cases[] = {
        { "25", "01:00:00:00", false, false, "" },
        { "30df", "00:00:58:00", false, false, "" },
        { "30df", "00:00:58:00", false, true, "" },
        { "24", "10:00:00:00", true, false, "reverse at the start" },
    };

    TempFolder temp;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " from " + c.start + (c.reverse ? " backwards" : "") + (c.fullFrames ? " full frames" : ""));
        const auto wav = temp.folder.getChildFile ("take.wav").getFullPathName();
        const auto mid = temp.folder.getChildFile ("take.mid").getFullPathName();

        juce::StringArray generate { "generate", wav, "--rate", c.rate, "--start", c.start, "--duration", "00:00:03:00" };
        juce::StringArray exportMtc { "mtc", wav, mid };

        if (c.reverse)
            generate.add ("--reverse");

        if (c.fullFrames)
            exportMtc.add ("--full-frame");

        ASSERT_EQ (runCli (generate).code, 0);
        ASSERT_EQ (runCli (exportMtc).code, 0);

        const auto ltc = readJson ({ "read", wav, "--json" });
        const auto mtc = readJson ({ "read", mid, "--json", "--source", "mtc" });
        ASSERT_GT (ltc.frames.size(), 60);
        ASSERT_GT (mtc.frames.size(), 60);

        // The export starts where the app locked on the recording, at its third frame, and then
        // the first quarter-frame cycle names its frames only at its last piece: the MIDI Time
        // Code's first frame is a few frames into the LTC's. At the end the LTC's last frame has
        // no edge to close it, while the MIDI Time Code stops with its last whole cycle, or
        // counts on with the app's clock to the end of the run: a frame or two either way.
        const auto first = ltc.frames.indexOf (mtc.frames[0]);
        ASSERT_GE (first, 1);
        ASSERT_LE (first, 4);
        const auto common = juce::jmin (ltc.frames.size() - first, mtc.frames.size());
        EXPECT_LE (std::abs (ltc.frames.size() - first - mtc.frames.size()), 2);

        for (int i = 0; i < common; ++i)
            ASSERT_EQ (mtc.frames[i], ltc.frames[first + i]) << "frame " << i;

        // Neither read knows the direction before its second frame, so a recording that runs
        // backwards from the start shows a reverse there, wherever each read begins.
        const auto comparable = [] (const ReadReport& r) {
            auto events = r.events;
            events.removeString ("reverse " + r.frames[1]);

            if (events.size() < r.events.size())
                events.insert (0, "reverse at the start");

            return events.joinIntoString (", ");
        };

        EXPECT_EQ (comparable (ltc), juce::String (c.events));
        EXPECT_EQ (comparable (mtc), juce::String (c.events));
    }
}

TEST (CliReadMtc, AGapInTheMidiTimeCodeIsADropoutFromTheLastFrameBeforeItToTheFirstAfter)
{
    const Timecode start { 1, 0, 0, 0 };
    const struct
    {
        int firstLeftOut, endLeftOut;
        const char* events;
    } cases[] = {
        { 0, 0, "" },
        { 10, 15, "dropout 01:00:00:19 to 01:00:01:05" }, // frames 20 to 29 missing
        { 20, 21, "dropout 01:00:01:14 to 01:00:01:17" }, // one cycle: frames 40 and 41
    };

    TempFolder temp;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.events);
        const auto mid = writeBytes (temp.folder.getChildFile ("gap.mid"), quarterFrameFile (start, 40, c.firstLeftOut, c.endLeftOut));
        const auto report = readJson ({ "read", mid.getFullPathName(), "--json", "--source", "mtc" });

        EXPECT_EQ (report.events.joinIntoString (", "), juce::String (c.events));
        EXPECT_EQ (report.frames[0], juce::String ("01:00:00:00"));
        EXPECT_EQ (report.frames[report.frames.size() - 1], juce::String ("01:00:03:04"));
        EXPECT_EQ (report.frames.size(), 80 - 2 * (c.endLeftOut - c.firstLeftOut));
    }
}

TEST (CliReadMtc, SummaryOffsetAndJobsApplyToMidiFilesAsToRecordings)
{
    TempFolder temp;
    const auto a = writeBytes (temp.folder.getChildFile ("a.mid"), quarterFrameFile ({ 1, 0, 0, 0 }, 40, 0, 0));
    const auto b = writeBytes (temp.folder.getChildFile ("b.mid"), quarterFrameFile ({ 2, 0, 0, 0 }, 40, 10, 15));

    const auto run = runCli ({ "read", a.getFullPathName(), b.getFullPathName(), "--source", "mtc", "--summary", "--json",
                               "--jobs", "2", "--offset", "-00:00:10:00" });
    ASSERT_EQ (run.code, 0) << run.err;

    juce::StringArray lines;
    lines.addLines (juce::String (run.out).trim());
    ASSERT_EQ (lines.size(), 2);

    const struct
    {
        const juce::File& file;
        const char *first, *last;
        int events;
    } expected[] = { { a, "00:59:50:00", "00:59:53:04", 0 }, { b, "01:59:50:00", "01:59:53:04", 1 } };

    for (int i = 0; i < 2; ++i)
    {
        const auto line = juce::JSON::parse (lines[i]);
        EXPECT_EQ (line["file"].toString(), expected[i].file.getFullPathName());
        EXPECT_EQ (line["first"]["timecode"].toString(), juce::String (expected[i].first));
        EXPECT_EQ (line["last"]["timecode"].toString(), juce::String (expected[i].last));
        EXPECT_EQ ((int) line["events"], expected[i].events);
        EXPECT_EQ ((int) line["rate"]["fps"], 25);
    }
}

TEST (CliReadMtc, RefusesWhatIsNoMidiTimeCodeAndOptionsThatMeanNothingForIt)
{
    TempFolder temp;
    const auto wav = temp.folder.getChildFile ("take.wav").getFullPathName();
    ASSERT_EQ (runCli ({ "generate", wav, "--rate", "25", "--start", "01:00:00:00", "--duration", "00:00:01:00" }).code, 0);

    // Note on and off, and a tempo: a MIDI file, but no timecode in it.
    const auto notes = writeBytes (temp.folder.getChildFile ("notes.mid"),
                                   midiFile (0, 480, { track ({ { 0, { 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20 } }, { 0, { 0x90, 60, 100 } }, { 480, { 0x80, 60, 0 } } }) }));
    const auto good = writeBytes (temp.folder.getChildFile ("good.mid"), quarterFrameFile ({ 1, 0, 0, 0 }, 10, 0, 0));

    const struct
    {
        juce::StringArray args;
        int code;
        const char* says;
    } cases[] = {
        { { "read", wav, "--source", "mtc" }, 1, "not a Standard MIDI File" },
        { { "read", notes.getFullPathName(), "--source", "mtc" }, 1, "no MIDI Time Code in it" },
        { { "read", good.getFullPathName(), "--source", "mtc", "--channels", "1" }, 2, "--channels" },
        { { "read", good.getFullPathName(), "--source", "smpte" }, 2, "--source takes ltc or mtc, not 'smpte'" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto run = runCli (c.args);
        const auto firstLine = juce::String (run.err).upToFirstOccurrenceOf ("\n", false, false);

        EXPECT_EQ (run.code, c.code);
        EXPECT_TRUE (firstLine.startsWith ("ticklane-cli: ")) << firstLine;
        EXPECT_TRUE (firstLine.contains (c.says)) << firstLine;
        EXPECT_EQ (run.out, "");
    }

    // The same file read as it should be is fine.
    EXPECT_EQ (runCli ({ "read", good.getFullPathName(), "--source", "mtc", "--summary" }).code, 0);
}

TEST (CliReadMtc, RefusesAFileOfAbsurdTimingBeforeRunningOverIt)
{
    TempFolder temp;
    const auto cases = filesOfAbsurdTiming();
    EXPECT_EQ (cases.front().file.size(), 48u);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto mid = writeBytes (temp.folder.getChildFile ("absurd.mid"), c.file).getFullPathName();
        const auto wav = temp.folder.getChildFile ("absurd.wav");

        // Both would run for weeks over such a file, or write petabytes of silence.
        for (const auto& args : { juce::StringArray { "read", mid, "--source", "mtc" },
                                  juce::StringArray { "read", mid, "--source", "mtc", "--summary", "--json" },
                                  juce::StringArray { "generate", "--from-mtc", mid, wav.getFullPathName() } })
        {
            SCOPED_TRACE (args.joinIntoString (" "));
            const auto run = runCli (args);
            EXPECT_EQ (run.code, CliExitCode::failure);
            EXPECT_NE (run.err.find (c.error), std::string::npos) << run.err;
            EXPECT_NE (run.err.find (mid.toStdString()), std::string::npos) << run.err;
            EXPECT_EQ (juce::StringArray::fromLines (juce::String (run.err).trimEnd()).size(), 1) << run.err;
            EXPECT_FALSE (wav.exists());
        }
    }
}
