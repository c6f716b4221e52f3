#!/usr/bin/env python3
"""End-to-end test of MIDI Time Code on JACK: the program runs on a JACK dummy server under
Xvfb, generates 25 fps timecode (which it also reads and turns into MIDI Time Code), and
jack_midi_dump listens on its JACK MIDI port for ten seconds. Every quarter-frame piece must
arrive 480 samples after the one before (within one sample), the cycles must assemble to the
generated timecodes, and STOP and closing the window must leave no JACK client behind.

    mtc_jack_test.py PATH_TO_TICKLANE
"""

import collections
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import product_test  # noqa: E402

BINARY = None
TITLE = "Ticklane"
RATE = 48000
FPS = 25
PIECE_SPACING = RATE // FPS // 4          # 480 samples between quarter-frame pieces
LISTEN_SECONDS = 10
PORT_SUFFIX = "mtc_out"
DUMP_CLIENT = "ticklane-e2e-mtc-dump"
START = (1, 0, 0, 0)                      # typed as 1.0.0.0
LISTEN_ATTEMPTS = 5


def parse_dump(text):
    """[(frame time, [bytes])] from jack_midi_dump -a, in arrival order."""
    events = []
    for line in text.splitlines():
        m = re.match(r"^\s*(-?\d+):((?:\s[0-9a-f]{2})+)", line)
        if m:
            events.append((int(m.group(1)), [int(b, 16) for b in m.group(2).split()]))
    return events


def assemble_cycles(pieces):
    """[(frame time of piece 0, (h, m, s, f), rate code)] of every run of pieces 0..7 in order."""
    cycles = []
    for i in range(len(pieces) - 7):
        run = pieces[i:i + 8]
        if [data >> 4 for _, data in run] != list(range(8)):
            continue
        n = [data & 0x0f for _, data in run]
        frames = n[0] | (n[1] & 1) << 4
        seconds = n[2] | (n[3] & 3) << 4
        minutes = n[4] | (n[5] & 3) << 4
        hours = n[6] | (n[7] & 1) << 4
        cycles.append((run[0][0], (hours, minutes, seconds, frames), (n[7] >> 1) & 3))
    return cycles


def frames_of(tc):
    h, m, s, f = tc
    return ((h * 60 + m) * 60 + s) * FPS + f


def describe(pieces, cycles):
    spacings = [b[0] - a[0] for a, b in zip(pieces, pieces[1:])]
    in_cycle = [b[0] - a[0] for a, b in zip(pieces, pieces[1:]) if (b[1] >> 4) == (a[1] >> 4) + 1]
    common = collections.Counter(spacings).most_common(8)
    steps = collections.Counter(frames_of(b[1]) - frames_of(a[1]) for a, b in zip(cycles, cycles[1:]))
    return (f"{len(pieces)} quarter-frame pieces in {LISTEN_SECONDS} s (a continuous stream has "
            f"{LISTEN_SECONDS * FPS * 4}); spacings in samples, most common first: {common}; "
            f"within a cycle {len(in_cycle)} spacings, {sum(1 for s in in_cycle if s == PIECE_SPACING)} "
            f"of them exactly {PIECE_SPACING}; {len(cycles)} complete cycles, first "
            f"{cycles[0][1] if cycles else None}, last {cycles[-1][1] if cycles else None}; "
            f"frames between consecutive cycles: {dict(steps)}")


# ==============================================================================
class MtcJackTest(unittest.TestCase):
    # The product test's way of clicking the controls, without its test.
    click = product_test.ProductTest.click
    screen_area = product_test.ProductTest.screen_area
    pick_rate = product_test.ProductTest.pick_rate

    def setUp(self):
        self.x = self.jack = self.window = None

    def mtc_port(self):
        names = [n for n, p in self.jack.ports(check=False).items()
                 if n.endswith(":" + PORT_SUFFIX) and "output" in p["flags"]]
        return names[0] if len(names) == 1 else None

    def listen(self, port, seconds):
        """What jack_midi_dump -a prints while connected to the port for the given time."""
        env = {**os.environ, **self.jack.env()}
        with tempfile.TemporaryFile() as out:
            dump = subprocess.Popen(["stdbuf", "-oL", "jack_midi_dump", "-a", DUMP_CLIENT], env=env,
                                    stdout=out, stderr=subprocess.STDOUT)
            try:
                harness.wait_until(lambda: f"{DUMP_CLIENT}:input" in self.jack.ports(check=False),
                                   what="jack_midi_dump's port")
                harness.run(["jack_connect", port, f"{DUMP_CLIENT}:input"], env=env)
                time.sleep(seconds)
            finally:
                harness.stop_process(dump, signal.SIGINT)
            out.seek(0)
            return out.read().decode(errors="replace")

    def test_quarter_frames_leave_on_the_jack_port_at_their_samples(self):
        with harness.Xvfb() as x, harness.JackServer(rate=RATE, period=512) as jack:
            self.x, self.jack = x, jack
            env = {**x.env(), **jack.env()}
            with harness.App(BINARY, env=env) as app:
                harness.write_properties(harness.settings_path(app.home),
                                         {"audioSetup": product_test.jack_device_setup()})
                app.start()
                self.window = app.wait_for_window(x, TITLE)
                harness.wait_until(lambda: len(jack.audio_ports(TITLE)) == 4, what="the program's audio ports")
                port = harness.wait_until(self.mtc_port, what=f"a JACK MIDI output port named *:{PORT_SUFFIX}")
                client = port.split(":")[0]

                # Nothing leaves the port while nothing is read.
                self.assertEqual([e for e in parse_dump(self.listen(port, 1)) if e[1][:1] == [0xf1]], [])

                self.click(product_test.START_OFFSET_FIELD)
                x.xdotool("key", "--clearmodifiers", "ctrl+a")
                x.xdotool("type", "--delay", "40", ".".join(str(v) for v in START))
                self.pick_rate(1)
                self.click(product_test.GENERATE_BUTTON)
                generating_since = time.monotonic()
                # The reader needs about a second to settle on the rate before pieces flow.
                time.sleep(2)

                # A JACK cycle the machine was too busy to run (an xrun) loses audio, and a
                # piece or two around it may leave out of place. A listen without one is judged
                # exactly; a virtual machine's stalls can put one in every listen, so after five
                # tries the listen with the fewest is judged, each xrun excusing two pieces.
                best = None
                for attempt in range(1, LISTEN_ATTEMPTS + 1):
                    xruns_before = app.log().count(harness.XRUN_NOTICE)
                    server_xruns_before = jack.xruns()
                    dump = self.listen(port, LISTEN_SECONDS)
                    time.sleep(0.3)
                    xruns = max(app.log().count(harness.XRUN_NOTICE) - xruns_before,
                                jack.xruns() - server_xruns_before)
                    events = parse_dump(dump)
                    pieces = [(t, data[1]) for t, data in events if len(data) == 2 and data[0] == 0xf1]
                    cycles = assemble_cycles(pieces)
                    seen = f"{describe(pieces, cycles)}; {xruns} xruns meanwhile"
                    print(f"listen {attempt}, saw: {seen}", file=sys.stderr)
                    if best is None or xruns < best[0]:
                        best = (xruns, pieces, cycles, seen)
                    if xruns == 0:
                        break
                xruns, pieces, cycles, seen = best
                # No cycle may name a frame later than the generator can have reached by now.
                latest = frames_of(START) + int((time.monotonic() - generating_since + 5) * FPS)

                self.click(product_test.GENERATE_BUTTON)
                harness.click_close_button(x, self.window)
                self.assertEqual(app.wait_for_exit(), 0, "the program's exit status")

                # The MIDI port sits on the program's one client, and closing leaves none of it.
                self.assertEqual(client, TITLE, "the client the MIDI port is on")
                left = [n for n in jack.ports(check=False) if n.startswith(TITLE + ":")]
                self.assertEqual(left, [], "ports left on the server after closing")
                # ... and it was closed by the program itself, not cleared away by the server
                # after the process had gone.
                log = jack.log()
                refs = re.findall(rf"ClientActivate ref = (\d+) name = {re.escape(TITLE)}$", log, re.M)
                self.assertEqual(len(refs), 1, f"client {TITLE} activated {len(refs)} times")
                self.assertRegex(log, rf"ClientExternalClose ref = {refs[0]}\b",
                                 f"client {TITLE} was not closed by the program")

                # The plumbing: a cycle's pieces are stamped a quarter frame apart by the processor
                # and must reach the port exactly so.
                self.assertGreater(len(cycles), 10, seen)
                for _, tc, rate in cycles:
                    self.assertEqual(rate, 1, f"rate code of {tc} is not 25 fps; {seen}")
                    self.assertGreaterEqual(tc, START, seen)
                    self.assertLess(frames_of(tc), latest, seen)
                self.assertEqual([c[1] for c in cycles], sorted(c[1] for c in cycles), seen)

                # The stream: every piece, 480 samples after the one before, and each cycle the
                # two frames after the one before.
                off = [(a[0], b[0] - a[0]) for a, b in zip(pieces, pieces[1:])
                       if abs(b[0] - a[0] - PIECE_SPACING) > 1]
                excused = 2 * xruns
                self.assertLessEqual(len(off), excused,
                                     f"{len(off)} pieces not {PIECE_SPACING} samples after the one before, "
                                     f"first {off[:10]}; {seen}")
                self.assertGreaterEqual(len(pieces), LISTEN_SECONDS * FPS * 4 - 2 - excused, seen)
                steps = [frames_of(b[1]) - frames_of(a[1]) for a, b in zip(cycles, cycles[1:])]
                self.assertLessEqual(sum(1 for step in steps if step != 2), excused, seen)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    BINARY = os.path.abspath(sys.argv[1])
    product_test.BINARY = BINARY
    unittest.main(argv=[sys.argv[0], "-v"])
