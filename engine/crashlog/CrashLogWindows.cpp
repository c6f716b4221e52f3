#include "CrashLogPlatform.h"

#include <cstring>

#include <windows.h>

using CrashLogPlatform::FixedText;
using CrashLogPlatform::handlerTimeLimitSeconds;
using CrashLogPlatform::maxPathBytes;

//==============================================================================
// The handler of Windows runs in the framework's unhandled-exception filter. It keeps off the
// heap where it can; a watchdog thread ends the process should it not finish in time.
namespace
{
struct PreparedPaths
{
    WCHAR logPath[maxPathBytes] = {};
    WCHAR tempPath[maxPathBytes] = {};
    HANDLE crashStarted = nullptr;
    HANDLE logWritten = nullptr;
};

PreparedPaths prepared;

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

void writeLogNow (void* platformData, const char* systemText)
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
    writeText (file, systemText);
    writeStackTrace (file);
    writeText (file, "\r\n");
    writeText (file, cause.toRawUTF8());
    CloseHandle (file);

    if (! MoveFileExW (prepared.tempPath, prepared.logPath, MOVEFILE_REPLACE_EXISTING))
        DeleteFileW (prepared.tempPath);
}
} // namespace

//==============================================================================
juce::String describeCrash (void* platformData)
{
    const auto* pointers = static_cast<const EXCEPTION_POINTERS*> (platformData);

    if (pointers == nullptr || pointers->ExceptionRecord == nullptr)
        return "Exception: no details";

    const auto* record = pointers->ExceptionRecord;
    return "Exception 0x" + juce::String::toHexString ((juce::int64) record->ExceptionCode).paddedLeft ('0', 8)
        + " at address 0x" + juce::String::toHexString ((juce::pointer_sized_int) record->ExceptionAddress);
}

bool CrashLogPlatform::prepare (const juce::File& logFile)
{
    const auto logPath = logFile.getFullPathName();
    const auto tempPath = logFile.getSiblingFile (".CrashLog.txt.tmp").getFullPathName();

    if ((std::size_t) logPath.length() + 1 > maxPathBytes || (std::size_t) tempPath.length() + 1 > maxPathBytes)
        return false;

    logPath.copyToUTF16 ((juce::CharPointer_UTF16::CharType*) prepared.logPath, sizeof (prepared.logPath));
    tempPath.copyToUTF16 ((juce::CharPointer_UTF16::CharType*) prepared.tempPath, sizeof (prepared.tempPath));

    if (prepared.crashStarted == nullptr)
    {
        prepared.crashStarted = CreateEventW (nullptr, TRUE, FALSE, nullptr);
        prepared.logWritten = CreateEventW (nullptr, TRUE, FALSE, nullptr);

        if (auto thread = CreateThread (nullptr, 0, watchCrashHandler, nullptr, 0, nullptr))
            CloseHandle (thread);
    }

    return true;
}

void CrashLogPlatform::writeLog (void* platformData, const char* systemText)
{
    SetEvent (prepared.crashStarted);
    writeLogNow (platformData, systemText);
    SetEvent (prepared.logWritten);
}

void CrashLogPlatform::waitForProcessEnd() noexcept
{
    for (;;)
        Sleep (INFINITE);
}
