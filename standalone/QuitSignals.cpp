#include "QuitSignals.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
    #include <atomic>
    #include <cerrno>
    #include <csignal>
    #include <fcntl.h>
    #include <unistd.h>
#elif JUCE_WINDOWS
    #include <atomic>
    #include <windows.h>
#endif

namespace ZelStandalone
{

#if JUCE_LINUX || JUCE_BSD

namespace
{
// The handler may only touch lock-free atomics and call async-signal-safe functions, so it
// does no more than poke the message loop through a pipe.
std::atomic<int> signalPipeWriteEnd { -1 };
struct sigaction previousActions[2];
constexpr int quitSignals[] = { SIGINT, SIGTERM };

extern "C" void handleQuitSignal (int)
{
    // write() may change errno under the code the signal interrupted, so it is put back.
    const auto savedErrno = errno;

    if (const auto fd = signalPipeWriteEnd.load(); fd >= 0)
    {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write (fd, &byte, 1);
    }

    errno = savedErrno;
}
}

QuitSignals::QuitSignals (std::function<void()> onQuitRequest)
    : onQuit (std::move (onQuitRequest))
{
    jassert (signalPipeWriteEnd.load() < 0);

    // Non-blocking at both ends: a full pipe cannot stall the handler, and the draining loop ends
    // once the pipe is empty.
    if (::pipe2 (pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        pipeEnds[0] = pipeEnds[1] = -1;
        return;
    }

    juce::LinuxEventLoop::registerFdCallback (pipeEnds[0], [this] (int fd) {
        char bytes[16];
        while (::read (fd, bytes, sizeof (bytes)) > 0)
        {
        }

        if (onQuit != nullptr)
            onQuit();
    });

    // Published before the handlers are installed, so the first signal already finds the pipe.
    signalPipeWriteEnd.store (pipeEnds[1]);

    struct sigaction action
    {
    };
    action.sa_handler = handleQuitSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    for (size_t i = 0; i < std::size (quitSignals); ++i)
        ::sigaction (quitSignals[i], &action, &previousActions[i]);
}

QuitSignals::~QuitSignals()
{
    if (pipeEnds[0] < 0)
        return;

    for (size_t i = 0; i < std::size (quitSignals); ++i)
        ::sigaction (quitSignals[i], &previousActions[i], nullptr);

    signalPipeWriteEnd.store (-1);
    juce::LinuxEventLoop::unregisterFdCallback (pipeEnds[0]);
    ::close (pipeEnds[0]);
    ::close (pipeEnds[1]);
}

#elif JUCE_WINDOWS

namespace
{
std::atomic<QuitSignals*> activeInstance { nullptr };

// Closing the console window ends the process as soon as the handler returns (and at the
// latest after about five seconds), so for those events the handler's thread waits until the
// application has written its settings and taken this object down.
juce::WaitableEvent quitDone { true };
constexpr int closeWaitMs = 4500;

BOOL WINAPI handleConsoleEvent (DWORD event)
{
    if (activeInstance.load() == nullptr)
        return FALSE;

    juce::MessageManager::callAsync ([] {
        if (auto* instance = activeInstance.load())
            instance->requestQuit();
    });

    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        quitDone.wait (closeWaitMs);

    return TRUE;
}
}

QuitSignals::QuitSignals (std::function<void()> onQuitRequest)
    : onQuit (std::move (onQuitRequest))
{
    jassert (activeInstance.load() == nullptr);
    quitDone.reset();
    activeInstance.store (this);
    SetConsoleCtrlHandler (handleConsoleEvent, TRUE);
}

QuitSignals::~QuitSignals()
{
    SetConsoleCtrlHandler (handleConsoleEvent, FALSE);
    activeInstance.store (nullptr);
    quitDone.signal();
}

void QuitSignals::requestQuit()
{
    if (onQuit != nullptr)
        onQuit();
}

#else

QuitSignals::QuitSignals (std::function<void()> onQuitRequest) : onQuit (std::move (onQuitRequest))
{
}
QuitSignals::~QuitSignals() = default;

#endif

} // namespace ZelStandalone
