#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** Installs the handler that leaves CrashLog.txt in the user's Quillmarsh/Ticklane folder when
    the process dies of a crash. Call it once, from the standalone application only.

    The log's path, the system's name and the fixed text are worked out here, once: the handler
    only adds the moment, the stack and the cause, without touching the heap on Linux and
    macOS, and it is given a few seconds at most before the process ends regardless.
*/
void installCrashLogHandler();

//==============================================================================
/** The crash handler itself. platformData is what the framework's crash hook passes: the
    signal number on Linux and macOS, the exception-pointers record on Windows. Does nothing
    until installCrashLogHandler() has run.
*/
void crashHandler (void* platformData);

/** Where the crash log goes: CrashLog.txt in the Quillmarsh/Ticklane application-data folder. */
juce::File getCrashLogFile();

/** The system's name as the log gives it; systems other than the known Windows versions are
    "Unknown OS".
*/
juce::String getCrashLogSystemName (juce::SystemStats::OperatingSystemType);

/** What happened, read from the crash hook's argument: the signal's name and number, or on
    Windows the exception code and address.
*/
juce::String describeCrash (void* platformData);

/** The signal's description as describeCrash gives it, written into a fixed buffer without
    allocating. Returns the length; the text is cut at the buffer's end.
*/
std::size_t describeSignal (int signal, char* buffer, std::size_t size) noexcept;

/** A moment as the log's first line gives it, "5 Mar 2023 9:05:07" (the framework's
    Time::toString with date, time, seconds and the 24-hour clock), written into a fixed buffer
    without allocating or locking. Month is 1 to 12. Returns the length.
*/
std::size_t formatCrashLogTime (int year, int month, int day, int hours, int minutes, int seconds,
                                char* buffer, std::size_t size) noexcept;

/** The same for a count of seconds since 1970 in local time (UTC shifted by the zone's offset). */
std::size_t formatCrashLogTime (juce::int64 localSecondsSinceEpoch, char* buffer, std::size_t size) noexcept;

/** The log's text, with plain line feeds; writeCrashLog turns them into CR LF. */
juce::String buildCrashLogText (juce::Time recordedAt,
                                juce::SystemStats::OperatingSystemType system,
                                const juce::String& stackTrace,
                                const juce::String& crashDescription);

/** Creates the file and its folders when needed and replaces its content with the text, every
    line ending in CR LF. Returns false when the file could not be written.
*/
bool writeCrashLog (const juce::File& logFile, const juce::String& text);
