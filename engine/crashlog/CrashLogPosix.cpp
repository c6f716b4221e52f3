#include "CrashLogPlatform.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using CrashLogPlatform::maxPathBytes;

//==============================================================================
// The handler of Linux and macOS runs inside the signal handler: only async-signal-safe calls,
// no heap, every path worked out when it was installed.
namespace
{
struct PreparedPaths
{
    char logPath[maxPathBytes] = {};
    char tempPath[maxPathBytes] = {};
    char scratchPath[maxPathBytes] = {};
    long utcOffsetSeconds = 0;
};

PreparedPaths prepared;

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

void writeLogNow (int signal, const char* systemText) noexcept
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
    writeText (out, systemText);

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
} // namespace

//==============================================================================
juce::String describeCrash (void* platformData)
{
    char text[64];
    describeSignal ((int) (juce::pointer_sized_int) platformData, text, sizeof (text));
    return text;
}

bool CrashLogPlatform::prepare (const juce::File& logFile)
{
    const auto pid = juce::String ((int) ::getpid());

    if (! copyUtf8 (logFile.getFullPathName(), prepared.logPath, sizeof (prepared.logPath))
        || ! copyUtf8 (logFile.getSiblingFile (".CrashLog.txt." + pid + ".tmp").getFullPathName(),
                       prepared.tempPath, sizeof (prepared.tempPath))
        || ! copyUtf8 (logFile.getSiblingFile (".CrashLog.txt." + pid + ".trace").getFullPathName(),
                       prepared.scratchPath, sizeof (prepared.scratchPath)))
        return false;

    // The offset in force now; a change to or from summer time before a crash is not followed.
    const auto nowSeconds = std::time (nullptr);
    std::tm local {};
    ::localtime_r (&nowSeconds, &local);
    prepared.utcOffsetSeconds = local.tm_gmtoff;

    // The first backtrace loads the unwinder, which allocates; in the handler it must not.
    void* frames[4];
    ::backtrace (frames, 4);
    return true;
}

void CrashLogPlatform::writeLog (void* platformData, const char* systemText)
{
    // Only async-signal-safe calls follow; the alarm's default action still ends the process
    // should a write block for good.
    ::alarm (handlerTimeLimitSeconds);
    writeLogNow ((int) (juce::pointer_sized_int) platformData, systemText);
}

void CrashLogPlatform::waitForProcessEnd() noexcept
{
    for (;;)
        ::pause();
}
