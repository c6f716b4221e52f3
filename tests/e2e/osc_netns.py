"""Runs the calling test inside a network namespace of its own with only the loopback interface
up, so that nothing an OSC test sends or listens for can reach another machine."""

import os
import subprocess
import sys

MARK = "TICKLANE_E2E_OWN_NETNS"


def enter():
    """Re-executes this process under `unshare -n` (as a user namespace's root where plain root
    is not allowed), then brings up the loopback interface there; returns inside it."""
    if os.environ.get(MARK) != "1":
        env = {**os.environ, MARK: "1"}
        args = [sys.executable, *sys.argv]
        for unshare in (["unshare", "-n", "--"], ["unshare", "-r", "-n", "--"]):
            if subprocess.run([*unshare, "true"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
                os.execvpe(unshare[0], [*unshare, *args], env)
        sys.exit("cannot make a network namespace with unshare -n")
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    links = subprocess.run(["ip", "-o", "link"], check=True, stdout=subprocess.PIPE, text=True).stdout.splitlines()
    if len(links) != 1 or ": lo:" not in links[0]:
        sys.exit(f"the namespace has more than the loopback interface: {links}")
