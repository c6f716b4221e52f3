#include "CrashLog.h"
#include "UserDataFolder.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>

#if JUCE_WINDOWS
    #include <windows.h>
#else
    #include <cerrno>
    #include <execinfo.h>
    #include <fcntl.h>
    #include <sys/stat.h>
    #include <unistd.h>
#endif

//==============================================================================
// Everything the handler needs besides the moment, the stack and the cause is worked out here,
// when the handler is installed. A crash can leave the allocator or any other lock of the
// process held, so the handler itself allocates nothing and formats only into fixed buffers.
namespace
{
constexpr std::size_t maxPathBytes = 4096;

// Longer than any crash should take to log; after this the process is ended without a log.
constexpr unsigned int handlerTimeLimitSeconds = 5;

const char* const monthNames[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

/** Appends to a fixed buffer and silently stops at its end. */
struct FixedText
{
    char* data;
    std::size_t capacity;
    std::size_t length = 0;

    void add (const char* text) noexcept
    {
        while (*text != 0 && length + 1 < capacity)
            data[length++] = *text++;

        data[length] = 0;
    }

    void add (juce::int64 number) noexcept
    {
        char digits[24];
        int n = 0;
        auto magnitude = number < 0 ? 0 - (juce::uint64) number : (juce::uint64) number;

        do
        {
            digits[n++] = (char) ('0' + (int) (magnitude % 10));
            magnitude /= 10;
        } while (magnitude != 0);

        if (number < 0)
            add ("-");

        char text[2] = {};

        while (n > 0)
        {
            text[0] = digits[--n];
            add (text);
        }
    }

    void addTwoDigits (int number) noexcept
    {
        if (number < 10)
            add ("0");

        add ((juce::int64) number);
    }

    void addHex (juce::uint64 number) noexcept
    {
        char text[2] = {};
        bool started = false;

        for (int shift = 60; shift >= 0; shift -= 4)
        {
            const auto digit = (int) ((number >> shift) & 0xf);
            started = started || digit != 0 || shift == 0;

            if (started)
            {
                text[0] = "0123456789abcdef"[digit];
                add (text);
            }
        }
    }
};

/** Copies a String into a fixed buffer as UTF-8; false when it does not fit. */
bool copyUtf8 (const juce::String& text, char* destination, std::size_t capacity)
{
    const auto bytes = text.getNumBytesAsUTF8();

    if (bytes + 1 > capacity)
        return false;

    std::memcpy (destination, text.toRawUTF8(), bytes + 1);
    return true;
}

struct PreparedLog
{
    std::atomic<bool> ready { false };

    // The text between the time and the stack trace: line end, system, empty line.
    char systemText[128] = {};

#if JUCE_WINDOWS
    WCHAR logPath[maxPathBytes] = {};
    WCHAR tempPath[maxPathBytes] = {};
    HANDLE crashStarted = nullptr;
    HANDLE logWritten = nullptr;
#else
    char logPath[maxPathBytes] = {};
    char tempPath[maxPathBytes] = {};
    char scratchPath[maxPathBytes] = {};
    long utcOffsetSeconds = 0;
#endif
};

PreparedLog prepared;

//==============================================================================
#if ! JUCE_WINDOWS
void writeAll (int fd, const char* data, std::size_t size) noexcept
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return;

        data += written;
        size -= (std::size_t) written;
    }
}

void writeText (int fd, const char* text) noexcept
{
    writeAll (fd, text, std::strlen (text));
}

/** Copies a file's content from its start, writing each line feed as CR LF. */
void copyWithCrLf (int from, int to) noexcept
{
    char in[512];
    char out[2 * sizeof (in)];
    char previous = 0;

    if (::lseek (from, 0, SEEK_SET) != 0)
        return;

    for (;;)
    {
        const auto got = ::read (from, in, sizeof (in));

        if (got < 0 && errno == EINTR)
            continue;

        if (got <= 0)
            return;

        std::size_t n = 0;

        for (ssize_t i = 0; i < got; ++i)
        {
            if (in[i] == '\n' && previous != '\r')
                out[n++] = '\r';

            out[n++] = in[i];
            previous = in[i];
        }

        writeAll (to, out, n);
    }
}

/** Creates every missing folder above a file, as File::create does. */
void createParentFolders (const char* filePath) noexcept
{
    char path[maxPathBytes];
    std::strncpy (path, filePath, sizeof (path) - 1);
    path[sizeof (path) - 1] = 0;

    for (auto* c = path + 1; *c != 0; ++c)
    {
        if (*c == '/')
        {
            *c = 0;
            ::mkdir (path, 0755);
            *c = '/';
        }
    }
}

void writeLogNow (int signal) noexcept
{
    // The stack first, so that it starts as close to the crash as possible.
    void* frames[128];
    const auto numFrames = ::backtrace (frames, (int) (sizeof (frames) / sizeof (frames[0])));

    timespec now {};
    ::clock_gettime (CLOCK_REALTIME, &now);

    char timeText[64];
    formatCrashLogTime ((juce::int64) now.tv_sec + prepared.utcOffsetSeconds, timeText, sizeof (timeText));

    char cause[64];
    describeSignal (signal, cause, sizeof (cause));

    createParentFolders (prepared.logPath);

    const auto out = ::open (prepared.tempPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

    if (out < 0)
        return;

    writeText (out, "Stack trace recorded on ");
    writeText (out, timeText);
    writeText (out, prepared.systemText);

    // The symbols are written straight to a file, which needs no memory; the file then gets
    // the log's line ends on the way into the log.
    const auto scratch = ::open (prepared.scratchPath, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);

    if (scratch >= 0)
    {
        ::unlink (prepared.scratchPath);
        ::backtrace_symbols_fd (frames, numFrames, scratch);
        copyWithCrLf (scratch, out);
        ::close (scratch);
    }

    writeText (out, "\r\n\r\n");
    writeText (out, cause);
    ::close (out);

    // The older log is replaced whole or not at all.
    if (::rename (prepared.tempPath, prepared.logPath) != 0)
        ::unlink (prepared.tempPath);
}
#endif

//==============================================================================
#if JUCE_WINDOWS
void writeAll (HANDLE file, const char* data, std::size_t size) noexcept
{
    while (size > 0)
    {
        DWORD written = 0;

        if (! WriteFile (file, data, (DWORD) juce::jmin (size, (std::size_t) 65536), &written, nullptr) || written == 0)
            return;

        data += written;
        size -= written;
    }
}

void writeText (HANDLE file, const char* text) noexcept
{
    writeAll (file, text, std::strlen (text));
}

void createParentFolders (const WCHAR* filePath) noexcept
{
    WCHAR path[maxPathBytes];
    lstrcpynW (path, filePath, (int) maxPathBytes);

    for (auto* c = path + 1; *c != 0; ++c)
    {
        if (*c == L'\\' && c[-1] != L':')
        {
            *c = 0;
            CreateDirectoryW (path, nullptr);
            *c = L'\\';
        }
    }
}

DWORD WINAPI watchCrashHandler (void*)
{
    // Sleeps until a crash begins; a handler that has not finished in time (a lock held by the
    // crashed thread, a dead disk) must not keep the process alive, nor the other threads that
    // crashed meanwhile and wait for it.
    WaitForSingleObject (prepared.crashStarted, INFINITE);

    if (WaitForSingleObject (prepared.logWritten, handlerTimeLimitSeconds * 1000) != WAIT_OBJECT_0)
        TerminateProcess (GetCurrentProcess(), 3);

    return 0;
}

// One line per frame: its number, the module it lies in and the offset into that module
// ("3: Ticklane.exe+0x3270c1"), which addr2line turns into a function and line with the
// program's symbols. The framework has no trace of its own in MinGW builds; this one also
// keeps off the heap.
void writeStackTrace (HANDLE file) noexcept
{
    void* frames[62];
    const auto numFrames = CaptureStackBackTrace (0, (DWORD) (sizeof (frames) / sizeof (frames[0])), frames, nullptr);

    for (USHORT i = 0; i < numFrames; ++i)
    {
        char line[600];
        FixedText text { line, sizeof (line) };
        text.add ((juce::int64) i);
        text.add (": ");

        HMODULE module = nullptr;
        WCHAR path[MAX_PATH] = {};

        if (GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                (LPCWSTR) frames[i], &module)
            && GetModuleFileNameW (module, path, MAX_PATH) > 0)
        {
            const WCHAR* name = path;

            for (const auto* c = path; *c != 0; ++c)
                if (*c == L'\\' || *c == L'/')
                    name = c + 1;

            char utf8Name[MAX_PATH * 3] = {};
            WideCharToMultiByte (CP_UTF8, 0, name, -1, utf8Name, (int) sizeof (utf8Name) - 1, nullptr, nullptr);
            text.add (utf8Name);
            text.add ("+0x");
            text.addHex ((juce::uint64) ((const char*) frames[i] - (const char*) module));
        }
        else
        {
            text.add ("0x");
            text.addHex ((juce::uint64) (juce::pointer_sized_uint) frames[i]);
        }

        text.add ("\r\n");
        writeAll (file, line, text.length);
    }
}

void writeLogNow (void* platformData)
{
    SYSTEMTIME now {};
    GetLocalTime (&now);

    char timeText[64];
    formatCrashLogTime (now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond,
                        timeText, sizeof (timeText));

    // Formatting the cause needs the heap on Windows; the watchdog bounds it.
    const auto cause = describeCrash (platformData);

    createParentFolders (prepared.logPath);

    const auto file = CreateFileW (prepared.tempPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);

    if (file == INVALID_HANDLE_VALUE)
        return;

    writeText (file, "Stack trace recorded on ");
    writeText (file, timeText);
    writeText (file, prepared.systemText);
    writeStackTrace (file);
    writeText (file, "\r\n");
    writeText (file, cause.toRawUTF8());
    CloseHandle (file);

    if (! MoveFileExW (prepared.tempPath, prepared.logPath, MOVEFILE_REPLACE_EXISTING))
        DeleteFileW (prepared.tempPath);
}
#endif
} // namespace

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
#if ! JUCE_WINDOWS
        case SIGBUS: name = "SIGBUS"; break;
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

juce::String describeCrash (void* platformData)
{
#if JUCE_WINDOWS
    const auto* pointers = static_cast<const EXCEPTION_POINTERS*> (platformData);

    if (pointers == nullptr || pointers->ExceptionRecord == nullptr)
        return "Exception: no details";

    const auto* record = pointers->ExceptionRecord;
    return "Exception 0x" + juce::String::toHexString ((juce::int64) record->ExceptionCode).paddedLeft ('0', 8)
        + " at address 0x" + juce::String::toHexString ((juce::pointer_sized_int) record->ExceptionAddress);
#else
    char text[64];
    describeSignal ((int) (juce::pointer_sized_int) platformData, text, sizeof (text));
    return text;
#endif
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
        for (;;)
        {
#if JUCE_WINDOWS
            Sleep (INFINITE);
#else
            ::pause();
#endif
        }
    }

#if JUCE_WINDOWS
    SetEvent (prepared.crashStarted);
    writeLogNow (platformData);
    SetEvent (prepared.logWritten);
#else
    // Only async-signal-safe calls follow; the alarm's default action still ends the process
    // should a write block for good.
    ::alarm (handlerTimeLimitSeconds);
    writeLogNow ((int) (juce::pointer_sized_int) platformData);
#endif
}

void installCrashLogHandler()
{
    // Disarmed while the buffers change, in case a crash comes in between.
    prepared.ready = false;

    const auto logFile = getCrashLogFile();
    const auto systemText = "\r\nOperating system: "
        + getCrashLogSystemName (juce::SystemStats::getOperatingSystemType()) + "\r\n\r\n";

    if (! copyUtf8 (systemText, prepared.systemText, sizeof (prepared.systemText)))
        return;

#if JUCE_WINDOWS
    const auto logPath = logFile.getFullPathName();
    const auto tempPath = logFile.getSiblingFile (".CrashLog.txt.tmp").getFullPathName();

    if ((std::size_t) logPath.length() + 1 > maxPathBytes || (std::size_t) tempPath.length() + 1 > maxPathBytes)
        return;

    logPath.copyToUTF16 ((juce::CharPointer_UTF16::CharType*) prepared.logPath, sizeof (prepared.logPath));
    tempPath.copyToUTF16 ((juce::CharPointer_UTF16::CharType*) prepared.tempPath, sizeof (prepared.tempPath));

    if (prepared.crashStarted == nullptr)
    {
        prepared.crashStarted = CreateEventW (nullptr, TRUE, FALSE, nullptr);
        prepared.logWritten = CreateEventW (nullptr, TRUE, FALSE, nullptr);

        if (auto thread = CreateThread (nullptr, 0, watchCrashHandler, nullptr, 0, nullptr))
            CloseHandle (thread);
    }
#else
    const auto pid = juce::String ((int) ::getpid());

    if (! copyUtf8 (logFile.getFullPathName(), prepared.logPath, sizeof (prepared.logPath))
        || ! copyUtf8 (logFile.getSiblingFile (".CrashLog.txt." + pid + ".tmp").getFullPathName(),
                       prepared.tempPath, sizeof (prepared.tempPath))
        || ! copyUtf8 (logFile.getSiblingFile (".CrashLog.txt." + pid + ".trace").getFullPathName(),
                       prepared.scratchPath, sizeof (prepared.scratchPath)))
        return;

    // The offset in force now; a change to or from summer time before a crash is not followed.
    const auto nowSeconds = std::time (nullptr);
    std::tm local {};
    ::localtime_r (&nowSeconds, &local);
    prepared.utcOffsetSeconds = local.tm_gmtoff;

    // The first backtrace loads the unwinder, which allocates; in the handler it must not.
    void* frames[4];
    ::backtrace (frames, 4);
#endif

    prepared.ready = true;
    juce::SystemStats::setApplicationCrashHandler (crashHandler);
}
