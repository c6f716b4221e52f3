#pragma once

#include "CrashLog.h"

//==============================================================================
/** What the crash log's platform-free part (CrashLog.cpp) and the handler of this platform
    (CrashLogPosix.cpp or CrashLogWindows.cpp, whichever is built) share. Private to engine/.
*/
namespace CrashLogPlatform
{
constexpr std::size_t maxPathBytes = 4096;

// Longer than any crash should take to log; after this the process is ended without a log.
constexpr unsigned int handlerTimeLimitSeconds = 5;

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
bool copyUtf8 (const juce::String& text, char* destination, std::size_t capacity);

//==============================================================================
// Each platform's handler.

/** Works out, while the handler is installed, what it needs on this platform to write the
    log file; false when it cannot, which leaves the handler disarmed.
*/
bool prepare (const juce::File& logFile);

/** Writes the log for the thread that crashed first, bounded by the time limit. systemText is
    the text between the time and the stack trace.
*/
void writeLog (void* platformData, const char* systemText);

/** Parks a thread that crashed while another one writes the log, until the process ends. */
[[noreturn]] void waitForProcessEnd() noexcept;
}
