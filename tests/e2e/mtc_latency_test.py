#!/usr/bin/env python3
"""End-to-end test that MIDI Time Code leaves with the tape, to the sample: on a JACK dummy server
each quarter-frame cycle's piece 0 must leave the program's JACK MIDI port at the very frame time
at which the edge of the frame the cycle names is at the program's audio port.

- Reading: a probe client plays 25 fps LTC made by ticklane-cli into both audio inputs, so each
  frame's edge is at the inputs at the probe's play start plus the frame's place in the file.
- Generating: the program GENERATEs 25 fps; the probe records its first output and the edges
  are decoded from that recording, each sample with the frame time it had at the port.

The probe (jack_timecode_probe) records the MIDI port alongside with JACK's own frame times, so
the comparison is exact whatever the dummy driver's wall-clock jitter; it is made once the
program has had two seconds to lock, at a period of 512 and of 256 frames.

    mtc_latency_test.py PATH_TO_TICKLANE PATH_TO_TICKLANE_CLI PATH_TO_PROBE
"""

import array
import bisect
import os
import statistics
import subprocess
import sys
import tempfile
import time
import unittest
import wave

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import mtc_jack_test  # noqa: E402
import product_test  # noqa: E402

BINARY = CLI = PROBE = None
TITLE = "Ticklane"
RATE = 48000
FPS = 25
FRAME = RATE // FPS                       # 1920 samples
PIECE_SPACING = FRAME // 4                # 480 samples
TOLERANCE = 1                             # samples; JACK frame times are exact
START = (1, 0, 0, 0)
LTC_SECONDS = 10
PLAY_DELAY = 0.5
SETTLE_SECONDS = 2                        # for the program to lock before anything is judged
GENERATE_SECONDS = 8
ATTEMPTS = 3
PROBE_NAME = "ticklane-e2e-probe"


def unwrap(frame_time, origin):
    """A 32-bit JACK frame time as a count from the same zero as origin, across a wrap."""
    return origin + ((frame_time - origin) & 0xffffffff)


class Recording:
    """What one run of the probe wrote: its facts, its cycles, its MIDI events and its audio."""

    def __init__(self, prefix):
        self.info, self.cycles, self.midi = {}, [], []
        with open(prefix + ".txt") as f:
            for line in f:
                parts = line.split()
                if parts[0] == "cycle":
                    self.cycles.append((int(parts[1]), int(parts[2]), int(parts[3])))
                elif parts[0] == "midi":
                    self.midi.append((int(parts[1]), [int(b, 16) for b in parts[2:]]))
                else:
                    self.info[parts[0]] = int(parts[1])
        origin = self.info["record_start"]
        self.cycles = [(index, unwrap(t, origin), n) for index, t, n in self.cycles]
        self.midi = [(unwrap(t, origin), data) for t, data in self.midi]
        if "play_start" in self.info:
            self.info["play_start"] = unwrap(self.info["play_start"], origin)
        self.audio = array.array("f")
        with open(prefix + ".f32", "rb") as f:
            self.audio.frombytes(f.read())
        self._starts = [index for index, _, _ in self.cycles]

    def frame_time_of(self, index):
        """The JACK frame time at which the recorded sample was at the port."""
        cycle = bisect.bisect_right(self._starts, index) - 1
        start, frame_time, _ = self.cycles[cycle]
        return frame_time + index - start

    def pieces(self):
        """[(frame time, data byte)] of every quarter-frame message, in order."""
        return [(t, data[1]) for t, data in self.midi if len(data) == 2 and data[0] == 0xf1]


def read_wav_channel(path):
    """The first channel of a 16-bit WAV file as integers."""
    with wave.open(path) as w:
        assert w.getsampwidth() == 2, w.getsampwidth()
        channels = w.getnchannels()
        samples = array.array("h")
        samples.frombytes(w.readframes(w.getnframes()))
    return list(samples[::channels])


def cycle_pieces(pieces):
    """[(frame time of piece 0, timecode, [frame times of pieces 0..7])] of every complete cycle."""
    cycles = []
    for i in range(len(pieces) - 7):
        run = pieces[i:i + 8]
        if [data >> 4 for _, data in run] == list(range(8)):
            (t, tc, _), = mtc_jack_test.assemble_cycles(run)
            cycles.append((t, tc, [at for at, _ in run]))
    return cycles


def compare(pieces, edges, judged_from):
    """Piece 0 of every cycle against the edge of the frame it names, for the frames whose edge
    is known and lies at or after judged_from: ([(timecode, offset in samples)], [(timecode,
    spacings of its pieces that are not a quarter frame)], the number of cycles heard)."""
    offsets, uneven = [], []
    cycles = cycle_pieces(pieces)
    for piece0, tc, times in cycles:
        edge = edges.get(mtc_jack_test.frames_of(tc))
        if edge is None or edge < judged_from:
            continue
        offsets.append((tc, piece0 - edge))
        spacings = [b - a for a, b in zip(times, times[1:])]
        if any(abs(s - PIECE_SPACING) > TOLERANCE for s in spacings):
            uneven.append((tc, spacings))
    return offsets, uneven, len(cycles)


def describe(offsets, uneven, heard, xruns):
    if not offsets:
        return f"no cycle named a frame with a known edge ({heard} complete cycles heard, {xruns} xruns)"
    values = [o for _, o in offsets]
    worst = sorted(offsets, key=lambda item: -abs(item[1]))[:5]
    return (f"piece 0 minus its frame's edge, in samples, over {len(values)} cycles: median "
            f"{statistics.median(values):+g}, spread {min(values):+d} to {max(values):+d} "
            f"({max(values) - min(values)}), {sum(1 for v in values if abs(v) <= TOLERANCE)} within "
            f"{TOLERANCE} sample; worst {worst}; {len(uneven)} cycles with pieces not {PIECE_SPACING} "
            f"apart, first {uneven[:3]}; {heard} complete cycles heard; {xruns} xruns")


# ==============================================================================
class MtcLatencyTest(unittest.TestCase):
    click = product_test.ProductTest.click
    screen_area = product_test.ProductTest.screen_area
    pick_rate = product_test.ProductTest.pick_rate

    def setUp(self):
        self.x = self.jack = self.window = self.app = None
        self.folder = tempfile.TemporaryDirectory(prefix="ticklane-e2e-latency-")
        self.addCleanup(self.folder.cleanup)

    def env(self):
        return {**os.environ, **self.jack.env()}

    def probe(self, name, seconds, play=None, play_to=(), audio_from=None, midi_from=None):
        """Runs the probe once; its recording and the xruns the probe or the program saw meanwhile."""
        prefix = os.path.join(self.folder.name, name)
        args = [PROBE, "--name", PROBE_NAME, "--out", prefix, "--seconds", str(seconds)]
        if play:
            args += ["--play", play, "--play-delay", str(PLAY_DELAY)]
        for port in play_to:
            args += ["--play-to", port]
        if audio_from:
            args += ["--record-audio-from", audio_from]
        if midi_from:
            args += ["--record-midi-from", midi_from]
        xruns_before = self.app.log().count(harness.XRUN_NOTICE)
        server_xruns_before = self.jack.xruns()
        harness.run(args, env=self.env(), timeout=seconds + 40)
        recording = Recording(prefix)
        xruns = max(recording.info["xruns"], self.app.log().count(harness.XRUN_NOTICE) - xruns_before,
                    self.jack.xruns() - server_xruns_before)
        return recording, xruns

    def judge(self, what, attempts):
        """Asserts on the attempt with the fewest xruns. An xrun reads the stalled cycle's audio
        a period late, and the clock takes a few frames to settle back onto the edges: each
        excuses the cycles of half a second (at least two)."""
        xruns, offsets, uneven, heard, expected = min(attempts, key=lambda a: a[0])
        seen = f"{what}: {describe(offsets, uneven, heard, xruns)}"
        excused = xruns * max(2, FPS // 4)
        off = [(tc, o) for tc, o in offsets if abs(o) > TOLERANCE]
        self.assertGreaterEqual(len(offsets), expected // 2 - excused,
                                f"too few cycles to judge (expected about {expected}); {seen}")
        self.assertLessEqual(len(off), excused,
                             f"{len(off)} cycles' piece 0 not within {TOLERANCE} sample of its frame's edge; {seen}")
        self.assertLessEqual(len(uneven), excused, seen)

    # --------------------------------------------------------------------------
    def check_reading(self, inputs, mtc_port):
        ltc = os.path.join(self.folder.name, "ltc.wav")
        harness.run([CLI, "generate", ltc, "--rate", str(FPS), "--start", "%02d:%02d:%02d:%02d" % START,
                     "--duration", f"00:00:{LTC_SECONDS:02d}:00"])

        # The file's frames, read here from its signal: frame k starts at sample k * 1920, which
        # is where the edges fall at the inputs once the probe has started playing it. (The
        # signal shows no edge before the first frame nor after the last, so those two are
        # not decoded.)
        samples = read_wav_channel(ltc)
        decoded = product_test.decode_ltc(samples)
        first = mtc_jack_test.frames_of(START)
        self.assertEqual(len(samples), LTC_SECONDS * RATE)
        self.assertEqual([(end, mtc_jack_test.frames_of(tc)) for end, tc, _ in decoded],
                         [(FRAME * (k + 1), first + k) for k in range(1, LTC_SECONDS * FPS - 1)],
                         "the generated file's frames are not 1920 samples each from sample 0")

        env = self.env()
        for name in inputs:
            for source in self.jack.ports()[name]["connections"]:
                harness.run(["jack_disconnect", source, name], env=env)

        attempts = []
        for attempt in range(1, ATTEMPTS + 1):
            recording, xruns = self.probe(f"read{attempt}", PLAY_DELAY + LTC_SECONDS + 0.5, play=ltc,
                                          play_to=inputs, midi_from=mtc_port)
            play_start = recording.info["play_start"]
            edges = {first + k: play_start + FRAME * k for k in range(LTC_SECONDS * FPS)}
            offsets, uneven, heard = compare(recording.pieces(), edges, play_start + SETTLE_SECONDS * RATE)
            expected = (LTC_SECONDS - SETTLE_SECONDS) * FPS // 2
            attempts.append((xruns, offsets, uneven, heard, expected))
            print(f"reading at {self.jack.period}, attempt {attempt}: {describe(offsets, uneven, heard, xruns)}",
                  file=sys.stderr)
            if xruns == 0:
                break
        self.judge(f"reading LTC at a {self.jack.period}-frame period", attempts)

    def check_generating(self, outputs, mtc_port):
        self.click(product_test.START_OFFSET_FIELD)
        self.x.xdotool("key", "--clearmodifiers", "ctrl+a")
        self.x.xdotool("type", "--delay", "40", ".".join(str(v) for v in START))
        # Here the probe is the output connector: the program's outputs go to it alone, so
        # the latency the server reports for them is the probe's (none), not the playback
        # ports' the program connects itself to.
        env = self.env()
        for name in outputs:
            for destination in self.jack.ports()[name]["connections"]:
                harness.run(["jack_disconnect", name, destination], env=env)

        self.pick_rate(1)
        self.click(product_test.GENERATE_BUTTON)
        time.sleep(SETTLE_SECONDS)

        attempts = []
        for attempt in range(1, ATTEMPTS + 1):
            recording, xruns = self.probe(f"generate{attempt}", GENERATE_SECONDS, audio_from=outputs[0],
                                          midi_from=mtc_port)
            # Each decoded frame ends where the next begins. Only an end 1920 samples after the
            # end of the frame before, by frame time too, is taken: a lost cycle cuts the signal.
            frames = product_test.decode_ltc(list(recording.audio))
            edges = {}
            for (end_a, tc_a, _), (end_b, tc_b, _) in zip(frames, frames[1:]):
                a, b = recording.frame_time_of(end_a), recording.frame_time_of(end_b)
                count = mtc_jack_test.frames_of(tc_b)
                if count == mtc_jack_test.frames_of(tc_a) + 1 and b - a == FRAME:
                    edges[count] = a
                    edges[count + 1] = b
            offsets, uneven, heard = compare(recording.pieces(), edges, 0)
            attempts.append((xruns, offsets, uneven, heard, GENERATE_SECONDS * FPS // 2 - 2))
            print(f"generating at {self.jack.period}, attempt {attempt}: {len(frames)} frames decoded, "
                  f"{len(edges)} edges; {describe(offsets, uneven, heard, xruns)}", file=sys.stderr)
            if xruns == 0:
                break
        self.click(product_test.GENERATE_BUTTON)
        self.judge(f"generating LTC at a {self.jack.period}-frame period", attempts)

    # --------------------------------------------------------------------------
    def run_at(self, period):
        with harness.Xvfb() as x, harness.JackServer(rate=RATE, period=period) as jack:
            self.x, self.jack = x, jack
            with harness.App(BINARY, env={**x.env(), **jack.env()}) as app:
                self.app = app
                harness.write_properties(harness.settings_path(app.home),
                                         {"audioSetup": product_test.jack_device_setup()})
                app.start()
                self.window = app.wait_for_window(x, TITLE)
                ports = harness.wait_until(
                    lambda: (lambda p: p if len(p) == 4 else None)(jack.audio_ports(TITLE)),
                    what="the program's four JACK ports")
                inputs = sorted(n for n, p in ports.items() if "input" in p["flags"])
                outputs = sorted(n for n, p in ports.items() if "output" in p["flags"])
                mtc_port = harness.wait_until(
                    lambda: (lambda names: names[0] if len(names) == 1 else None)(
                        [n for n, p in jack.ports(check=False).items()
                         if n.endswith(":" + mtc_jack_test.PORT_SUFFIX) and "output" in p["flags"]]),
                    what="the program's JACK MIDI port")

                with self.subTest("reading", period=period):
                    self.check_reading(inputs, mtc_port)
                with self.subTest("generating", period=period):
                    self.check_generating(outputs, mtc_port)

                harness.click_close_button(x, self.window)
                self.assertEqual(app.wait_for_exit(), 0, "the program's exit status")

    def test_piece_0_leaves_at_its_frame_edge_with_512_frame_periods(self):
        self.run_at(512)

    def test_piece_0_leaves_at_its_frame_edge_with_256_frame_periods(self):
        self.run_at(256)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    BINARY, CLI, PROBE = (os.path.abspath(p) for p in sys.argv[1:4])
    product_test.BINARY = BINARY
    unittest.main(argv=[sys.argv[0], "-v"])
