/*
 * Carries a signal from its handler to the message thread through a pipe: the handler writes one
 * byte, the event loop sees the read end become readable and calls onQuit. The handler takes no
 * context, so the write end and the previous signal actions are shared at file scope.
 */
#include "QuitSignals.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
    #include <atomic>
    #include <cerrno>
    #include <csignal>
    #include <fcntl.h>
    #include <unistd.h>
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

    // The reverse order: handlers go first, then the descriptor, and the pipe closes last.
    for (size_t i = 0; i < std::size (quitSignals); ++i)
        ::sigaction (quitSignals[i], &previousActions[i], nullptr);

    signalPipeWriteEnd.store (-1);
    juce::LinuxEventLoop::unregisterFdCallback (pipeEnds[0]);
    ::close (pipeEnds[0]);
    ::close (pipeEnds[1]);
}

#else

QuitSignals::QuitSignals (std::function<void()> onQuitRequest) : onQuit (std::move (onQuitRequest))
{
}
QuitSignals::~QuitSignals() = default;

#endif

} // namespace ZelStandalone
