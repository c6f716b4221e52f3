// The window tests need a real X display: JUCE will not put a window on the desktop without
// one. Under ctest the cases of a binary share a few virtual X servers that a fixture starts
// once (private_x_servers.py); each test process takes one that no other process holds, so
// that two cases running at once never take each other's keyboard focus. Run by hand, the
// binary starts a server of its own. Either way the tests behave the same on a developer's
// desktop and on a machine without any display.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
/** Display number and process id of every server in a list that private_x_servers.py wrote. */
std::vector<std::pair<int, int>> readServers (const std::string& listFile)
{
    std::vector<std::pair<int, int>> servers;
    std::ifstream in (listFile);
    int display = 0, pid = 0;

    while (in >> display >> pid)
        servers.emplace_back (display, pid);

    return servers;
}

/** Holds the lock of one listed server for the rest of the process and returns its display,
    or returns -1 when the list names no running server.
*/
int takeServer (const std::string& listFile)
{
    const auto servers = readServers (listFile);

    if (servers.empty())
        return -1;

    const auto lockFile = [&listFile] (size_t i) { return listFile + "." + std::to_string (i) + ".lock"; };

    // The descriptor stays open, and the lock held, until the process ends.
    const auto tryLock = [] (const std::string& path, int how) {
        const auto fd = ::open (path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);

        if (fd >= 0 && ::flock (fd, how) == 0)
            return true;

        if (fd >= 0)
            ::close (fd);

        return false;
    };

    auto chosen = servers.size();

    for (size_t i = 0; i < servers.size() && chosen == servers.size(); ++i)
        if (tryLock (lockFile (i), LOCK_EX | LOCK_NB))
            chosen = i;

    if (chosen == servers.size())
    {
        chosen = (size_t) getpid() % servers.size();

        if (! tryLock (lockFile (chosen), LOCK_EX))
            return -1;
    }

    const auto [display, pid] = servers[chosen];
    return ::kill (pid, 0) == 0 ? display : -1;
}

std::string ownListFile;

void stopOwnServer()
{
    const auto command = std::string (TICKLANE_PYTHON) + " " + TICKLANE_X_SERVER_SCRIPT + " stop " + ownListFile;
    [[maybe_unused]] const auto result = std::system (command.c_str());
}

/** Starts a server for this process alone; it stops when the process ends, however it ends. */
int startOwnServer()
{
    ownListFile = ::testing::TempDir() + "ticklane-x-server-" + std::to_string (::getpid());
    const auto command = std::string (TICKLANE_PYTHON) + " " + TICKLANE_X_SERVER_SCRIPT + " start " + ownListFile
        + " --count 1 --owner " + std::to_string (::getpid());

    if (std::system (command.c_str()) != 0)
        return -1;

    std::atexit (stopOwnServer);
    return takeServer (ownListFile);
}

class PrivateXServer : public ::testing::Environment
{
public:
    // The server must outlive JUCE's connection to it, which closes only after the tests have
    // run, so it is never stopped in TearDown.
    void SetUp() override
    {
        const auto* shared = std::getenv ("TICKLANE_TEST_X_SERVERS");
        const auto displayNumber = shared != nullptr ? takeServer (shared) : startOwnServer();

        ASSERT_GE (displayNumber, 0) << "no X server: Xvfb did not start";

        const auto display = ":" + std::to_string (displayNumber);
        ::setenv ("DISPLAY", display.c_str(), 1);
    }
};

[[maybe_unused]] auto* const privateXServer = ::testing::AddGlobalTestEnvironment (new PrivateXServer());
} // namespace
