/*
 * Plays encoded timecode through a processor and checks that MIDI Time Code, Art-Net, OSC and the
 * jam-sync LTC each go out at their own rate and with their own offset. The rig collects what the
 * outputs put out; forwardCycles turns quarter frames back into labels, and SourceLine gives the
 * source's frame count at a sample to judge them against. Routes and offsets are set before a run,
 * so one expectation holds for the whole of it. Two further tests cover how routes are saved and
 * loaded and how rate names are parsed. The processor keeps its settings in a file on disk, which
 * two of the helpers delete when they go.
 */
#include <gtest/gtest.h>

#include "engine/osc/OscFormat.h"
#include "support/LtcTestSignals.h"

using namespace LtcTestSignals;

namespace
{
/** A cycle of eight quarter-frame pieces as a receiver assembles it, and where its piece 0 went. */
struct Cycle
{
    juce::int64 zero;
    Timecode timecode;
    int rateCode;
};

// Accepts a cycle when pieces 0 to 7 arrive in rising order. A piece out of turn drops what was
// gathered, and nothing counts until the next piece 0. A stream running backwards, 7 down to 0,
// therefore gives no cycles, and one cut off at the end is left out.
std::vector<Cycle> forwardCycles (const std::vector<MidiEvent>& quarterFrames)
{
    std::vector<Cycle> cycles;
    int values[8] = {};
    int expected = -1;
    juce::int64 zero = 0;

    for (const auto& m : quarterFrames)
    {
        // The data byte holds the piece number in its upper half and four bits of the timecode in
        // its lower: 0x35 is piece 3 with the value 5.
        const int piece = m.bytes[1] >> 4, value = m.bytes[1] & 0x0f;

        // Piece 0 starts afresh even in the middle of a cycle. This has to come before the
        // comparison below, or expected would never leave -1.
        if (piece == 0)
        {
            expected = 0;
            zero = m.position;
        }

        if (piece != expected)
        {
            expected = -1;
            continue;
        }

        // The values are not cleared between cycles, since a cycle is pushed after all eight have
        // been written anew.
        values[piece] = value;
        ++expected;

        if (piece == 7)
        {
            // Each field comes low half first. The hour's fifth bit is bit 0 of piece 7, and the
            // rate code sits in the two bits above it. Hour 17 at rate code 1 arrives as 1 in
            // piece 6 and 3 in piece 7: 1 | 1 << 4 is 17, and (3 >> 1) & 3 is 1.
            cycles.push_back ({ zero,
                                { (values[6] | (values[7] & 1) << 4), values[4] | values[5] << 4, values[2] | values[3] << 4, values[0] | values[1] << 4 },
                                (values[7] >> 1) & 3 });
            expected = -1;
        }
    }

    return cycles;
}

/** The source's frame count as a line through the frame edges it put out at its own rate. */
struct SourceLine
{
    // Draws the line from an edge a quarter of the way in, past the start where the lock settles,
    // to the last but one. It needs enough edges for the two to name different frames, and labels
    // that do not pass midnight between them.
    explicit SourceLine (const std::vector<Rig::FrameEdgeAt>& edges, const FrameRate& rate)
    {
        const auto& a = edges[edges.size() / 4];
        const auto& b = edges[edges.size() - 2];
        sample = (double) a.position;
        count = (double) TimecodeArithmetic::toFrameCount (a.edge.timecode, rate);
        // Uses count, so count has to be set first.
        samplesPerFrame = (double) (b.position - a.position) / ((double) TimecodeArithmetic::toFrameCount (b.edge.timecode, rate) - count);
    }

    // The result has a fraction: 90000.5 is halfway through the frame numbered 90000.
    double countAt (double s) const noexcept { return count + (s - sample) / samplesPerFrame; }

    double sample, count, samplesPerFrame;
};

// Deletes the settings file when the test ends, even if an assertion leaves it early. Declared
// first in a test, it is destroyed last, after the processors that use the file.
struct ScopedGlobals
{
    ScopedGlobals()
    {
        // A short-lived processor, made just to ask which folder the settings are in.
        PluginProjectAudioProcessor p;
        file = juce::File (p.getGlobalsFolder()).getChildFile ("Ticklane.globals");
    }

    ~ScopedGlobals() { file.deleteFile(); }

    juce::File file;
};
} // namespace

//==============================================================================
TEST (OutputProcessor, MidiTimeCodeAt30FromA25FpsTapeNamesEachMomentPlusItsOwnOffset)
{
    const FrameRate fps25 { 25 };
    Rig rig (512);
    rig.sendArtNet();
    rig.processor.sendFullFrame = false;
    rig.processor.setOutputRoute (OutputId::mtc, { *SyncOffset::parse ("00:00:00:02"), OutputRate::fps30 });
    // Four seconds of 25 fps labels from 01:00:00:00, which is count 90000 at 25 and 108000 at 30.
    rig.run (encodeLabels (fps25, labelsFrom ({ 1, 0, 0, 0 }, 4 * 25, fps25)), {});

    const auto cycles = forwardCycles (rig.quarterFrames());
    const SourceLine source (rig.frameEdges, fps25);
    // Four seconds hold at most 60 cycles of two 30 fps frames each, so this leaves room for the
    // lock.
    ASSERT_GT (cycles.size(), (size_t) 30);

    for (size_t i = 0; i < cycles.size(); ++i)
    {
        const auto& c = cycles[i];
        SCOPED_TRACE (c.timecode.toString());
        EXPECT_EQ (c.rateCode, MtcRateCode::fps30);
        // Eight quarter frames span two frames, and the cycles name the even ones. The offset of
        // two keeps them even.
        EXPECT_EQ (c.timecode.frames % 2, 0);

        // Piece 0 on the edge of the 30 fps frame the moment crosses, two frames of 30 later.
        const auto moment = source.countAt ((double) c.zero) / 25.0 * 30.0;
        // Takes the route's own offset off again: a label of 01:00:00:02 is count 108002 and
        // stands for the moment 108000.
        const auto named = TimecodeArithmetic::toFrameCount (c.timecode, { 30 }) - 2;
        // A 30 fps frame lasts 1600 samples at 48 kHz, so this allows 0.003 of a frame, or 4.8
        // samples.
        EXPECT_NEAR (moment, (double) named, 2.0 / 1600.0 * 30.0 / 25.0 * 2.0);

        if (i > 0)
        {
            EXPECT_EQ (TimecodeArithmetic::toFrameCount (c.timecode, { 30 }) - TimecodeArithmetic::toFrameCount (cycles[i - 1].timecode, { 30 }), 2);
            EXPECT_NEAR ((double) (c.zero - cycles[i - 1].zero), 2.0 * sampleRate / 30.0, 2.0);
        }
    }

    // The quarter frames themselves come a quarter of a 30 fps frame apart.
    const auto pieces = rig.quarterFrames();
    int uneven = 0;

    for (size_t i = 1; i < pieces.size(); ++i)
        if (std::abs ((double) (pieces[i].position - pieces[i - 1].position) - 400.0) > 2.0)
            ++uneven;

    EXPECT_LE (uneven, 1); // the lock, where the stream starts
}

TEST (OutputProcessor, ArtNetWithItsOwnOffsetAtTheRateReadIsOneFrameBehind)
{
    // Among the rates are a drop-frame and a pulled-down one, and the labels read run over
    // 01:01:00, where drop-frame leaves out two.
    for (const auto& rate : { FrameRate { 25 }, FrameRate { 30, true }, FrameRate { 24, false, true } })
    {
        SCOPED_TRACE (rate.toLabel());
        Rig rig (256);
        rig.sendArtNet();
        rig.processor.sendFullFrame = false;
        rig.processor.setOutputRoute (OutputId::artNet, { *SyncOffset::parse ("-00:00:00:01"), OutputRate::source });
        // Moves MIDI Time Code and Art-Net alike, so it cancels out when the two are compared and
        // one frame of difference remains.
        rig.processor.setOffset (*SyncOffset::parse ("00:00:10:00"));
        rig.run (encodeLabels (rate, labelsFrom ({ 1, 0, 59, 0 }, 3 * rate.framesPerSecond, rate)), {});

        const auto cycles = forwardCycles (rig.quarterFrames());
        ASSERT_GT (cycles.size(), (size_t) 20);
        ASSERT_GT (rig.frameEdges.size(), (size_t) 40);
        size_t matched = 0;

        for (const auto& c : cycles)
            for (const auto& e : rig.frameEdges)
                if (std::abs (e.position - c.zero) <= 1)
                {
                    ++matched;
                    EXPECT_EQ (e.edge.timecode, TimecodeArithmetic::previous (c.timecode, rate)) << c.timecode.toString();
                    EXPECT_EQ (e.edge.rateCode, c.rateCode);
                }

        EXPECT_EQ (matched, cycles.size());
    }
}

TEST (OutputProcessor, OscAt30WithItsOwnOffsetHasAListOfItsOwnAndLeavesArtNetAsItWas)
{
    const FrameRate fps25 { 25 };
    const auto input = encodeLabels (fps25, labelsFrom ({ 1, 0, 0, 0 }, 4 * 25, fps25));

    // A block's OSC edges are there until the next block starts: they are taken just before it.
    struct OscRig : Rig
    {
        explicit OscRig (bool oscOn = true) : Rig (512)
        {
            auto settings = processor.getOscSettings();
            settings.send = oscOn;
            processor.setOscSettings (settings);
            sendArtNet();
        }

        // Runs before the members of Rig are destroyed, so the processor can still name its
        // folder.
        ~OscRig() { juce::File (processor.getGlobalsFolder()).getChildFile ("Ticklane.globals").deleteFile(); }

        // Edge positions count from the start of their block. Adding that start makes them
        // comparable across the run: 100 in the block from 1024 becomes 1124.
        void collect (juce::int64 nextBlockStart)
        {
            for (const auto& edge : processor.getOscFrameEdges())
                osc.push_back ({ lastBlockStart + edge.position, edge });

            lastBlockStart = nextBlockStart;
        }

        // The callback takes a block's edges as the next one begins. The last block has no next
        // one, so its edges are taken after the run.
        void runAll (const std::vector<float>& samples)
        {
            run (samples, {}, [this] (juce::int64 start) { collect (start); });
            collect (position);
        }

        std::vector<FrameEdgeAt> osc;
        juce::int64 lastBlockStart = 0;
    };

    // Made first: the others' settings, saved as they are made, would switch Art-Net on in it.
    Rig artNetOff (512);
    OscRig plain, routed, off (false);
    routed.processor.setOutputRoute (OutputId::osc, { *SyncOffset::parse ("00:00:00:02"), OutputRate::fps30 });
    plain.runAll (input);
    routed.runAll (input);
    off.runAll (input);
    artNetOff.run (input, {});

    // While OSC neither sends nor listens nobody takes its edges, and none are made; likewise
    // Art-Net's while it does not send, though MIDI Time Code goes out.
    EXPECT_TRUE (off.osc.empty());
    EXPECT_EQ (off.frameEdges.size(), plain.frameEdges.size());
    EXPECT_TRUE (artNetOff.frameEdges.empty());
    EXPECT_EQ (artNetOff.fullFrames().size(), plain.fullFrames().size());

    // Art-Net's list is the one it had without an OSC route, and OSC's own is Art-Net's while
    // OSC keeps the rate read with no offset of its own.
    ASSERT_GT (plain.frameEdges.size(), (size_t) 60);
    // The sizes are asserted because the loop below reads three lists with one index.
    ASSERT_EQ (routed.frameEdges.size(), plain.frameEdges.size());
    ASSERT_EQ (plain.osc.size(), plain.frameEdges.size());

    for (size_t i = 0; i < plain.frameEdges.size(); ++i)
    {
        const auto& a = plain.frameEdges[i];
        EXPECT_EQ (routed.frameEdges[i].position, a.position);
        EXPECT_EQ (routed.frameEdges[i].edge.timecode, a.edge.timecode);
        EXPECT_EQ (routed.frameEdges[i].edge.rateCode, MtcRateCode::fps25);
        EXPECT_EQ (plain.osc[i].position, a.position);
        EXPECT_EQ (plain.osc[i].edge.timecode, a.edge.timecode);
    }

    // At 30 with two frames of its own: an edge where each 30 fps frame of the moment falls,
    // naming that frame plus two, and the seconds sent name that moment at 30.
    const SourceLine source (plain.frameEdges, fps25);
    const auto& osc = routed.osc;
    ASSERT_GT (osc.size(), (size_t) 80);

    for (size_t i = 0; i < osc.size(); ++i)
    {
        const auto& e = osc[i];
        SCOPED_TRACE (e.edge.timecode.toString());
        EXPECT_EQ (e.edge.rateCode, MtcRateCode::fps30);
        EXPECT_FALSE (e.edge.backwards);

        const auto moment = source.countAt ((double) e.position) / 25.0;
        const auto named = TimecodeArithmetic::toFrameCount (e.edge.timecode, { 30 });
        EXPECT_NEAR (moment * 30.0, (double) (named - 2), 2.0 / 1600.0 * 30.0 / 25.0 * 2.0);
        // The label is two frames of 30 ahead, so its seconds are too: 01:00:00:02 is 3600.0667 s
        // for the moment 3600 s.
        EXPECT_NEAR (OscFormat::secondsSinceMidnight (e.edge.timecode, e.edge.rateCode), moment + 2.0 / 30.0, 1.0e-4);

        if (i > 0)
        {
            EXPECT_EQ (named - TimecodeArithmetic::toFrameCount (osc[i - 1].edge.timecode, { 30 }), 1);
            EXPECT_NEAR ((double) (e.position - osc[i - 1].position), sampleRate / 30.0, 2.0);
        }
    }
}

TEST (OutputProcessor, TheRoutesAreKeptInTheGlobalsAndAGarbledOneIsTheDefault)
{
    // Has to come before the processors, so that the file outlives them.
    ScopedGlobals globals;

    {
        PluginProjectAudioProcessor p;
        p.setOutputRoute (OutputId::mtc, { *SyncOffset::parse ("-00:00:00:03"), OutputRate::fps30 });
        p.setOutputRoute (OutputId::artNet, { *SyncOffset::parse ("01:00:00:00"), OutputRate::fps2997df });
        p.setOutputRoute (OutputId::osc, { *SyncOffset::parse ("-00:00:00:02"), OutputRate::fps24 });
        p.setOutputRoute (OutputId::ltcOut, { *SyncOffset::parse ("00:00:01:00"), OutputRate::fps24 });
        p.saveSyncSettings();
    }

    juce::PropertiesFile::Options options;
    // Name, suffix and folder together have to lead to the same file that the processor saved.
    options.applicationName = "Ticklane";
    options.filenameSuffix = ".globals";
    options.folderName = globals.file.getParentDirectory().getFullPathName();

    {
        juce::PropertiesFile file (options);
        EXPECT_EQ (file.getValue ("mtcOffset"), "-00:00:00:03");
        EXPECT_EQ (file.getValue ("mtcRate"), "30");
        EXPECT_EQ (file.getValue ("artNetOffset"), "01:00:00:00");
        EXPECT_EQ (file.getValue ("artNetRate"), "29.97df");
        EXPECT_EQ (file.getValue ("oscOffset"), "-00:00:00:02");
        EXPECT_EQ (file.getValue ("oscRate"), "24");
        EXPECT_EQ (file.getValue ("ltcOutOffset"), "00:00:01:00");
        EXPECT_EQ (file.getValue ("ltcOutRate"), "24");
        // Spoils one value of each of three routes and leaves its partner good. A value that does
        // not parse falls back by itself: the rate to the source's, the offset to zero.
        file.setValue ("mtcRate", "30df");
        // Frame 30 does not exist at 30 fps, where the last is 29.
        file.setValue ("artNetOffset", "00:00:00:30");
        file.setValue ("oscRate", "23.976");
        ASSERT_TRUE (file.save());
    }

    // Made after the file was saved, since it has to load the spoilt values.
    PluginProjectAudioProcessor p;
    EXPECT_EQ (p.getOutputRoute (OutputId::mtc).rate, OutputRate::source);
    EXPECT_EQ (p.getOutputRoute (OutputId::mtc).offset.toString(), "-00:00:00:03");
    EXPECT_EQ (p.getOutputRoute (OutputId::artNet).offset.toString(), "00:00:00:00");
    EXPECT_EQ (p.getOutputRoute (OutputId::artNet).rate, OutputRate::fps2997df);
    EXPECT_EQ (p.getOutputRoute (OutputId::osc).rate, OutputRate::source);
    EXPECT_EQ (p.getOutputRoute (OutputId::osc).offset.toString(), "-00:00:00:02");
}

TEST (OutputSettings, RatesParseStrictly)
{
    const struct
    {
        const char* text;
        std::optional<OutputRate> rate;
    } cases[] = {
        { "source", OutputRate::source },
        { "24", OutputRate::fps24 },
        { "25", OutputRate::fps25 },
        { "29.97df", OutputRate::fps2997df },
        { "30", OutputRate::fps30 },
        { "30df", std::nullopt },
        { "29.97", std::nullopt },
        { " 25", std::nullopt },
        { "Source", std::nullopt },
        { "", std::nullopt },
        { "23.976", std::nullopt },
        { "25.0", std::nullopt },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (OutputSettings::parseRate (c.text), c.rate) << c.text;

        // Texts that parse have to come back unchanged from rateName, so what is saved can be read
        // again.
        if (c.rate)
        {
            EXPECT_EQ (juce::String (OutputSettings::rateName (*c.rate)), juce::String (c.text));
        }
    }
}

TEST (OutputProcessor, TheJamSyncLtcAddsItsOwnOffsetAfterTheOneThatMovesEverything)
{
    const FrameRate fps25 { 25 };
    const auto labels = labelsFrom ({ 2, 0, 0, 0 }, 3 * 25, fps25);
    const auto input = encodeLabels (fps25, labels);

    Rig rig;
    rig.processor.setOffset (*SyncOffset::parse ("00:00:01:00"));
    rig.processor.setOutputRoute (OutputId::ltcOut, { *SyncOffset::parse ("-00:00:00:05"), OutputRate::source });
    rig.processor.setGenerateMode (GenerateMode::chaseSource);
    rig.processor.setGenerating (true, 0, 0, 0, 0);
    rig.run (input, input);

    const auto frames = parseFrames (rig.out0, sampleRate / 25.0);

    // One second on and five frames back: 20 frames after the label read. The first frames
    // go out before the rate is read, while the clock counts at 30: judged from the third on.
    ASSERT_GT (frames.size(), (size_t) 40);

    for (size_t i = 3; i < frames.size(); ++i)
    {
        // Undoes both offsets, 25 - 5 = 20 frames. The label 02:00:00:10 goes out as 02:00:01:05,
        // and 20 frames back from there is 02:00:00:10 again.
        const auto source = TimecodeArithmetic::offset (frames[i].timecode, -20, fps25);
        EXPECT_NE (std::find (labels.begin(), labels.end(), source), labels.end()) << frames[i].timecode.toString();

        // Frame 3 has no judged frame before it to follow on from.
        if (i > 3)
        {
            EXPECT_EQ (frames[i].timecode, TimecodeArithmetic::next (frames[i - 1].timecode, fps25)) << frames[i].timecode.toString();
        }
    }
}
