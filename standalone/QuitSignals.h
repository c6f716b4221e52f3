#pragma once

#include <functional>

namespace ZelStandalone
{

/** Turns SIGINT and SIGTERM into a call on the message thread, so that a terminal's Ctrl+C or a
    service manager's stop closes the application the same orderly way a system quit request
    does, instead of ending the process with its settings unwritten. On Windows the console's
    Ctrl+C, Ctrl+Break and close (and a log-off or shut-down) do the same.

    Only one instance may exist at a time. Where the platform has no such signals it does nothing.
*/
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onQuitRequest);
    ~QuitSignals();

#if defined(_WIN32)
    /** Message thread: what a console event asks for. */
    void requestQuit();
#endif

private:
    std::function<void()> onQuit;
    int pipeEnds[2] = { -1, -1 };

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;
};

} // namespace ZelStandalone
