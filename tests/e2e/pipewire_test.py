#!/usr/bin/env python3
"""End-to-end test of the program under PipeWire, started as a user would: `pw-jack ticklane`.

The test starts a PipeWire of its own (harness.PipeWire: its own runtime folder, session bus
and configuration, WirePlumber, a null sink described as `system` on the JACK side) and checks:

- the program's JACK ports appear on that PipeWire: in_1 and in_2 (one per capture port of
  `system`, here the sink's monitor ports), out_1 and out_2, mtc_out and mtc_in;
- LTC played in by the probe (itself under pw-jack) comes out as MIDI Time Code whose cycles'
  piece 0 leave mtc_out at their frames' edges, and GENERATE does the same for its own LTC;
- the quantum changed three times while reading, up and down (pw-metadata -n settings 0
  clock.force-quantum N), with the program still running and the MIDI Time Code continuous
  and back on its edges within a second of each change.

Judged in JACK frame times as period_change_test.py judges them; PipeWire keeps no log of
xruns, so only those the probe was told of excuse anything.

    pipewire_test.py PATH_TO_TICKLANE PATH_TO_TICKLANE_CLI PATH_TO_PROBE [unittest args]
"""

import os
import sys
import time
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import period_change_test  # noqa: E402
import product_test  # noqa: E402
from period_change_test import CHANGE_EVERY, CONNECT_SECONDS, PERIODS, PLAY_DELAY, RATE, TITLE  # noqa: E402

QUANTUM = 512


class PipeWireTest(period_change_test.TimecodeRun):
    def jack_command(self, args):
        return ["pw-jack", *args]

    def env(self):
        return {**os.environ, **self.jack.session_env()}

    def server_xruns(self):
        return 0

    def set_period(self, frames):
        self.jack.force_quantum(frames)
        harness.wait_until(lambda: self.jack.quantum() == frames, timeout=10,
                           what=f"the quantum to become {frames}")

    def running(self):
        test = self

        class Context:
            def __enter__(self):
                self.stack = [harness.Xvfb(), harness.PipeWire(rate=RATE, quantum=QUANTUM)]
                test.x = self.stack[0].__enter__()
                try:
                    test.jack = self.stack[1].__enter__()
                    ports = test.start_program(test.x, app_command=["pw-jack", period_change_test.BINARY])
                except BaseException:
                    self.__exit__(*sys.exc_info())
                    raise
                return ports

            def __exit__(self, *exc):
                if test.app is not None:
                    test.app.__exit__(*exc)
                for item in reversed(self.stack):
                    item.__exit__(*exc)

        return Context()

    # --------------------------------------------------------------------------
    def test_ports_reading_and_generating_at_a_fixed_quantum(self):
        with self.running() as (inputs, outputs, mtc_port):
            ports = self.jack.client_ports(TITLE)
            self.assertEqual(sorted(ports), sorted([f"{TITLE}:in_1", f"{TITLE}:in_2", f"{TITLE}:out_1",
                                                    f"{TITLE}:out_2", f"{TITLE}:mtc_in", mtc_port]),
                             "the program's ports on PipeWire")
            self.assertTrue(ports[mtc_port]["type"].endswith("midi"), ports[mtc_port])
            self.assertEqual(self.jack.quantum(), QUANTUM)
            self.unpatch(inputs, outputs)
            with self.subTest("reading"):
                self.read_through(f"reading LTC under PipeWire at a quantum of {QUANTUM}", inputs, mtc_port, 10, [],
                                  False)
            with self.subTest("generating"):
                self.generate_through(f"generating LTC under PipeWire at a quantum of {QUANTUM}", outputs[0],
                                      mtc_port, 8, [])
            harness.click_close_button(self.x, self.window)
            self.assertEqual(self.app.wait_for_exit(), 0, "the program's exit status")

    def test_reading_rides_through_quantum_changes(self):
        with self.running() as (inputs, outputs, mtc_port):
            self.unpatch(inputs, outputs)
            actions = [(CONNECT_SECONDS + PLAY_DELAY + 6 + i * CHANGE_EVERY, f"clock.force-quantum {n}",
                        lambda n=n: self.set_period(n)) for i, n in enumerate(PERIODS)]
            changes = self.read_through("reading LTC under PipeWire through quantum changes", inputs, mtc_port,
                                        32, actions, True)
            self.assert_periods(changes)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    period_change_test.BINARY, period_change_test.CLI, period_change_test.PROBE = (
        os.path.abspath(p) for p in sys.argv[1:4])
    product_test.BINARY = period_change_test.BINARY
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[4:]])
