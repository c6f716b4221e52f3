/*
 * Checks the text forms of the sync settings, the frame counts of offsets, and how the processor
 * loads, limits and saves these values. Parser tests compare tables of texts with expected values,
 * and mostly feed the formatted result back in. The storage tests share one globals file on disk:
 * they write it, construct a new PluginProjectAudioProcessor that picks the values up, and delete
 * it at the end. That order matters, because a processor shows what was in the file when it was
 * constructed, and a file left behind would change the defaults later tests expect.
 */
#include <gtest/gtest.h>

#include "engine/processor/PluginProcessor.h"

#include <limits>
#include <optional>

TEST (SyncSettings, OffsetTextIsReadStrictlyAndWrittenBackTheSame)
{
    struct Case
    {
        const char* text;
        bool valid;
        const char* normalised;
    };
    // Each field needs exactly two digits. Dots are taken as separators but written back as
    // colons, a plus sign is dropped, and a negative zero loses its minus. Frames are accepted up
    // to 29, as no rate is known while parsing.
    const Case cases[] = {
        { "01:00:00:00", true, "01:00:00:00" },
        { "-00:00:10:05", true, "-00:00:10:05" },
        { "+02.03.04.05", true, "02:03:04:05" },
        { " -23:59:59:29 ", true, "-23:59:59:29" },
        { "-00:00:00:00", true, "00:00:00:00" },
        { "24:00:00:00", false, "" },
        { "00:60:00:00", false, "" },
        { "00:00:00:30", false, "" },
        { "1:2:3", false, "" },
        { "", false, "" },
        { "--01:00:00:00", false, "" },
        { "01:00:00:0x", false, "" },
        { "001:00:00:00", false, "" },
    };

    for (const auto& c : cases)
    {
        const auto parsed = SyncOffset::parse (c.text);
        EXPECT_EQ (parsed.has_value(), c.valid) << c.text;

        if (parsed.has_value())
        {
            EXPECT_EQ (parsed->toString(), juce::String (c.normalised)) << c.text;
            // The packed number has to carry the sign as well as the four fields, or
            // "-00:00:10:05" would come back positive.
            EXPECT_EQ (SyncOffset::unpack (parsed->pack()).toString(), juce::String (c.normalised)) << c.text;
        }
    }
}

namespace
{
// fps23976 and fps2997 keep a nominal 24 and 30, the number their labels count to, so one second
// of offset is 24 or 30 frames there and not a fraction.
const FrameRate fps24 { 24, false }, fps23976 { 24, false, true }, fps25 { 25, false }, fps30 { 30, false },
    fps2997 { 30, false, true }, fps30df { 30, true };
} // namespace

TEST (SyncSettings, AnOffsetCountsItsFramesAtEachRateAndNoneWhereTheRateLacksThem)
{
    struct Case
    {
        const char* offset;
        FrameRate rate;
        // False when the frames field does not exist at the rate; the offset then counts as 0
        // frames altogether, not just without its frames field.
        bool fits;
        juce::int64 frames;
    };
    // One hour at 30 drop-frame is 108000 labels less 2 in each of 54 minutes, so 107892. Ten
    // minutes are 18000 less 9 times 2, so 17982; the tenth minute skips nothing, which puts the
    // start of the eleventh a full 1800 later. At 25 the frames run from 0 to 24, so
    // "-01:00:00:25" does not fit and its hour is not counted either.
    const Case cases[] = {
        { "00:00:01:00", fps24, true, 24 },
        { "00:00:01:00", fps23976, true, 24 },
        { "00:00:01:00", fps25, true, 25 },
        { "00:00:01:00", fps30, true, 30 },
        { "00:00:01:00", fps2997, true, 30 },
        { "00:00:01:00", fps30df, true, 30 },
        { "01:00:00:00", fps24, true, 86400 },
        { "01:00:00:00", fps25, true, 90000 },
        { "01:00:00:00", fps30df, true, 107892 },
        { "00:00:00:23", fps24, true, 23 },
        { "00:00:00:23", fps23976, true, 23 },
        { "00:00:00:24", fps24, false, 0 },
        { "00:00:00:24", fps23976, false, 0 },
        { "00:00:00:24", fps25, true, 24 },
        { "00:00:00:27", fps25, false, 0 },
        { "-00:00:00:27", fps25, false, 0 },
        { "-01:00:00:25", fps25, false, 0 },
        { "00:00:00:27", fps30, true, 27 },
        { "-00:00:00:27", fps2997, true, -27 },
        { "00:00:00:29", fps30df, true, 29 },
        // Drop-frame: a skipped label is the next one there is, never fewer frames than the
        // label before it.
        { "00:00:59:29", fps30df, true, 1799 },
        { "00:01:00:00", fps30df, true, 1800 },
        { "00:01:00:01", fps30df, true, 1800 },
        { "00:01:00:02", fps30df, true, 1800 },
        { "00:01:00:03", fps30df, true, 1801 },
        { "-00:01:00:00", fps30df, true, -1800 },
        { "00:10:00:00", fps30df, true, 17982 },
        { "00:10:00:01", fps30df, true, 17983 },
        { "00:11:00:00", fps30df, true, 17982 + 1800 },
        { "00:01:00:00", fps30, true, 1800 },
        { "00:01:00:00", fps2997, true, 1800 },
        // Before the rate is known every offset that parses fits.
        { "00:00:00:29", {}, true, 29 },
    };

    for (const auto& c : cases)
    {
        const auto offset = SyncOffset::parse (c.offset);
        // Stops here on a text that does not parse, since the optional is dereferenced below.
        ASSERT_TRUE (offset.has_value()) << c.offset;
        EXPECT_EQ (offset->fitsRate (c.rate), c.fits) << c.offset << " at " << c.rate.toLabel();
        EXPECT_EQ (offset->toFrames (c.rate), c.frames) << c.offset << " at " << c.rate.toLabel();
    }
}

TEST (SyncSettings, ALaterDropFrameOffsetNeverAddsFewerFrames)
{
    // Every label of the first twenty minutes and of the last minutes of the day, the ones
    // that drop-frame skips included, in the order they are typed.
    for (const int firstHour : { 0, 23 })
    {
        // Starting at -1 lets the first label, with 0 frames, pass the comparison with last. For
        // lastExisting it means that no label has been seen yet, so the step of one is not checked
        // for the first label of each block.
        juce::int64 last = -1, lastExisting = -1;
        Timecode lastLabel;

        // Minutes 0 to 19 of the first hour and 40 to 59 of the last. Both spans hold minutes
        // divisible by ten, where drop-frame skips nothing, as well as minutes where it skips two
        // labels.
        for (int m = firstHour == 0 ? 0 : 40; m < (firstHour == 0 ? 20 : 60); ++m)
        {
            for (int s = 0; s < 60; ++s)
            {
                for (int f = 0; f < 30; ++f)
                {
                    SyncOffset offset;
                    offset.timecode = { firstHour, m, s, f };
                    const auto frames = offset.toFrames (fps30df);
                    // Equal counts are allowed, because a skipped label shares the count of the
                    // next one that exists: 00:01:00:00, 00:01:00:01 and 00:01:00:02 all give
                    // 1800.
                    ASSERT_GE (frames, last) << offset.toString() << " after " << lastLabel.toString();

                    // A label that exists is one frame on from the one before it, and as far
                    // from midnight as counting labels says; negative, as far the other way.
                    if (TimecodeArithmetic::isValid (offset.timecode, fps30df))
                    {
                        ASSERT_EQ (frames, TimecodeArithmetic::toFrameCount (offset.timecode, fps30df)) << offset.toString();

                        if (lastExisting >= 0)
                        {
                            // Skipped labels do not touch lastExisting, so this also holds across
                            // the gap: 00:00:59:29 is 1799 and the next existing label,
                            // 00:01:00:02, is 1800.
                            ASSERT_EQ (frames, lastExisting + 1) << offset.toString();
                        }

                        lastExisting = frames;
                    }

                    // Set only after the positive checks. The offset is built anew for each label,
                    // so the sign does not carry over to the next one.
                    offset.negative = true;
                    ASSERT_EQ (offset.toFrames (fps30df), -frames) << offset.toString();

                    // Keeps the positive count; the negated one would make the comparison for the
                    // next label meaningless.
                    last = frames;
                    lastLabel = offset.timecode;
                }
            }
        }
    }
}

TEST (SyncSettings, AStoredOffsetIsKeptAsWrittenAndCountsOnlyAtARateThatHasItsFrames)
{
    struct Case
    {
        const char* stored;
        const char* readBack;
        juce::int64 at25, at30df;
    };
    // At 25 the label "-00:00:01:29" does not exist and counts 0; at 30 drop-frame it is 30 plus
    // 29 frames, so -59. One minute is 60 times 25, so 1500, at the first rate and 1800 at the
    // second.
    const Case cases[] = {
        { "00:00:00:27", "00:00:00:27", 0, 27 },
        { "-00:00:01:29", "-00:00:01:29", 0, -59 },
        { "00:00:00:24", "00:00:00:24", 24, 24 },
        { "00:01:00:00", "00:01:00:00", 1500, 1800 },
        { "00:00:00:30", "00:00:00:00", 0, 0 }, // no rate has it: garbled, so the default
        { "24:00:00:00", "00:00:00:00", 0, 0 },
    };

    for (const auto& c : cases)
    {
        juce::PropertySet stored;
        stored.setValue (SyncSettings::offsetKey, c.stored);
        const auto sync = SyncSettings::fromProperties (stored);
        // The text read back does not depend on a rate: an offset that counts 0 at 25 still shows
        // the label that was stored.
        EXPECT_EQ (sync.offset.toString(), juce::String (c.readBack)) << c.stored;
        EXPECT_EQ (sync.offset.toFrames (fps25), c.at25) << c.stored;
        EXPECT_EQ (sync.offset.toFrames (fps30df), c.at30df) << c.stored;

        // Written back as read, so that a recording at a rate that has its frames takes it.
        juce::PropertySet written;
        sync.toProperties (written);
        // A garbled offset is replaced for good at this point: "24:00:00:00" is written back as
        // "00:00:00:00".
        EXPECT_EQ (written.getValue (SyncSettings::offsetKey), juce::String (c.readBack)) << c.stored;
    }
}

TEST (SyncSettings, FreewheelAndOffsetLiveInTheGlobalsFileAndGarbleToDefaults)
{
    // A number out of range, such as "11" or "-1", gives the default of 1.0 and not the nearest
    // limit. "0" is a value of its own and must not be mistaken for a missing one.
    const juce::String freewheel[] = { "2.5", "abc", "11", "-1", "", "0" };
    const double expectedFreewheel[] = { 2.5, 1.0, 1.0, 1.0, 1.0, 0.0 };

    for (size_t i = 0; i < std::size (freewheel); ++i)
    {
        {
            // Needed only to tell the folder of the globals file. It was constructed before the
            // row was written, so the checks need a second processor after this block.
            PluginProjectAudioProcessor p;
            juce::PropertiesFile::Options options;
            options.applicationName = "Ticklane";
            options.filenameSuffix = ".globals";
            options.folderName = p.getGlobalsFolder();
            juce::PropertiesFile file (options);
            file.setValue (SyncSettings::freewheelKey, freewheel[i]);
            // Even rows store a good offset and odd rows a garbled one. Row 2 thus pairs a bad
            // freewheel with a good offset, and row 5 a good freewheel with a bad offset, which
            // shows that neither spoils the other.
            file.setValue (SyncSettings::offsetKey, i % 2 == 0 ? "-01:00:00:00" : "garbage");
            ASSERT_TRUE (file.save());
        }

        PluginProjectAudioProcessor p;
        EXPECT_EQ (p.getFreewheelSeconds(), expectedFreewheel[i]) << freewheel[i];
        EXPECT_EQ (p.getOffset().toString(), juce::String (i % 2 == 0 ? "-01:00:00:00" : "00:00:00:00"));
    }

    {
        // The setters alone are not relied on to reach the disk: saveSyncSettings has to follow
        // them before the next processor is constructed.
        PluginProjectAudioProcessor p;
        p.setFreewheelSeconds (7.25);
        p.setOffset (*SyncOffset::parse ("00:00:03:00"));
        p.saveSyncSettings();
    }

    PluginProjectAudioProcessor p;
    EXPECT_EQ (p.getFreewheelSeconds(), 7.25);
    EXPECT_EQ (p.getOffset().toString(), juce::String ("00:00:03:00"));

    // Later tests in the same process (all of them, on Windows) start from the defaults.
    EXPECT_TRUE (juce::File (p.getGlobalsFolder()).getChildFile ("Ticklane.globals").deleteFile());
}

TEST (SyncSettings, LatencyAndSwitchTextIsReadStrictlyAndWrittenBackTheSame)
{
    struct LatencyCase
    {
        const char* text;
        bool valid;
        double milliseconds;
        const char* shown;
    };
    // The value is rounded to thousandths before the range of -100 to 100 is applied: "100.0004"
    // becomes 100.0 and passes, while "100.01" stays outside. One digit on either side of the
    // point is enough, so "7." and ".5" are numbers and "." is not. Exponents, a second sign, and
    // "nan" or "inf" are refused.
    const LatencyCase latencies[] = {
        { "0", true, 0.0, "0.0" },
        { "-12.5", true, -12.5, "-12.5" },
        { "+3", true, 3.0, "3.0" },
        { " 100 ", true, 100.0, "100.0" },
        { "-100", true, -100.0, "-100.0" },
        { "0.25", true, 0.25, "0.25" },
        { "-0.001", true, -0.001, "-0.001" },
        { "7.", true, 7.0, "7.0" },
        { ".5", true, 0.5, "0.5" },
        { "100.0004", true, 100.0, "100.0" },
        { "-0", true, 0.0, "0.0" },
        { "-0.0001", true, 0.0, "0.0" },
        { "100.01", false, 0.0, "" },
        { "-101", false, 0.0, "" },
        { "", false, 0.0, "" },
        { "-", false, 0.0, "" },
        { ".", false, 0.0, "" },
        { "1.2.3", false, 0.0, "" },
        { "1e2", false, 0.0, "" },
        { "--1", false, 0.0, "" },
        { "+-1", false, 0.0, "" },
        { "nan", false, 0.0, "" },
        { "inf", false, 0.0, "" },
        { "twelve", false, 0.0, "" },
    };

    for (const auto& c : latencies)
    {
        const auto parsed = SyncSettings::parseMidiLatencyMs (c.text);
        ASSERT_EQ (parsed.has_value(), c.valid) << c.text;

        // The refused rows have nothing to format, and their milliseconds and shown fields are
        // only fillers.
        if (! parsed.has_value())
            continue;

        // This cannot tell -0.0 from 0.0, as the two compare equal. The shown text below can: "-0"
        // and "-0.0001" must appear as "0.0" without a minus.
        EXPECT_EQ (*parsed, c.milliseconds) << c.text;
        const auto shown = SyncSettings::formatMidiLatencyMs (*parsed);
        EXPECT_EQ (shown, juce::String (c.shown)) << c.text;
        // The shown text must lead to the same number again, so showing a value and reading it
        // back does not shift it.
        EXPECT_EQ (SyncSettings::parseMidiLatencyMs (shown), parsed) << c.text;
    }

    struct SwitchCase
    {
        const char* text;
        std::optional<bool> value;
    };
    // Only 1, 0, true and false count, in any mix of capitals and with spaces around them.
    // Everything else gives no value rather than false, so that a caller can tell a garbled switch
    // from one that is off.
    const SwitchCase switches[] = {
        { "1", true },
        { "0", false },
        { "true", true },
        { " FALSE ", false },
        { "True", true },
        { "2", {} },
        { "yes", {} },
        { "", {} },
        { "10", {} },
        { "-1", {} },
    };

    for (const auto& c : switches)
        EXPECT_EQ (SyncSettings::parseSwitch (c.text), c.value) << c.text;
}

TEST (SyncSettings, TheProcessorKeepsTheLatencyInRangeAndANumber)
{
    struct Case
    {
        double given, kept;
    };
    // The setter pulls a number beyond the range to the nearest limit, infinities included. NaN
    // has no nearest limit and becomes 0.0.
    const Case cases[] = {
        { -7.25, -7.25 },
        { 100.0, 100.0 },
        { 150.0, 100.0 },
        { -150.0, -100.0 },
        { std::numeric_limits<double>::infinity(), 100.0 },
        { -std::numeric_limits<double>::infinity(), -100.0 },
        { std::numeric_limits<double>::quiet_NaN(), 0.0 },
    };

    PluginProjectAudioProcessor p;
    // These defaults hold only while no globals file is left over with other values, which is why
    // the tests that write one delete it.
    EXPECT_EQ (p.getMidiLatencyMs(), 0.0);
    EXPECT_FALSE (p.getSendUserBits());

    for (const auto& c : cases)
    {
        // A known value first, so that a setter that merely ignored its argument would leave 42
        // behind and fail the row.
        p.setMidiLatencyMs (42.0);
        p.setMidiLatencyMs (c.given);
        EXPECT_EQ (p.getMidiLatencyMs(), c.kept) << c.given;
    }

    p.setSendUserBits (true);
    EXPECT_TRUE (p.getSendUserBits());
    p.setSendUserBits (false);
    EXPECT_FALSE (p.getSendUserBits());
}

TEST (SyncSettings, LatencyAndUserBitsLiveInTheGlobalsFileAndGarbleToDefaults)
{
    struct Case
    {
        const char* latencyText; // nullptr: the key is missing
        const char* userBitsText;
        double latency;
        bool userBits;
    };
    // Text from the file is treated more strictly than a call to the setter: "250" gives the
    // default of 0.0 here, while setMidiLatencyMs (150.0) is limited to 100.0. The last row has a
    // good latency beside a garbled switch, and the latency must survive.
    const Case cases[] = {
        { "-12.5", "1", -12.5, true },
        { "100", "true", 100.0, true },
        { "250", "0", 0.0, false },
        { "abc", "yes", 0.0, false },
        { "", "", 0.0, false },
        { nullptr, nullptr, 0.0, false },
        { "0.75", "2", 0.75, false },
    };

    // Returns whether the file was saved. Its own processor, needed for the folder, is gone by the
    // time the caller constructs the one under test.
    const auto writeGlobals = [] (const Case& c) {
        PluginProjectAudioProcessor p;
        juce::PropertiesFile::Options options;
        options.applicationName = "Ticklane";
        options.filenameSuffix = ".globals";
        options.folderName = p.getGlobalsFolder();
        juce::PropertiesFile file (options);
        // Opening the file loads what the row before stored. Without this, the row with missing
        // keys would find those texts instead of nothing.
        file.clear();
        // The same good offset in every row, so that the checks can show a garbled latency or
        // switch leaves its neighbours alone.
        file.setValue (SyncSettings::offsetKey, "00:00:01:00");

        if (c.latencyText != nullptr)
            file.setValue (SyncSettings::midiLatencyKey, c.latencyText);

        if (c.userBitsText != nullptr)
            file.setValue (SyncSettings::sendUserBitsKey, c.userBitsText);

        return file.save();
    };

    for (const auto& c : cases)
    {
        const auto row = juce::String (c.latencyText != nullptr ? c.latencyText : "<missing>") + ", "
            + (c.userBitsText != nullptr ? c.userBitsText : "<missing>");
        ASSERT_TRUE (writeGlobals (c)) << row;

        PluginProjectAudioProcessor p;
        EXPECT_EQ (p.getMidiLatencyMs(), c.latency) << row;
        EXPECT_EQ (p.getSendUserBits(), c.userBits) << row;
        // A garbled value takes nothing else with it.
        EXPECT_EQ (p.getOffset().toString(), "00:00:01:00") << row;
    }

    {
        PluginProjectAudioProcessor p;
        // Three decimals are the finest step the latency text keeps, and -3.125 is exact in
        // binary, so the checks after reloading can compare for equality.
        p.setMidiLatencyMs (-3.125);
        p.setSendUserBits (true);
        p.saveSyncSettings();
    }

    {
        PluginProjectAudioProcessor p;
        EXPECT_EQ (p.getMidiLatencyMs(), -3.125);
        EXPECT_TRUE (p.getSendUserBits());
        // The offset was not set in the block above, only loaded and saved again, so saving must
        // not reset the values nobody changed.
        EXPECT_EQ (p.getOffset().toString(), "00:00:01:00");

        // Switching off has to replace the stored "on"; the latency, not set again here, is saved
        // along with it.
        p.setSendUserBits (false);
        p.saveSyncSettings();
    }

    PluginProjectAudioProcessor p;
    EXPECT_FALSE (p.getSendUserBits());
    EXPECT_EQ (p.getMidiLatencyMs(), -3.125);
    EXPECT_TRUE (juce::File (p.getGlobalsFolder()).getChildFile ("Ticklane.globals").deleteFile());
}

TEST (SyncSettings, TheLtcLevelParsesInRangeAndRoundTripsThroughTheGlobalsFile)
{
    // Kept as returned and not typed in as -9.05, because the rows below expect this exact double
    // for any text that rounds to what the default shows.
    const auto standard = LtcLevel::defaultDbfs();

    struct Case
    {
        const char* text;
        std::optional<double> level;
        const char* shown;
    };
    // Rounding to hundredths comes before the range of -30 to 0: "-30.004" becomes -30.00 and
    // passes, "-30.01" does not. "-9.046" rounds to -9.05 and so gives the default, while "-9.04"
    // stays a value of its own. Levels above 0 are refused.
    const Case cases[] = {
        { "-18", -18.0, "-18.00" },
        { " -30 ", -30.0, "-30.00" },
        { "0", 0.0, "0.00" },
        { "-0", 0.0, "0.00" },
        { "+0.0", 0.0, "0.00" },
        { "-12.346", -12.35, "-12.35" },
        { "-9.05", standard, "-9.05" }, // what the field shows for the default is the default
        { "-9.046", standard, "-9.05" },
        { "-9.04", -9.04, "-9.04" },
        { "-30.004", -30.0, "-30.00" },
        { "-30.01", {}, "" },
        { "-31", {}, "" },
        { "0.01", {}, "" },
        { "6", {}, "" },
        { "", {}, "" },
        { "-", {}, "" },
        { "-1e1", {}, "" },
        { "--9", {}, "" },
        { "nan", {}, "" },
        { "loud", {}, "" },
    };

    for (const auto& c : cases)
    {
        const auto parsed = SyncSettings::parseLtcLevelDbfs (c.text);
        ASSERT_EQ (parsed, c.level) << c.text;

        if (parsed.has_value())
        {
            EXPECT_EQ (SyncSettings::formatLtcLevelDbfs (*parsed), juce::String (c.shown)) << c.text;
            // For the default this is the critical step: its text has only two decimals, yet must
            // give the default back exactly.
            EXPECT_EQ (SyncSettings::parseLtcLevelDbfs (c.shown), parsed) << c.text;
        }
    }

    // The stored text, a garbled one and none: the processor starts with what the file says.
    struct Stored
    {
        const char* text; // nullptr: the key is missing
        double level;
    };
    // The "-40" in the file falls back to the default, unlike -45.0 given to the setter further
    // down, which is limited to -30.0.
    const Stored stored[] = { { "-24.5", -24.5 }, { "-40", standard }, { "x", standard }, { nullptr, standard }, { "0", 0.0 } };

    for (const auto& s : stored)
    {
        {
            PluginProjectAudioProcessor p;
            juce::PropertiesFile::Options options;
            options.applicationName = "Ticklane";
            options.filenameSuffix = ".globals";
            options.folderName = p.getGlobalsFolder();
            juce::PropertiesFile file (options);
            // Drops the level of the row before, so that the row without a key really finds none.
            file.clear();

            if (s.text != nullptr)
                file.setValue (SyncSettings::ltcLevelKey, s.text);

            ASSERT_TRUE (file.save());
        }

        PluginProjectAudioProcessor p;
        EXPECT_EQ (p.getLtcLevelDbfs(), s.level) << (s.text != nullptr ? s.text : "<missing>");
    }

    {
        PluginProjectAudioProcessor p;
        p.setLtcLevelDbfs (-21.25);
        p.saveSyncSettings();
    }

    {
        PluginProjectAudioProcessor p;
        EXPECT_EQ (p.getLtcLevelDbfs(), -21.25);

        // Beyond the range the processor takes the limit, and a value that is no number the default.
        const std::pair<double, double> limits[] = { { -45.0, -30.0 }, { 3.0, 0.0 }, { std::nan (""), standard } };

        for (const auto& [given, kept] : limits)
        {
            // Moves the level away from the result of the row before, so that each row shows the
            // effect of its own value.
            p.setLtcLevelDbfs (-12.0);
            p.setLtcLevelDbfs (given);
            EXPECT_EQ (p.getLtcLevelDbfs(), kept) << given;
        }
    }

    PluginProjectAudioProcessor p;
    EXPECT_TRUE (juce::File (p.getGlobalsFolder()).getChildFile ("Ticklane.globals").deleteFile());
}

TEST (SyncSettings, ArtNetTextIsReadStrictly)
{
    struct Case
    {
        const char* text;
        std::optional<juce::String> destination;
        std::optional<int> streamId;
        std::optional<juce::String> interfaceAddress;
    };
    const Case cases[] = {
        { "127.0.0.1", juce::String ("127.0.0.1"), {}, juce::String ("127.0.0.1") },
        { " 127.0.0.1:7000 ", juce::String ("127.0.0.1:7000"), {}, {} },
        { "", juce::String(), {}, juce::String() },
        { "0", {}, 0, {} },
        { "255", {}, 255, {} },
        { "256", {}, {}, {} },
        { "-1", {}, {}, {} },
        { "1000", {}, {}, {} },
        { "console-1.local", juce::String ("console-1.local"), {}, {} },
        { "127.0.0.1:0", {}, {}, {} },
        { "127.0.0.1:65536", {}, {}, {} },
        { "127.0.0.1:", {}, {}, {} },
        { "127.0.0.256", {}, {}, {} },
        { "127.0.0", {}, {}, {} },
        { "host name", {}, {}, {} },
        { ".local", {}, {}, {} },
        { "a..b", {}, {}, {} },
        { "127.0.0.1:80:80", {}, {}, {} },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (SyncSettings::parseDestination (c.text), c.destination) << c.text;
        EXPECT_EQ (SyncSettings::parseStreamId (c.text), c.streamId) << c.text;
        EXPECT_EQ (SyncSettings::parseInterface (c.text), c.interfaceAddress) << c.text;
    }

    EXPECT_EQ (SyncSettings::parseSource ("ltc"), TimecodeSource::ltcInput);
    EXPECT_EQ (SyncSettings::parseSource ("artnet"), TimecodeSource::artNetInput);
    EXPECT_EQ (SyncSettings::parseSource ("mtc"), TimecodeSource::mtcInput);
    EXPECT_EQ (SyncSettings::parseSource ("midi"), std::nullopt);

    for (auto source : { TimecodeSource::ltcInput, TimecodeSource::artNetInput, TimecodeSource::mtcInput })
        EXPECT_EQ (SyncSettings::parseSource (SyncSettings::sourceName (source)), source);

    struct ModeCase
    {
        const char* text;
        std::optional<GenerateMode> mode;
    };
    // Spaces are trimmed but capitals matter, so "Chase" is refused, although parseSwitch takes
    // "True".
    const ModeCase modeCases[] = {
        { "offset", GenerateMode::startOffset },
        { "chase", GenerateMode::chaseSource },
        { " chase ", GenerateMode::chaseSource },
        { "Chase", {} },
        { "1", {} },
        { "", {} },
        { "host", {} },
    };

    for (const auto& c : modeCases)
        EXPECT_EQ (SyncSettings::parseGenerateMode (c.text), c.mode) << c.text;

    for (const auto mode : { GenerateMode::startOffset, GenerateMode::chaseSource })
        EXPECT_EQ (SyncSettings::parseGenerateMode (SyncSettings::generateModeName (mode)), mode);
}

TEST (SyncSettings, ArtNetAndSourceLiveInTheGlobalsFileAndGarbleToDefaults)
{
    // Called on the spot: the processor lives just long enough to name the folder, and the file
    // can then be deleted before the first processor under test is constructed.
    const auto globalsFile = [] {
        PluginProjectAudioProcessor p;
        return juce::File (p.getGlobalsFolder()).getChildFile ("Ticklane.globals");
    }();
    globalsFile.deleteFile();

    {
        PluginProjectAudioProcessor p;
        EXPECT_EQ (p.getArtNetSettings(), ArtNetSettings());
        EXPECT_FALSE (p.getArtNetSettings().send);
        EXPECT_FALSE (p.getArtNetSettings().input);
        EXPECT_EQ (p.getTimecodeSource(), TimecodeSource::ltcInput);
        EXPECT_EQ (p.getGenerateMode(), GenerateMode::startOffset);

        int changes = 0;
        p.onArtNetSettingsChanged = [&changes] { ++changes; };
        ArtNetSettings s;
        s.send = true;
        s.destination = "127.0.0.1:7001";
        s.streamId = 42;
        s.input = true;
        s.interfaceAddress = "127.0.0.1";
        p.setArtNetSettings (s);
        // Setting equal settings again is not a change, so the callback must have run only once.
        p.setArtNetSettings (s);
        EXPECT_EQ (changes, 1);
        p.setTimecodeSource (TimecodeSource::artNetInput);
        p.setGenerateMode (GenerateMode::chaseSource);
        p.saveSyncSettings();
    }

    {
        PluginProjectAudioProcessor p;
        EXPECT_TRUE (p.getArtNetSettings().send);
        EXPECT_EQ (p.getArtNetSettings().destination, "127.0.0.1:7001");
        EXPECT_EQ (p.getArtNetSettings().streamId, 42);
        EXPECT_TRUE (p.getArtNetSettings().input);
        EXPECT_EQ (p.getArtNetSettings().interfaceAddress, "127.0.0.1");
        EXPECT_EQ (p.getTimecodeSource(), TimecodeSource::artNetInput);
        EXPECT_EQ (p.getGenerateMode(), GenerateMode::chaseSource);
    }

    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Ticklane";
        options.filenameSuffix = ".globals";
        options.folderName = globalsFile.getParentDirectory().getFullPathName();
        // Opens the file with the good values saved above and overwrites them one by one. The
        // processor below must therefore fall back to its defaults because the texts are garbled,
        // not because the keys are missing.
        juce::PropertiesFile file (options);
        file.setValue (SyncSettings::sourceKey, "midi");
        file.setValue (SyncSettings::generateKey, "tape");
        file.setValue (SyncSettings::artNetSendKey, "maybe");
        file.setValue (SyncSettings::artNetDestinationKey, "127.0.0.300");
        file.setValue (SyncSettings::artNetStreamIdKey, "300");
        // A switch knows only 1, 0, true and false, so even "on" counts as garbled and the input
        // stays off.
        file.setValue (SyncSettings::artNetInputKey, "on");
        file.setValue (SyncSettings::artNetInterfaceKey, "eth0");
        ASSERT_TRUE (file.save());
    }

    PluginProjectAudioProcessor p;
    EXPECT_EQ (p.getArtNetSettings(), ArtNetSettings());
    EXPECT_EQ (p.getTimecodeSource(), TimecodeSource::ltcInput);
    EXPECT_EQ (p.getGenerateMode(), GenerateMode::startOffset);
    EXPECT_TRUE (globalsFile.deleteFile());
}
