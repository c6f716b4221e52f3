#!/usr/bin/env python3
"""Runs the JACK device's tests (tests/standalone/jack/JackAudioDeviceTest.cpp) against a JACK dummy
server of their own; the exit status is theirs.

    jack_device_test.py PATH_TO_JACK_DEVICE_TESTS [gtest arguments...]
"""

import os
import subprocess
import sys

sys.dont_write_bytecode = True
import harness  # noqa: E402


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    # Under ThreadSanitizer, what JACK orders between the test's own clients and the device is
    # invisible to it; the suppressions say which buffers those are (see the file).
    suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "jack_test_clients.tsan.supp")
    tsan = os.environ.get("TSAN_OPTIONS", "")
    env = {**os.environ, "TSAN_OPTIONS": f"{tsan}:suppressions={suppressions}".lstrip(":")}
    with harness.JackServer() as jack:
        return subprocess.run(sys.argv[1:], env={**env, **jack.env()}).returncode


if __name__ == "__main__":
    sys.exit(main())
