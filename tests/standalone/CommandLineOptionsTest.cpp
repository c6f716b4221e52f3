/*
 * Runs answerInformationalOptions on made-up command lines, with a string stream in place of the
 * console. An exit code means that the option was answered and the program can end, while an empty
 * optional lets the application start. A table covers which arguments count as options, and the
 * remaining tests look at the text written and at a stream that fails.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "standalone/CommandLineOptions.h"

using ZelStandalone::answerInformationalOptions;

namespace
{
struct OptionCase
{
    std::vector<const char*> arguments; // after the program's name
    std::optional<int> expectedExitCode;
    const char* expectedStart; // of the text written; empty: nothing is written
};

// Options match as whole words: one dash too few, capitals or an added "=2" make an argument
// unknown, and unknown arguments write nothing.
const OptionCase optionCases[] = {
    { {}, std::nullopt, "" },
    { { "--help" }, 0, "Usage: ticklane" },
    { { "-h" }, 0, "Usage: ticklane" },
    { { "--version" }, 0, "Ticklane " },
    // What a launcher or a session manager may pass is not ours to refuse.
    { { "--verbose", "file.ltc" }, std::nullopt, "" },
    { { "-help" }, std::nullopt, "" },
    { { "--HELP" }, std::nullopt, "" },
    { { "--version=2" }, std::nullopt, "" },
    // The first informational option wins, wherever it stands.
    { { "--version", "--help" }, 0, "Ticklane " },
    { { "x", "--help", "--version" }, 0, "Usage: ticklane" },
};
} // namespace

TEST (CommandLineOptionsTest, AnswersHelpAndVersionAndLetsEverythingElseStartTheApplication)
{
    for (const auto& c : optionCases)
    {
        // Built like the arguments of main: the program's name first and a null pointer last,
        // which the count leaves out. For "--help" the vector has three entries and the count is
        // 2.
        std::vector<const char*> argv { "Ticklane" };
        argv.insert (argv.end(), c.arguments.begin(), c.arguments.end());
        argv.push_back (nullptr);

        std::ostringstream out;
        const auto exitCode = answerInformationalOptions ((int) argv.size() - 1, argv.data(), out);

        std::string joined;
        for (const auto* a : c.arguments)
            joined += std::string (a) + " ";

        SCOPED_TRACE (joined);
        EXPECT_EQ (exitCode, c.expectedExitCode);
        // Searching backwards from position 0 can match only at the very start, so this tests a
        // prefix. An empty prefix matches any text, which is why silence is checked separately
        // below.
        EXPECT_EQ (out.str().rfind (c.expectedStart, 0), 0u) << out.str();

        if (*c.expectedStart == '\0')
        {
            EXPECT_TRUE (out.str().empty());
        }
    }
}

TEST (CommandLineOptionsTest, VersionIsOneLineWithTheBuildsVersion)
{
    const char* argv[] = { "Ticklane", "--version", nullptr };
    std::ostringstream out;

    EXPECT_EQ (answerInformationalOptions (2, argv, out), 0);
    // The whole output is compared, so this text has to change together with the program's
    // version.
    EXPECT_EQ (out.str(), "Ticklane 1.0.0\n");
}

TEST (CommandLineOptionsTest, HelpNamesBothOptionsAndGivesExamples)
{
    const char* argv[] = { "Ticklane", "--help", nullptr };
    std::ostringstream out;

    ASSERT_EQ (answerInformationalOptions (2, argv, out), 0);

    for (const auto* expected : { "--help", "--version", "Examples:", "MIDI Time Code" })
        EXPECT_NE (out.str().find (expected), std::string::npos) << expected;
}

TEST (CommandLineOptionsTest, AFailedWriteIsReportedThroughTheExitCode)
{
    const char* argv[] = { "Ticklane", "--version", nullptr };
    std::ostringstream out;
    // With badbit set beforehand, everything inserted into the stream fails, as on a closed
    // output.
    out.setstate (std::ios::badbit);

    EXPECT_EQ (answerInformationalOptions (2, argv, out), 1);
}
