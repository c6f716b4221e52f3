#!/usr/bin/env python3
"""End-to-end test of the command line without a display: --help and --version print their text
and exit 0 with no display and no audio server, a start without a display is a one-line error
with exit status 1, and neither leaves anything behind.

    command_line_test.py PATH_TO_TICKLANE VERSION
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True

BINARY = None
VERSION = None


class CommandLineTest(unittest.TestCase):
    def run_without_display_or_audio(self, *args, display=None):
        home = tempfile.mkdtemp(prefix="ticklane-cli-home-")
        self.addCleanup(shutil.rmtree, home, True)
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR")}
        # A JACK client library would start a server on demand; this one names a server that
        # does not exist and forbids starting one.
        env.update(HOME=home, JACK_DEFAULT_SERVER=f"ticklane-none-{os.getpid()}", JACK_NO_START_SERVER="1")
        if display is not None:
            env["DISPLAY"] = display
        result = subprocess.run([BINARY, *args], env=env, cwd=home, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, timeout=20)
        # The application would have written its settings files into this HOME.
        self.assertEqual(os.listdir(home), [], "the application started")
        return result

    def assert_quiet(self, stderr):
        # A debug build of the framework names its version from a static initialiser, before
        # main() runs; release builds print nothing.
        self.assertEqual(re.sub(r"^JUCE v[0-9.]+\n", "", stderr), "")

    def test_version_and_help_answer_without_a_display_or_an_audio_server(self):
        cases = [
            (["--version"], lambda out: self.assertEqual(out, f"Ticklane {VERSION}\n")),
            (["--help"], lambda out: self.assertTrue(out.startswith("Usage: ticklane"), out)),
            (["-h"], lambda out: self.assertTrue(out.startswith("Usage: ticklane"), out)),
            (["--some-launcher-argument", "--version"],
             lambda out: self.assertEqual(out, f"Ticklane {VERSION}\n")),
        ]
        for args, check_output in cases:
            with self.subTest(args=args):
                result = self.run_without_display_or_audio(*args)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assert_quiet(result.stderr)
                check_output(result.stdout)

    def test_help_lists_both_options_and_examples(self):
        out = self.run_without_display_or_audio("--help").stdout
        for expected in ("--help", "--version", "Examples:", "ticklane --version"):
            self.assertIn(expected, out)

    def test_a_start_without_a_display_says_why_and_fails(self):
        # A display number nobody serves: no socket of that number, local connections only.
        unused = next(n for n in range(7300, 7400) if not os.path.exists(f"/tmp/.X11-unix/X{n}"))
        cases = [
            (None, "ticklane: cannot open a display (DISPLAY is not set): "),
            (f":{unused}", f'ticklane: cannot open the display ":{unused}": '),
        ]
        for display, start in cases:
            with self.subTest(display=display):
                result = self.run_without_display_or_audio(display=display)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stdout, "")
                message = re.sub(r"^JUCE v[0-9.]+\n", "", result.stderr)
                self.assertTrue(message.startswith(start), message)
                self.assertTrue(message.endswith("xvfb-run\n"), message)
                self.assertEqual(message.count("\n"), 1, message)

    def test_a_failed_write_is_an_error(self):
        # Writing to a full device fails; the exit code must say so instead of reporting success.
        with open("/dev/full", "w") as full:
            result = subprocess.run([BINARY, "--version"], stdout=full, stderr=subprocess.PIPE,
                                    env={k: v for k, v in os.environ.items() if k != "DISPLAY"},
                                    text=True, timeout=20)
        self.assertNotEqual(result.returncode, 0)


if __name__ == "__main__":
    BINARY, VERSION = os.path.abspath(sys.argv[1]), sys.argv[2]
    unittest.main(argv=[sys.argv[0], "-v"])
