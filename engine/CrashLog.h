#pragma once

#include <juce_core/juce_core.h>

/** Installs the handler that leaves CrashLog.txt in the user's Quillmarsh/Ticklane folder when
    the process dies of a crash. Call it once, from the standalone application only.
*/
void installCrashLogHandler();

//==============================================================================
/** The crash handler itself. platformData is what the framework's crash hook passes: the
    signal number on Linux and macOS, the exception-pointers record on Windows.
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

/** The log's text, with plain line feeds; writeCrashLog turns them into CR LF. */
juce::String buildCrashLogText (juce::Time recordedAt,
                                juce::SystemStats::OperatingSystemType system,
                                const juce::String& stackTrace,
                                const juce::String& crashDescription);

/** Creates the file and its folders when needed and replaces its content with the text, every
    line ending in CR LF. Returns false when the file could not be written.
*/
bool writeCrashLog (const juce::File& logFile, const juce::String& text);
