#!/usr/bin/env python3
"""Starts and stops the virtual X servers that the cases of one test binary share.

    private_x_servers.py start LIST_FILE [--count N] [--owner PID]
    private_x_servers.py stop LIST_FILE

start writes one line per server to LIST_FILE, its display number and process id, and returns
once every server takes connections. Each test process takes a server no other process holds
(tests/support/PrivateXServer.cpp), so that two cases running at once never take each other's
keyboard focus; N (2 by default) matches the cases ctest runs at once, and a process that finds
them all taken waits for one. The servers stop with stop, or by themselves once the owner
process (by default the one that ran start, such as ctest) has gone, so an interrupted run
leaves none behind.
"""

import argparse
import os
import signal
import subprocess
import sys
import time

# JUCE looks these up without creating them, as a window manager would have, and outside a
# standalone app it installs no X error handler: an X error on a missing atom would end the
# test process. -noreset keeps them alive after xprop disconnects.
ATOMS = ["WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING", "WM_STATE",
         "WM_CHANGE_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
         "_NET_WM_STATE_HIDDEN", "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS", "_WIN_HINTS",
         "KWM_WIN_DECORATION", "_NET_FRAME_EXTENTS"]


def start_server(display):
    """Starts Xvfb on the display; returns its process once it takes connections, or None."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", ":%d" % display, "-displayfd", str(write_end), "-screen", "0", "1600x1000x24",
         "-noreset", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL, start_new_session=True)
    os.close(write_end)

    # The server writes the display number once it is ready, or nothing if it gives up (for
    # instance because another server holds that display).
    with os.fdopen(read_end) as ready:
        number = ready.readline().strip()

    if not number:
        server.kill()
        server.wait()
        return None

    # xprop interns the value of an atom-typed property, and takes one property per call.
    for atom in ATOMS:
        holder = "_TICKLANE_TEST_" + atom
        interned = subprocess.run(["xprop", "-display", ":%d" % display, "-root", "-f", holder, "32a",
                                   "-set", holder, atom])

        if interned.returncode != 0:
            server.kill()
            server.wait()
            sys.exit("xprop could not intern %s on display :%d" % (atom, display))

    return server


def alive(pid):
    """Whether the process runs; one that has ended but is not yet reaped does not."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def read_servers(list_file):
    try:
        with open(list_file) as f:
            return [tuple(int(field) for field in line.split()) for line in f if line.strip()]
    except (OSError, ValueError):
        return []


def stop_servers(servers):
    for _, pid in servers:
        if alive(pid):
            os.kill(pid, signal.SIGTERM)

    deadline = time.monotonic() + 5.0

    for _, pid in servers:
        while alive(pid) and time.monotonic() < deadline:
            time.sleep(0.02)

        if alive(pid):
            os.kill(pid, signal.SIGKILL)


def start(list_file, count, owner):
    # Servers a run that was cut short listed here go first.
    stop_servers(read_servers(list_file))

    # Well away from :0, which JUCE (and everything else) falls back to when DISPLAY is unset:
    # a server of ours there would draw in the windows of unrelated test runs and take them
    # down when it stops.
    display = 200 + os.getpid() % 600
    servers = []

    for _ in range(40 * count):
        if len(servers) == count:
            break

        server = start_server(display)

        if server is not None:
            servers.append((display, server.pid))

        display += 1

    if len(servers) < count:
        stop_servers(servers)
        sys.exit("Xvfb did not start")

    temporary = list_file + ".part"

    with open(temporary, "w") as f:
        f.writelines("%d %d\n" % server for server in servers)

    os.replace(temporary, list_file)

    subprocess.Popen([sys.executable, os.path.abspath(__file__), "watch", list_file, "--owner", str(owner)],
                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                     start_new_session=True)


def watch(list_file, owner):
    servers = read_servers(list_file)

    while alive(owner) and read_servers(list_file) == servers:
        time.sleep(0.5)

    if read_servers(list_file) == servers:
        stop_servers(servers)
        os.remove(list_file)


def stop(list_file):
    servers = read_servers(list_file)

    if os.path.exists(list_file):
        os.remove(list_file)

    stop_servers(servers)


def main():
    parser = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    parser.add_argument("command", choices=["start", "stop", "watch"])
    parser.add_argument("list_file")
    parser.add_argument("--count", type=int, default=2)
    parser.add_argument("--owner", type=int, default=os.getppid())
    arguments = parser.parse_args()
    list_file = os.path.abspath(arguments.list_file)

    if arguments.command == "start":
        start(list_file, arguments.count, arguments.owner)
    elif arguments.command == "stop":
        stop(list_file)
    else:
        watch(list_file, arguments.owner)


if __name__ == "__main__":
    main()
