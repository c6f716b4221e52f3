#include "CrashLog.h"
#include "UserDataFolder.h"

#include <atomic>
#include <csignal>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <unistd.h>
#endif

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
        case OS::Win2000:    return "Windows 2000";
        case OS::WinXP:      return "Windows XP";
        case OS::WinVista:   return "Windows Vista";
        case OS::Windows7:   return "Windows 7";
        case OS::Windows8_0: return "Windows 8.0";
        case OS::Windows8_1: return "Windows 8.1";
        case OS::Windows10:  return "Windows 10";
        case OS::Windows11:  return "Windows 11";
        default:             return "Unknown OS";
    }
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
    const auto signal = (int) (juce::pointer_sized_int) platformData;

    const char* name = [signal]() -> const char*
    {
        switch (signal)
        {
            case SIGSEGV: return "SIGSEGV";
            case SIGBUS:  return "SIGBUS";
            case SIGILL:  return "SIGILL";
            case SIGFPE:  return "SIGFPE";
            case SIGABRT: return "SIGABRT";
            case SIGSYS:  return "SIGSYS";
            default:      return nullptr;
        }
    }();

    return name != nullptr ? "Signal " + juce::String (name) + " (" + juce::String (signal) + ")"
                           : "Signal " + juce::String (signal);
   #endif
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

        for (;;)
        {
           #if JUCE_WINDOWS
            Sleep (INFINITE);
           #else
            ::pause();
           #endif
        }
    }

   #if ! JUCE_WINDOWS
    // Writing the log allocates; a crash inside the allocator can leave it locked for good.
    // The alarm's default action still ends the process then.
    ::alarm (5);
   #endif

    const auto logFile = getCrashLogFile();
    const auto text = buildCrashLogText (juce::Time::getCurrentTime(),
                                         juce::SystemStats::getOperatingSystemType(),
                                         juce::SystemStats::getStackBacktrace(),
                                         describeCrash (platformData));
    writeCrashLog (logFile, text);
}

void installCrashLogHandler()
{
    juce::SystemStats::setApplicationCrashHandler (crashHandler);
}
