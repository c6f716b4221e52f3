/*
 * Checks how a command line is split into positional arguments, options with values and flags, and
 * how the values are then turned into settings. Parsing looks only at the shape of the arguments
 * and at the lists of known option names. Ranges and formats are judged later by the read methods,
 * so a bad number passes the parse and is reported by the read that needs it. Both stages return
 * an error text, which is empty on success.
 */
#include "offline/CliOptions.h"

#include <gtest/gtest.h>

namespace
{
const juce::StringArray valueOptions { "--block", "--channels", "--offset" };
const juce::StringArray flagOptions { "--json", "--summary" };

/** What a parse left: the error, or the positional arguments, the values and the flags. */
juce::String describe (const juce::StringArray& args)
{
    CliOptions options;

    // A failed parse is described by its error alone, without looking at what was collected before
    // it.
    if (const auto error = options.parse (args, valueOptions, flagOptions); error.isNotEmpty())
        return "error: " + error;

    juce::StringArray parts { "[" + options.positional.joinIntoString (",") + "]" };

    // Goes through the known options and not the arguments, so the description has a fixed order
    // however the options were typed. It asks hasValue first, which keeps an option given as empty
    // apart from one left out.
    for (const auto& option : valueOptions)
        if (options.hasValue (option))
            parts.add (option + "=" + options.value (option));

    for (const auto& flag : flagOptions)
        if (options.has (flag))
            parts.add (flag);

    return parts.joinIntoString (" ");
}

// The first argument is the command's name: it is not among the positional ones, but errors
// mention it, as in "for read".
struct ParseCase
{
    juce::StringArray args;
    const char* result;
};
} // namespace

TEST (CliOptions, SplitsPositionalArgumentsValuesAndFlags)
{
    // An argument with an equals sign is split at the first one, so --channels=1=2 has the value
    // 1=2. When an option is repeated the last value counts, so --block 1 --block 2 leaves 2. A
    // flag takes no value, which makes --json=yes an unknown option as a whole.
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
    struct Case
    {
        juce::StringArray args;
        int block, first, second;
        const char* error;
    };
    // Channels are typed from 1 and stored from 0, so "4, 3" becomes 3 and 2 in the order given,
    // and a single "3" becomes 2 with -1 for no second channel. An empty --channels is refused and
    // does not fall back to the default. The zeros in the refused rows are not compared.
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
        // Even the rows with bad values must get through here, which shows that the refusal comes
        // from readInput.
        ASSERT_EQ (options.parse (c.args, valueOptions, {}), juce::String());

        // No row expects -7, so a result that readInput forgot to set would fail the comparison.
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
    // The list has no --block or --channels, so readBatch has to manage with both absent.
    const juce::StringArray options { "--jobs", "--freewheel", "--offset" };

    CliOptions good;
    // The offset starts with a dash and still counts as the value of --offset, because parse takes
    // the argument after a value option as it stands.
    ASSERT_EQ (good.parse ({ "read", "--jobs", "3", "--freewheel", "2.5", "--offset", "-00:00:10:00" }, options, {}), juce::String());

    int channels[2] {};
    int block = 0, jobs = 0;
    EXPECT_EQ (good.readBatch (channels, block, jobs), juce::String());
    EXPECT_EQ (jobs, 3);

    SyncSettings sync;
    EXPECT_EQ (good.readSync (sync), juce::String());
    EXPECT_EQ (sync.freewheelSeconds, 2.5);
    EXPECT_EQ (sync.offset.toString(), "-00:00:10:00");

    // Left out, they keep their defaults.
    CliOptions none;
    ASSERT_EQ (none.parse ({ "read" }, options, {}), juce::String());
    // Starts from default settings, so the checks below show that readSync changes nothing when
    // its options are absent.
    SyncSettings untouched;
    EXPECT_EQ (none.readSync (untouched), juce::String());
    EXPECT_EQ (untouched.freewheelSeconds, SyncSettings::defaultFreewheelSeconds);
    EXPECT_TRUE (untouched.offset.isZero());

    CliOptions bad;
    // Each number is just past its limit: 1025 files against 1024, and 11 seconds against 10.
    ASSERT_EQ (bad.parse ({ "read", "--jobs", "1025", "--freewheel", "11", "--offset", "25:00:00:00" }, options, {}), juce::String());
    EXPECT_EQ (bad.readBatch (channels, block, jobs), "--jobs takes a number of files to read at once from 1 to 1024, not '1025'");
    // The offset is wrong too, but readSync returns one error and the freewheel time comes first.
    // That is why the bad offset gets a parse of its own below.
    EXPECT_EQ (bad.readSync (sync), "--freewheel takes a number of seconds from 0 to 10, not '11'");

    CliOptions badOffset;
    ASSERT_EQ (badOffset.parse ({ "read", "--offset", "25:00:00:00" }, options, {}), juce::String());
    EXPECT_EQ (badOffset.readSync (sync), "--offset takes a timecode such as 01:00:00:00 or -00:00:10:00, not '25:00:00:00'");
}
