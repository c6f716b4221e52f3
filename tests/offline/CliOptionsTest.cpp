/*
 * Checks how the command line tool turns its arguments into settings, mostly by running tables of
 * arguments against expected text or numbers. Parsing comes first and only sorts the arguments
 * into positionals, values and flags, returning an empty string on success. The typed readers then
 * take the parsed options, check ranges and fill in defaults, so a bad number passes the first
 * step and is refused in the second. Whether an offset fits a frame rate is checked separately,
 * since the rate may not be known yet. The last test drives the whole tool in process on generated
 * recordings.
 */
#include "OfflineFixtures.h"
#include "offline/CliCommands.h"
#include "offline/CliOptions.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
// These lists also fix the order in which describe() prints options, so expected strings follow
// this order and not that of the command line.
const juce::StringArray valueOptions { "--block", "--channels", "--offset" };
const juce::StringArray flagOptions { "--json", "--summary" };

/** What a parse left: the error, or the positional arguments, the values and the flags. */
juce::String describe (const juce::StringArray& args)
{
    CliOptions options;

    if (const auto error = options.parse (args, valueOptions, flagOptions); error.isNotEmpty())
        return "error: " + error;

    // Joining with commas keeps an empty positional visible: "-", "-h" and "" give "[-,-h,]".
    juce::StringArray parts { "[" + options.positional.joinIntoString (",") + "]" };

    // hasValue() tells an option given with an empty value from one left out, so "--block=" is
    // printed while an absent --block is not.
    for (const auto& option : valueOptions)
        if (options.hasValue (option))
            parts.add (option + "=" + options.value (option));

    for (const auto& flag : flagOptions)
        if (options.has (flag))
            parts.add (flag);

    return parts.joinIntoString (" ");
}

struct ParseCase
{
    // Starts with the command's name, which does not come back as a positional but is named in the
    // unknown-option errors.
    juce::StringArray args;
    const char* result;
};
} // namespace

TEST (CliOptions, SplitsPositionalArgumentsValuesAndFlags)
{
    // Only the first equals sign splits an option from its value, so "--channels=1=2" yields
    // "1=2". A repeated value option keeps its last value.
    const ParseCase cases[] = {
        { { "read", "a.wav", "b.wav" }, "[a.wav,b.wav]" },
        { { "read", "a.wav", "--block", "1024", "--json" }, "[a.wav] --block=1024 --json" },
        { { "read", "--block=1024", "a.wav" }, "[a.wav] --block=1024" },
        { { "read", "--block=", "a.wav" }, "[a.wav] --block=" },
        { { "read", "--channels=1=2", "a.wav" }, "[a.wav] --channels=1=2" },
        // A value is taken whatever it looks like: a negative offset, or another option's name.
        { { "read", "--offset", "-01:00:00:00" }, "[] --offset=-01:00:00:00" },
        { { "read", "--block", "--json" }, "[] --block=--json" },
        { { "read", "--block", "1", "--block", "2" }, "[] --block=2" },
        { { "read", "--json", "--json", "--summary" }, "[] --json --summary" },
        // A single dash is no option, so "-" and "-h" are names of files here.
        { { "read", "-", "-h", "" }, "[-,-h,]" },
        { { "read", "--block" }, "error: --block needs a value" },
        { { "read", "a.wav", "--loud" }, "error: unknown option --loud for read" },
        { { "read", "--json=yes" }, "error: unknown option --json=yes for read" },
        { { "mtc", "---block", "1" }, "error: unknown option ---block for mtc" },
        { { "read" }, "[]" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (describe (c.args), juce::String (c.result)) << c.args.joinIntoString (" ");
}

TEST (CliOptions, InputOptionsDefaultToTheAppsBlockAndChannelsAndRefuseWhatIsOutOfRange)
{
    // Channels are counted from 1 on the command line and from 0 here, with -1 as the second when
    // one channel is given: "4, 3" becomes 3 and 2, "3" becomes 2 and -1. The numbers in rows with
    // an error are fillers that are not compared.
    struct Case
    {
        juce::StringArray args;
        int block, first, second;
        const char* error;
    };
    const Case cases[] = {
        { { "read" }, 512, 0, 1, "" },
        { { "read", "--block", "1", "--channels", "3" }, 1, 2, -1, "" },
        { { "read", "--block", "65536", "--channels", "4, 3" }, 65536, 3, 2, "" },
        { { "read", "--channels", "1024,1" }, 512, 1023, 0, "" },
        { { "read", "--block", "0" }, 0, 0, 0, "--block takes a number of samples from 1 to 65536, not '0'" },
        { { "read", "--block", "65537" }, 0, 0, 0, "--block takes a number of samples from 1 to 65536, not '65537'" },
        { { "read", "--block", "+5" }, 0, 0, 0, "--block takes a number of samples from 1 to 65536, not '+5'" },
        { { "read", "--channels", "1,2,3" }, 0, 0, 0, "--channels takes one or two channel numbers such as 1 or 1,2, not '1,2,3'" },
        { { "read", "--channels", "0" }, 0, 0, 0, "--channels takes one or two channel numbers such as 1 or 1,2, not '0'" },
        { { "read", "--channels", "" }, 0, 0, 0, "--channels takes one or two channel numbers such as 1 or 1,2, not ''" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        CliOptions options;
        // Has to succeed for the out-of-range rows too, as the limits belong to readInput().
        ASSERT_EQ (options.parse (c.args, valueOptions, {}), juce::String());

        // No row expects -7, so a successful readInput() that left an output unwritten would fail
        // the comparisons below.
        int channels[2] { -7, -7 };
        int block = -7;
        const auto error = options.readInput (channels, block);
        EXPECT_EQ (error, juce::String (c.error));

        if (error.isEmpty())
        {
            EXPECT_EQ (block, c.block);
            EXPECT_EQ (channels[0], c.first);
            EXPECT_EQ (channels[1], c.second);
        }
    }
}

TEST (CliOptions, JobsAndSyncOptionsAreReadOrRefusedWithTheValueGiven)
{
    const juce::StringArray options { "--jobs", "--freewheel", "--offset" };

    CliOptions good;
    ASSERT_EQ (good.parse ({ "read", "--jobs", "3", "--freewheel", "2.5", "--offset", "-00:00:10:00" }, options, {}), juce::String());

    int channels[2] {};
    int block = 0, jobs = 0;
    EXPECT_EQ (good.readBatch (channels, block, jobs), juce::String());
    EXPECT_EQ (jobs, 3);

    SyncSettings sync;
    EXPECT_EQ (good.readSync (sync), juce::String());
    // Exact comparison works because 2.5 has an exact binary representation.
    EXPECT_EQ (sync.freewheelSeconds, 2.5);
    EXPECT_EQ (sync.offset.toString(), "-00:00:10:00");

    // Left out, they keep their defaults.
    CliOptions none;
    ASSERT_EQ (none.parse ({ "read" }, options, {}), juce::String());
    SyncSettings untouched;
    EXPECT_EQ (none.readSync (untouched), juce::String());
    EXPECT_EQ (untouched.freewheelSeconds, SyncSettings::defaultFreewheelSeconds);
    EXPECT_TRUE (untouched.offset.isZero());

    CliOptions bad;
    // Each value is just past its limit or beyond a day, yet all three parse, because parse() does
    // not look at what values mean.
    ASSERT_EQ (bad.parse ({ "read", "--jobs", "1025", "--freewheel", "11", "--offset", "25:00:00:00" }, options, {}), juce::String());
    EXPECT_EQ (bad.readBatch (channels, block, jobs), "--jobs takes a number of files to read at once from 1 to 1024, not '1025'");
    EXPECT_EQ (bad.readSync (sync), "--freewheel takes a number of seconds from 0 to 10, not '11'");

    // With both values bad, readSync() reports the freewheel time, so the offset's message needs
    // options in which it is the only mistake.
    CliOptions badOffset;
    ASSERT_EQ (badOffset.parse ({ "read", "--offset", "25:00:00:00" }, options, {}), juce::String());
    EXPECT_EQ (badOffset.readSync (sync), "--offset takes a timecode such as 01:00:00:00 or -00:00:10:00, not '25:00:00:00'");
}

TEST (CliOptions, AnOffsetIsRefusedOnceTheRateReadLacksItsFrames)
{
    struct Case
    {
        const char* offset;
        FrameRate rate;
        const char* error;
    };
    // Frames count from 0, so 25 fps ends at frame 24 and an offset with frame 25 is the first
    // refused. The sign makes no difference. In drop frame no label 00:01:00:00 exists, but as an
    // offset it is accepted.
    const Case cases[] = {
        { "00:00:00:27", { 25, false }, "--offset 00:00:00:27 has more frames than 25 fps has" },
        { "-00:00:01:25", { 25, false }, "--offset -00:00:01:25 has more frames than 25 fps has" },
        { "00:00:00:24", { 24, false }, "--offset 00:00:00:24 has more frames than 24 fps has" },
        { "00:00:00:24", { 24, false, true }, "--offset 00:00:00:24 has more frames than 23.976 fps has" },
        { "00:00:00:24", { 25, false }, "" },
        { "00:00:00:29", { 30, false }, "" },
        { "00:00:00:29", { 30, false, true }, "" },
        { "00:01:00:00", { 30, true }, "" },
        { "00:00:00:29", {}, "" }, // not read yet
    };

    // The dereference relies on each offset in the table parsing without a rate, even those a rate
    // later refuses.
    for (const auto& c : cases)
        EXPECT_EQ (CliOptions::offsetRateError (*SyncOffset::parse (c.offset), c.rate), juce::String (c.error))
            << c.offset << " at " << c.rate.toLabel();
}

TEST (CliOptions, ReadAndMtcRefuseAnOffsetTheRecordingsRateLacksWithOneLine)
{
    struct Run
    {
        int code = -1;
        juce::String out, err;
    };
    const auto run = [] (const juce::StringArray& args) {
        std::ostringstream out, err;
        CliContext context { out, err };
        Run r;
        r.code = runTicklaneCli (args, context);
        r.out = out.str();
        r.err = err.str();
        return r;
    };

    OfflineFixtures::TempFolder temp;

    struct Case
    {
        const char* rate;
        const char* offset;
        int code;
        const char* error; // for a refusal
        FrameRate frameRate;
        juce::int64 shift; // otherwise: what the offset adds once the rate is read
    };
    // At 30 drop frame the labels 00:01:00:00 and 00:01:00:01 are skipped. Both count as 1800
    // frames, the number of 00:01:00:02 (60 * 30 + 2 - 2), hence -1800 and not -1801 in the last
    // row.
    const Case cases[] = {
        { "25", "00:00:00:27", 1, "ticklane-cli: --offset 00:00:00:27 has more frames than 25 fps has\n", {}, 0 },
        { "25", "-00:00:00:25", 1, "ticklane-cli: --offset -00:00:00:25 has more frames than 25 fps has\n", {}, 0 },
        { "24", "00:00:00:24", 1, "ticklane-cli: --offset 00:00:00:24 has more frames than 24 fps has\n", {}, 0 },
        { "25", "00:00:00:24", 0, "", { 25, false }, 24 },
        { "30", "00:00:00:27", 0, "", { 30, false }, 27 },
        { "30df", "00:01:00:00", 0, "", { 30, true }, 1800 },
        { "30df", "-00:01:00:01", 0, "", { 30, true }, -1800 },
    };

    // Each frame's timecode, and whether the rate was known when it was read.
    const auto framesOf = [] (const juce::String& json) {
        std::vector<std::pair<juce::String, bool>> result;

        const auto report = juce::JSON::parse (json);

        // getArray() gives null when the output is not the expected JSON, so the list stays empty
        // and the count checks at the end of the loop fail.
        if (const auto* frames = report["frames"].getArray())
            for (const auto& f : *frames)
                result.emplace_back (f["timecode"].toString(), ! f["fps"].isVoid());

        return result;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.offset) + " at " + c.rate);
        const auto file = temp.folder.getChildFile (juce::String ("ltc-") + c.rate + ".wav").getFullPathName();

        // Cases of the same rate share one recording, so the three at 25 fps generate it once.
        if (! juce::File (file).existsAsFile())
        {
            ASSERT_EQ (run ({ "generate", file, "--rate", c.rate, "--start", "01:00:00:06", "--duration", "00:00:03:00" }).code, 0);
        }

        const auto read = run ({ "read", file, "--json", "--offset", c.offset });
        EXPECT_EQ (read.code, c.code) << read.err;

        if (c.code != 0)
        {
            // Comparing the whole error output also proves that nothing else was printed beside
            // the one line.
            EXPECT_EQ (read.err, juce::String (c.error));

            const auto mtc = run ({ "mtc", file, "--hex", "--offset", c.offset });
            EXPECT_EQ (mtc.code, c.code);
            EXPECT_EQ (mtc.err, juce::String (c.error));
            continue;
        }

        EXPECT_TRUE (read.err.isEmpty()) << read.err;
        const auto plain = framesOf (run ({ "read", file, "--json" }).out);
        const auto shifted = framesOf (read.out);
        // Must stop the test on a mismatch, as the loop indexes both lists with the same i.
        ASSERT_EQ (shifted.size(), plain.size());
        int compared = 0;

        // The frame on which the rate is read was labelled before it; the offset counts from the next.
        for (size_t i = 1; i < plain.size(); ++i)
        {
            if (! plain[i - 1].second)
                continue;

            const auto label = TimecodeArithmetic::parseStrict (plain[i].first, c.frameRate);
            ASSERT_TRUE (label.has_value()) << plain[i].first;
            // The shift is added in frames and carries over: at 25 fps, 01:00:00:10 plus 24 gives
            // 01:00:01:09.
            EXPECT_EQ (shifted[i].first, TimecodeArithmetic::offset (*label, c.shift, c.frameRate).toString()) << plain[i].first;
            ++compared;
        }

        // Keeps the loop from passing by skipping frames: of the 3 seconds recorded, more than 2
        // must have been compared, so over 50 frames at 25 fps.
        EXPECT_GT (compared, 2 * c.frameRate.framesPerSecond);
    }
}
