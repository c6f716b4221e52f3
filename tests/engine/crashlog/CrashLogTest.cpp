#include "engine/crashlog/CrashLog.h"
#include "support/TemporaryFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <new>
#include <string>

//==============================================================================
// Counts what is allocated through new while a test asks for it, to show that the crash handler
// formats nothing on the heap. Everything else passes straight through to malloc and free.
namespace
{
std::atomic<bool> countingAllocations { false };
std::atomic<int> allocationsCounted { 0 };

void* allocate (std::size_t size)
{
    if (countingAllocations.load())
        ++allocationsCounted;

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }

// The library's temporary buffers (std::stable_sort) come from the non-throwing forms, and go
// back through the delete above: they must come from malloc too.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    if (countingAllocations.load())
        ++allocationsCounted;

    return std::malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace
{
juce::String readBytes (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data.toString();
}

juce::File freshFolder()
{
    return TemporaryFolders::unique ("crash-log-test");
}
} // namespace

//==============================================================================
TEST (CrashLog, PutsTimeSystemStackAndCauseInOrder)
{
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

TEST (CrashLog, HandlerFormatsTheMomentAsTheFrameworkDoes)
{
    char text[64];
    EXPECT_EQ (juce::String (text, formatCrashLogTime (2023, 3, 5, 9, 5, 7, text, sizeof (text))), "5 Mar 2023 9:05:07");
    EXPECT_EQ (juce::String (text, formatCrashLogTime (1999, 12, 31, 23, 59, 59, text, sizeof (text))), "31 Dec 1999 23:59:59");

#if ! JUCE_WINDOWS
    // On Linux the handler works from seconds since 1970 shifted into local time (Windows hands
    // it the calendar fields); the calendar must
    // agree with the framework's across leap days, century rules and the 2038 boundary.
    const juce::int64 seconds[] = {
        0, 59, 86399, 86400,
        951782400,  // 29 Feb 2000
        951868800,  // 1 Mar 2000
        1709164800, // 29 Feb 2024
        1709251199, // 29 Feb 2024 23:59:59
        1677992707, // 5 Mar 2023
        4107542400, // 1 Mar 2100: no leap day that year
        4102444800, // 1 Jan 2100
        2147483647, 2147483648,
        1735689599, // 31 Dec 2024 23:59:59
    };

    // Zones written out as rules, so that no time-zone database is needed.
    const char* const zones[] = { "UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "XST+3:30" };
    const auto* const originalZone = std::getenv ("TZ");
    const std::string restoreZone = originalZone != nullptr ? originalZone : "";

    for (const auto* zone : zones)
    {
        ::setenv ("TZ", zone, 1);
        ::tzset();

        for (const auto s : seconds)
        {
            const auto asTime = (std::time_t) s;
            std::tm local {};
            ASSERT_NE (::localtime_r (&asTime, &local), nullptr);

            const auto length = formatCrashLogTime (s + local.tm_gmtoff, text, sizeof (text));
            EXPECT_EQ (juce::String (text, length), juce::Time (s * 1000).toString (true, true, true, true))
                << s << " in " << zone;
        }
    }

    if (originalZone != nullptr)
        ::setenv ("TZ", restoreZone.c_str(), 1);
    else
        ::unsetenv ("TZ");

    ::tzset();
#endif

    // A buffer that is too short is cut, never overrun.
    char shortBuffer[6] = { 'x', 'x', 'x', 'x', 'x', 'x' };
    EXPECT_EQ (formatCrashLogTime (2023, 3, 5, 9, 5, 7, shortBuffer, 5), 4u);
    EXPECT_STREQ (shortBuffer, "5 Ma");
    EXPECT_EQ (shortBuffer[5], 'x');
}

TEST (CrashLog, NamesOnlyTheKnownWindowsVersions)
{
    using OS = juce::SystemStats;
    const std::pair<OS::OperatingSystemType, const char*> cases[] = {
        { OS::Win2000, "Windows 2000" },
        { OS::WinXP, "Windows XP" },
        { OS::WinVista, "Windows Vista" },
        { OS::Windows7, "Windows 7" },
        { OS::Windows8_0, "Windows 8.0" },
        { OS::Windows8_1, "Windows 8.1" },
        { OS::Windows10, "Windows 10" },
        { OS::Windows11, "Windows 11" },
        { OS::Linux, "Unknown OS" },
        { OS::MacOSX_10_15, "Unknown OS" },
        { OS::UnknownOS, "Unknown OS" },
        { OS::Windows, "Unknown OS" },
    };

    for (auto [system, name] : cases)
        EXPECT_EQ (getCrashLogSystemName (system), name) << name;
}

#if ! JUCE_WINDOWS
TEST (CrashLog, DescribesTheSignalByNameAndNumber)
{
    const std::pair<int, const char*> cases[] = {
        { SIGSEGV, "Signal SIGSEGV (11)" },
        { SIGBUS, "Signal SIGBUS (7)" },
        { SIGILL, "Signal SIGILL (4)" },
        { SIGFPE, "Signal SIGFPE (8)" },
        { SIGABRT, "Signal SIGABRT (6)" },
        { SIGSYS, "Signal SIGSYS (31)" },
        { 42, "Signal 42" },
    };

    for (auto [signal, text] : cases)
    {
        EXPECT_EQ (describeCrash ((void*) (juce::pointer_sized_int) signal), text);

        char buffer[64];
        EXPECT_EQ (juce::String (buffer, describeSignal (signal, buffer, sizeof (buffer))), text);
    }
}
#endif

TEST (CrashLog, FileLivesInTheApplicationDataFolder)
{
#if JUCE_WINDOWS
    const auto expected = juce::File (juce::SystemStats::getEnvironmentVariable ("APPDATA", {}))
                              .getChildFile ("Quillmarsh\\Ticklane\\CrashLog.txt");
#else
    const auto expected = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                              .getChildFile (".config/Quillmarsh/Ticklane/CrashLog.txt");
#endif
    EXPECT_EQ (getCrashLogFile(), expected);
}

//==============================================================================
TEST (CrashLog, WritesEveryLineEndAsCrLf)
{
    const auto folder = freshFolder();
    const auto file = folder.getChildFile ("nested/CrashLog.txt");

    ASSERT_TRUE (writeCrashLog (file, "first\nsecond\r\nthird\n\nlast"));
    EXPECT_EQ (readBytes (file), "first\r\nsecond\r\nthird\r\n\r\nlast");

    folder.deleteRecursively();
}

TEST (CrashLog, ReplacesAnOlderLogWhole)
{
    const auto folder = freshFolder();
    const auto file = folder.getChildFile ("CrashLog.txt");

    ASSERT_TRUE (writeCrashLog (file, juce::String::repeatedString ("an older and much longer log\n", 50)));
    ASSERT_TRUE (writeCrashLog (file, "new"));
    EXPECT_EQ (readBytes (file), "new");

    folder.deleteRecursively();
}

//==============================================================================
#if JUCE_WINDOWS
namespace
{
void writeWhereNothingCanBe()
{
    installCrashLogHandler();
    // Not through null: Wine keeps the lowest page mapped for old programs. No x86-64 process
    // can map a non-canonical address. Through a volatile pointer, so the store stays.
    int* volatile nowhere = reinterpret_cast<int*> (0xdead0000dead0000ull);
    *nowhere = 1;
}

bool endedByAccessViolation (int exitCode)
{
    return (unsigned int) exitCode == 0xc0000005u;
}
} // namespace

TEST (CrashLogDeathTest, AccessViolationLeavesALogNamingWindowsAndTheException)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    const auto log = getCrashLogFile();
    log.getParentDirectory().deleteRecursively();

    EXPECT_EXIT (writeWhereNothingCanBe(), endedByAccessViolation, "");

    const auto text = readBytes (log);
    EXPECT_TRUE (text.startsWith ("Stack trace recorded on ")) << text;
    EXPECT_TRUE (text.contains ("\r\nOperating system: Windows ")) << text;
    EXPECT_FALSE (text.contains ("Unknown OS")) << text;
    EXPECT_TRUE (text.contains ("\r\n\r\nException 0xc0000005 at address 0x")) << text;
    // The frames name the program and where in it they lie.
    EXPECT_TRUE (text.contains ("\r\n0: ")) << text;
    EXPECT_TRUE (text.contains ("engine_tests.exe+0x")) << text;
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";
    std::cout << text.replace ("\r", "<CR>") << std::endl;
}
#endif

#if ! JUCE_WINDOWS
namespace
{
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
    log.getParentDirectory().deleteRecursively();

    // The framework ends the process itself once the handler has returned.
    EXPECT_EXIT (crashWith (SIGSEGV), ::testing::KilledBySignal (SIGKILL), "");

    auto text = readBytes (log);
    EXPECT_TRUE (text.startsWith ("Stack trace recorded on ")) << text;
    EXPECT_TRUE (text.contains ("\r\nOperating system: Unknown OS\r\n\r\n")) << text;
    EXPECT_TRUE (text.endsWith ("\r\n\r\nSignal SIGSEGV (11)")) << text;
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";
    EXPECT_GT (text.length(), 200) << "a stack trace is there";
    std::cout << text.replace ("\r", "<CR>") << std::endl;

    EXPECT_EXIT (crashWith (SIGFPE), ::testing::KilledBySignal (SIGKILL), "");

    text = readBytes (log);
    EXPECT_TRUE (text.endsWith ("Signal SIGFPE (8)")) << text;
    EXPECT_EQ (text.indexOf ("Stack trace recorded on"), text.lastIndexOf ("Stack trace recorded on"));
    EXPECT_FALSE (text.contains ("SIGSEGV"));

    // Nothing but the log is left beside it.
    EXPECT_EQ (log.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories
                                                                   | juce::File::ignoreHiddenFiles,
                                                               "*"),
               1);
    EXPECT_EQ (log.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST (CrashLogDeathTest, LogGoesWhereItWasWhenTheHandlerWasInstalled)
{
    ::testing::FLAGS_gtest_death_test_style = "fast";
    const auto log = getCrashLogFile();
    log.getParentDirectory().deleteRecursively();

    const auto laterHome = TemporaryFolders::unique ("crash-log-later-home");

    // Anything the handler would look up at the time of the crash, such as the home folder,
    // may no longer be readable then.
    EXPECT_EXIT ({
        installCrashLogHandler();
        ::setenv ("HOME", laterHome.getFullPathName().toRawUTF8(), 1);
        std::raise (SIGSEGV);
        std::abort();
    },
                 ::testing::KilledBySignal (SIGKILL), "");

    EXPECT_TRUE (readBytes (log).endsWith ("Signal SIGSEGV (11)"));
    EXPECT_FALSE (laterHome.exists());
    laterHome.deleteRecursively();
}

TEST (CrashLogDeathTest, HandlerCreatesNothingOnTheHeap)
{
    ::testing::FLAGS_gtest_death_test_style = "fast";
    const auto log = getCrashLogFile();
    log.getParentDirectory().deleteRecursively();

    // Called directly, the handler returns once the log is written, and the child reports how
    // many allocations it made on the way.
    EXPECT_EXIT ({
        installCrashLogHandler();
        countingAllocations = true;
        crashHandler ((void*) (juce::pointer_sized_int) SIGBUS);
        countingAllocations = false;
        std::cerr << "allocations: " << allocationsCounted.load() << std::endl;
        std::_Exit (allocationsCounted.load() == 0 ? 0 : 1);
    },
                 ::testing::ExitedWithCode (0), "allocations: 0");

    const auto text = readBytes (log);
    EXPECT_TRUE (text.startsWith ("Stack trace recorded on ")) << text;
    EXPECT_TRUE (text.endsWith ("\r\n\r\nSignal SIGBUS (7)")) << text;
}
#endif
