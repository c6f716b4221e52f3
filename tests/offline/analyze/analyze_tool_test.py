#!/usr/bin/env python3
"""ticklane-cli analyze run as a process: what a user sees, the exit codes and the report file.

    analyze_tool_test.py TICKLANE_CLI
"""

import json
import os
import subprocess
import sys
import tempfile
import unittest

BINARY = None


class AnalyzeTool(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="ticklane-analyze-test-")
        self.dir = self.folder.name
        self.env = dict(os.environ, HOME=os.path.join(self.dir, "home"))
        os.mkdir(self.env["HOME"])

    def tearDown(self):
        self.folder.cleanup()

    def run_tool(self, *args):
        result = subprocess.run([BINARY, *args], env=self.env, cwd=self.dir, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=120)
        # Debug builds of the framework announce their version on standard error.
        err = "\n".join(l for l in result.stderr.decode().splitlines() if not l.startswith("JUCE v"))
        return result.returncode, result.stdout.decode(), err

    def test_a_generated_stripe_is_clean(self):
        code, _, err = self.run_tool("generate", "stripe.wav", "--rate", "30df", "--start", "00:59:50:00",
                                     "--duration", "00:00:20:00", "--userbits", "0000A7C3")
        self.assertEqual((code, err), (0, ""))
        code, out, err = self.run_tool("analyze", "stripe.wav", "--json", "--report", "stripe.html")
        self.assertEqual((code, err), (0, ""))
        figures = json.loads(out)
        self.assertEqual(figures["rate"], "29.97df")
        self.assertEqual(figures["errors"], [])
        # At 29.97 a bit cell is not a whole number of samples: each edge is written on the
        # nearest sample, half a sample (10.4 us at 48 kHz) off at most.
        self.assertLessEqual(figures["edge_jitter_us"]["peak"], 1.0e6 / 48000 / 2 + 2.0)
        self.assertLessEqual(figures["bit_jitter_us"]["peak"], 1.0e6 / 48000 / 2 + 2.0)
        self.assertLess(abs(figures["speed_ppm"]), 2.0)
        self.assertEqual(figures["flags"]["polarity_bit"], "right")
        self.assertEqual(figures["user_bits"][0]["bits"], "0000A7C3")
        with open(os.path.join(self.dir, "stripe.html")) as page:
            self.assertIn("<svg", page.read())
        self.assertEqual(sorted(os.listdir(self.dir)), ["home", "stripe.html", "stripe.wav"])  # no temporary left

    def test_errors_are_one_line_with_an_exit_status(self):
        cases = [
            (["analyze"], 2, "ticklane-cli: analyze needs an input file"),
            (["analyze", "missing.wav"], 1, "missing.wav: no such file"),
            (["analyze", "missing.wav", "--json", "--block", "0"], 2, "--block"),
        ]
        for args, status, message in cases:
            code, out, err = self.run_tool(*args)
            self.assertEqual(code, status, args)
            self.assertEqual(out, "", args)
            self.assertIn(message, err.splitlines()[0], args)

    def test_help_explains_it_with_examples(self):
        code, out, _ = self.run_tool("--help")
        self.assertEqual(code, 0)
        self.assertIn("Example: ticklane-cli analyze take3.wav", out)
        for word in ("speed", "jitter", "rise and fall", "polarity", "309M", "--report"):
            self.assertIn(word, out)


if __name__ == "__main__":
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
