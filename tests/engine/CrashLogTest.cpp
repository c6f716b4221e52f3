/*
 * Checks the crash log from its text to the file a dying process leaves behind. Text building,
 * system names and signal descriptions are compared directly, then the writer is tried on
 * temporary folders. Outside Windows, a forked child installs the handler and raises a real
 * signal, and the parent reads the log from disk afterwards.
 */
#include "engine/CrashLog.h"

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>

namespace
{
// Reads the raw bytes with no treatment of line ends, so a CR stays visible to the caller. A file
// that can't be read gives an empty string, which fails the comparisons made on it.
juce::String readBytes (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data.toString();
}

// Only picks a path that isn't taken yet and creates nothing, so the writer has to make the folder
// itself. The caller deletes it at the end.
juce::File freshFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getNonexistentChildFile ("crash-log-test", {}, false);
}
} // namespace

//==============================================================================
TEST (CrashLog, PutsTimeSystemStackAndCauseInOrder)
{
    // Months count from 0 in juce::Time, so 2 is March. The time is given as local time, which
    // keeps the expected text the same in any time zone.
    const juce::Time recordedAt (2023, 2, 5, 9, 5, 7, 0, true);
    const auto text = buildCrashLogText (recordedAt, juce::SystemStats::Windows11,
                                         "0: main\n1: start", "Signal SIGSEGV (11)");

    EXPECT_EQ (text, "Stack trace recorded on 5 Mar 2023 9:05:07\n"
                     "Operating system: Windows 11\n"
                     "\n"
                     "0: main\n1: start\n"
                     "\n"
                     "Signal SIGSEGV (11)");
}

TEST (CrashLog, NamesOnlyTheKnownWindowsVersions)
{
    using OS = juce::SystemStats;
    const std::pair<OS::OperatingSystemType, const char*> cases[] = {
        { OS::Win2000, "Windows 2000" },   { OS::WinXP, "Windows XP" },         { OS::WinVista, "Windows Vista" },
        { OS::Windows7, "Windows 7" },     { OS::Windows8_0, "Windows 8.0" },   { OS::Windows8_1, "Windows 8.1" },
        { OS::Windows10, "Windows 10" },   { OS::Windows11, "Windows 11" },     { OS::Linux, "Unknown OS" },
        { OS::MacOSX_10_15, "Unknown OS" }, { OS::UnknownOS, "Unknown OS" },    { OS::Windows, "Unknown OS" },
    };

    // The plain Windows value carries no version, so it is expected to read as unknown, like the
    // systems that aren't Windows.
    for (auto [system, name] : cases)
        EXPECT_EQ (getCrashLogSystemName (system), name) << name;
}

#if ! JUCE_WINDOWS
TEST (CrashLog, DescribesTheSignalByNameAndNumber)
{
    // A number without a known name, such as 42, is still reported, just without the name and the
    // brackets.
    const std::pair<int, const char*> cases[] = {
        { SIGSEGV, "Signal SIGSEGV (11)" }, { SIGBUS, "Signal SIGBUS (7)" },   { SIGILL, "Signal SIGILL (4)" },
        { SIGFPE, "Signal SIGFPE (8)" },    { SIGABRT, "Signal SIGABRT (6)" }, { SIGSYS, "Signal SIGSYS (31)" },
        { 42, "Signal 42" },
    };

    // Outside Windows the pointer argument carries the signal number itself and points at nothing.
    // Widening to a pointer-sized integer first makes the cast match in width.
    for (auto [signal, text] : cases)
        EXPECT_EQ (describeCrash ((void*) (juce::pointer_sized_int) signal), text);
}
#endif

TEST (CrashLog, FileLivesInTheApplicationDataFolder)
{
    const auto expected = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                              .getChildFile (".config/Quillmarsh/Ticklane/CrashLog.txt");
    EXPECT_EQ (getCrashLogFile(), expected);
}

//==============================================================================
TEST (CrashLog, WritesEveryLineEndAsCrLf)
{
    const auto folder = freshFolder();
    const auto file = folder.getChildFile ("nested/CrashLog.txt");

    // A lone LF gains a CR, an existing CR LF isn't doubled, an empty line survives, and nothing
    // is added after the last line.
    ASSERT_TRUE (writeCrashLog (file, "first\nsecond\r\nthird\n\nlast"));
    EXPECT_EQ (readBytes (file), "first\r\nsecond\r\nthird\r\n\r\nlast");

    folder.deleteRecursively();
}

TEST (CrashLog, ReplacesAnOlderLogWhole)
{
    const auto folder = freshFolder();
    const auto file = folder.getChildFile ("CrashLog.txt");

    // Fifty lines come first so that a write which failed to truncate would leave a tail behind
    // "new".
    ASSERT_TRUE (writeCrashLog (file, juce::String::repeatedString ("an older and much longer log\n", 50)));
    ASSERT_TRUE (writeCrashLog (file, "new"));
    EXPECT_EQ (readBytes (file), "new");

    folder.deleteRecursively();
}

//==============================================================================
#if ! JUCE_WINDOWS
namespace
{
// Runs in the death test's child, so the handler is never installed in the test process. If raise
// came back, abort would end the child with SIGABRT and the expected SIGKILL would not be met.
[[noreturn]] void crashWith (int signal)
{
    installCrashLogHandler();
    std::raise (signal);
    std::abort();
}
} // namespace

TEST (CrashLogDeathTest, CrashedProcessLeavesOnlyItsOwnLog)
{
    ::testing::FLAGS_gtest_death_test_style = "fast";
    const auto log = getCrashLogFile();
    // With the old log gone, whatever is read below was written by the child.
    log.getParentDirectory().deleteRecursively();

    // The framework ends the process itself once the handler has returned.
    EXPECT_EXIT (crashWith (SIGSEGV), ::testing::KilledBySignal (SIGKILL), "");

    auto text = readBytes (log);
    EXPECT_TRUE (text.startsWith ("Stack trace recorded on ")) << text;
    EXPECT_TRUE (text.contains ("\r\nOperating system: Unknown OS\r\n\r\n")) << text;
    EXPECT_TRUE (text.endsWith ("\r\n\r\nSignal SIGSEGV (11)")) << text;
    // Once the CR LF pairs are removed, any LF left over must have stood alone.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";
    EXPECT_GT (text.length(), 200) << "a stack trace is there";
    std::cout << text.replace ("\r", "<CR>") << std::endl;

    EXPECT_EXIT (crashWith (SIGFPE), ::testing::KilledBySignal (SIGKILL), "");

    text = readBytes (log);
    EXPECT_TRUE (text.endsWith ("Signal SIGFPE (8)")) << text;
    // Equal first and last positions mean the heading occurs once, so the second crash replaced
    // the log and did not append to it.
    EXPECT_EQ (text.indexOf ("Stack trace recorded on"), text.lastIndexOf ("Stack trace recorded on"));
    EXPECT_FALSE (text.contains ("SIGSEGV"));
}
#endif
