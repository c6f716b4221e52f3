#include "CrashLogPlatform.h"
#include "engine/system/UserDataFolder.h"

#include <atomic>
#include <csignal>
#include <cstring>

using CrashLogPlatform::FixedText;

//==============================================================================
// Everything the handler needs besides the moment, the stack and the cause is worked out here,
// when the handler is installed. A crash can leave the allocator or any other lock of the
// process held, so the handler itself allocates nothing and formats only into fixed buffers.
namespace
{
const char* const monthNames[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

struct PreparedLog
{
    std::atomic<bool> ready { false };

    // The text between the time and the stack trace: line end, system, empty line.
    char systemText[128] = {};
};

PreparedLog prepared;
} // namespace

bool CrashLogPlatform::copyUtf8 (const juce::String& text, char* destination, std::size_t capacity)
{
    const auto bytes = text.getNumBytesAsUTF8();

    if (bytes + 1 > capacity)
        return false;

    std::memcpy (destination, text.toRawUTF8(), bytes + 1);
    return true;
}

//==============================================================================
juce::File getCrashLogFile()
{
    return juce::File (getUserApplicationDataSubFolder ({ "Quillmarsh", "Ticklane" }) + "CrashLog.txt");
}

juce::String getCrashLogSystemName (juce::SystemStats::OperatingSystemType system)
{
    using OS = juce::SystemStats;

    switch (system)
    {
        case OS::Win2000: return "Windows 2000";
        case OS::WinXP: return "Windows XP";
        case OS::WinVista: return "Windows Vista";
        case OS::Windows7: return "Windows 7";
        case OS::Windows8_0: return "Windows 8.0";
        case OS::Windows8_1: return "Windows 8.1";
        case OS::Windows10: return "Windows 10";
        case OS::Windows11: return "Windows 11";
        default: return "Unknown OS";
    }
}

std::size_t describeSignal (int signal, char* buffer, std::size_t size) noexcept
{
    const char* name = nullptr;

    switch (signal)
    {
        case SIGSEGV: name = "SIGSEGV"; break;
        case SIGILL: name = "SIGILL"; break;
        case SIGFPE: name = "SIGFPE"; break;
        case SIGABRT: name = "SIGABRT"; break;
#ifdef SIGBUS // neither on Windows
        case SIGBUS: name = "SIGBUS"; break;
#endif
#ifdef SIGSYS
        case SIGSYS: name = "SIGSYS"; break;
#endif
        default: break;
    }

    FixedText text { buffer, size };
    text.add ("Signal ");

    if (name == nullptr)
    {
        text.add ((juce::int64) signal);
        return text.length;
    }

    text.add (name);
    text.add (" (");
    text.add ((juce::int64) signal);
    text.add (")");
    return text.length;
}

std::size_t formatCrashLogTime (int year, int month, int day, int hours, int minutes, int seconds,
                                char* buffer, std::size_t size) noexcept
{
    FixedText text { buffer, size };
    text.add ((juce::int64) day);
    text.add (" ");
    text.add (monthNames[juce::jlimit (1, 12, month) - 1]);
    text.add (" ");
    text.add ((juce::int64) year);
    text.add (" ");
    text.add ((juce::int64) hours);
    text.add (":");
    text.addTwoDigits (minutes);
    text.add (":");
    text.addTwoDigits (seconds);
    return text.length;
}

std::size_t formatCrashLogTime (juce::int64 localSecondsSinceEpoch, char* buffer, std::size_t size) noexcept
{
    // Days since 1970 to a civil date, in whole 400-year eras of 146097 days; pure arithmetic,
    // because the C library's conversions may take locks.
    const auto floorDiv = [] (juce::int64 a, juce::int64 b) { return (a >= 0 ? a : a - b + 1) / b; };

    const auto days = floorDiv (localSecondsSinceEpoch, 86400);
    const auto secondOfDay = localSecondsSinceEpoch - days * 86400;

    const auto shifted = days + 719468; // days from 1 March of year 0
    const auto era = floorDiv (shifted, 146097);
    const auto dayOfEra = shifted - era * 146097;
    const auto yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const auto dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const auto monthFromMarch = (5 * dayOfYear + 2) / 153;
    const auto day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const auto month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    const auto year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    return formatCrashLogTime ((int) year, (int) month, (int) day,
                               (int) (secondOfDay / 3600), (int) (secondOfDay / 60 % 60), (int) (secondOfDay % 60),
                               buffer, size);
}

juce::String buildCrashLogText (juce::Time recordedAt,
                                juce::SystemStats::OperatingSystemType system,
                                const juce::String& stackTrace,
                                const juce::String& crashDescription)
{
    juce::String text;
    text << "Stack trace recorded on " << recordedAt.toString (true, true, true, true) << "\n"
         << "Operating system: " << getCrashLogSystemName (system) << "\n\n"
         << stackTrace << "\n\n"
         << crashDescription;
    return text;
}

bool writeCrashLog (const juce::File& logFile, const juce::String& text)
{
    // create() makes the missing folders; replaceWithText writes beside the file and moves the
    // result over it, so an older log is replaced whole or not at all.
    logFile.create();
    return logFile.replaceWithText (text, false, false, "\r\n");
}

//==============================================================================
void crashHandler (void* platformData)
{
    if (! prepared.ready.load())
        return;

    // Two threads can crash at once. The first one writes the log; any other waits here until
    // the process is ended, because returning would let the framework kill the process while
    // the log is still being written. A second crash on the writing thread itself gives up on
    // the log, so the process still dies instead of hanging.
    static std::atomic<juce::Thread::ThreadID> writingThread { nullptr };
    const auto self = juce::Thread::getCurrentThreadId();
    juce::Thread::ThreadID expected = nullptr;

    if (! writingThread.compare_exchange_strong (expected, self))
    {
        if (expected == self)
            return;

        // Bounded all the same: the writer's time limit ends the whole process.
        CrashLogPlatform::waitForProcessEnd();
    }

    CrashLogPlatform::writeLog (platformData, prepared.systemText);
}

void installCrashLogHandler()
{
    // Disarmed while the buffers change, in case a crash comes in between.
    prepared.ready = false;

    const auto logFile = getCrashLogFile();
    const auto systemText = "\r\nOperating system: "
        + getCrashLogSystemName (juce::SystemStats::getOperatingSystemType()) + "\r\n\r\n";

    if (! CrashLogPlatform::copyUtf8 (systemText, prepared.systemText, sizeof (prepared.systemText))
        || ! CrashLogPlatform::prepare (logFile))
        return;

    prepared.ready = true;
    juce::SystemStats::setApplicationCrashHandler (crashHandler);
}
