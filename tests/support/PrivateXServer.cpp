// The shell's window tests need a real X display: JUCE will not put a window on the desktop
// without one. Every run of this executable starts a virtual X server of its own, so the tests
// behave the same on a developer's desktop and on a machine without any display.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
pid_t serverPid = -1;

void stopServer()
{
    if (serverPid > 0)
    {
        ::kill (serverPid, SIGTERM);
        ::waitpid (serverPid, nullptr, 0);
        serverPid = -1;
    }
}

/** Starts Xvfb on the given display; returns true once it accepts connections. */
bool startServer (int displayNumber)
{
    int fds[2];

    if (::pipe (fds) != 0)
        return false;

    const auto pid = ::fork();

    if (pid < 0)
        return false;

    if (pid == 0)
    {
        // Dies with the test process even when that one crashes.
        ::prctl (PR_SET_PDEATHSIG, SIGTERM);
        ::close (fds[0]);
        const auto display = ":" + std::to_string (displayNumber);
        const auto fd = std::to_string (fds[1]);
        ::execlp ("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24",
                  "-noreset", "-nolisten", "tcp", static_cast<char*> (nullptr));
        ::_exit (127);
    }

    ::close (fds[1]);

    // The server writes the display number once it is ready, or nothing if it gives up (for
    // instance because another server holds that display).
    std::string number;
    char c = 0;

    while (::read (fds[0], &c, 1) == 1 && c != '\n')
        number += c;

    ::close (fds[0]);

    if (number.empty())
    {
        ::kill (pid, SIGTERM);
        ::waitpid (pid, nullptr, 0);
        return false;
    }

    serverPid = pid;
    return true;
}

class PrivateXServer : public ::testing::Environment
{
public:
    // The server must outlive JUCE's connection to it, which closes only after the tests have
    // run, so it is stopped when the process exits rather than in TearDown.
    void SetUp() override
    {
        // Well away from :0, which JUCE (and everything else) falls back to when DISPLAY is
        // unset: a server of ours there would draw in the windows of unrelated test runs and
        // take them down when it stops.
        const auto first = 200 + (int) (::getpid() % 600);
        int displayNumber = -1;

        for (int n = first; n < first + 40 && displayNumber < 0; ++n)
            if (startServer (n))
                displayNumber = n;

        ASSERT_GE (displayNumber, 0) << "Xvfb did not start";
        std::atexit (stopServer);

        const auto display = ":" + std::to_string (displayNumber);
        ::setenv ("DISPLAY", display.c_str(), 1);

        // JUCE looks these up without creating them, as a window manager would have, and outside
        // a standalone app it installs no X error handler: an X error on a missing atom would end
        // the test process. -noreset keeps them alive after xprop disconnects.
        const char* const atoms[] = { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING",
                                      "WM_STATE", "WM_CHANGE_STATE", "_NET_WM_WINDOW_TYPE",
                                      "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                                      "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS", "_WIN_HINTS",
                                      "KWM_WIN_DECORATION", "_NET_FRAME_EXTENTS" };

        // xprop interns the value of an atom-typed property, and takes one property per call.
        for (const auto* atom : atoms)
        {
            const auto holder = std::string ("_TICKLANE_TEST_") + atom;
            const auto command = "xprop -display " + display + " -root -f " + holder + " 32a -set " + holder + " " + atom;
            ASSERT_EQ (std::system (command.c_str()), 0) << command;
        }
    }
};

[[maybe_unused]] auto* const privateXServer = ::testing::AddGlobalTestEnvironment (new PrivateXServer());
} // namespace
