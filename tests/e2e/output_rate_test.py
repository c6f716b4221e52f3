#!/usr/bin/env python3
"""End-to-end test that each output keeps a rate and an offset of its own: the program reads
25 fps LTC on a JACK dummy server and sends MIDI Time Code at 30 fps two frames of 30 ahead
(`mtcRate` 30, `mtcOffset` 00:00:00:02) and Art-Net TimeCode at the rate read one frame behind
(`artNetOffset` -00:00:00:01) to a receiver of the test on 127.0.0.1.

- A probe client (jack_timecode_probe) plays the LTC into both inputs and records mtc_out with
  JACK's own frame times; a frame's edge is at the inputs at the probe's play start plus the
  frame's place in the file, read back from the signal independently of the program.
- Every quarter-frame piece comes a quarter of a 30 fps frame (400 samples) after the one
  before; every cycle's piece 0 falls on the 30 fps frame edge of the moment the tape is at,
  and names that moment, as a count of 30, plus two.
- Every Art-Net packet names, at the rate read, the frame before the one whose edge it follows.

    output_rate_test.py PATH_TO_TICKLANE PATH_TO_TICKLANE_CLI PATH_TO_PROBE
"""

import array
import os
import subprocess
import sys
import tempfile
import time
import unittest
import wave

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import artnet_out_test  # noqa: E402
import harness  # noqa: E402
import product_test  # noqa: E402
from mtc_jack_test import assemble_cycles  # noqa: E402

BINARY = CLI = PROBE = None
TITLE = "Ticklane"
RATE = 48000
PERIOD = 512
FPS = 25
START = (1, 0, 55, 0)
LTC_SECONDS = 8
PLAY_DELAY = 0.5
SETTLE_SECONDS = 2.0             # for the program to read the rate and lock before it is judged
PIECE_SPACING = RATE / 30 / 4    # 400 samples
EDGE_TOLERANCE = 2               # samples: the clock's loop places edges to a sample or two
PROBE_NAME = "ticklane-e2e-output-probe"
STREAM_ID = 3
ATTEMPTS = 3


def frames30(tc):
    h, m, s, f = tc
    return ((h * 60 + m) * 60 + s) * 30 + f


def raw_mono(wav_path, raw_path):
    with wave.open(wav_path) as w:
        channels = w.getnchannels()
        samples = array.array("h")
        samples.frombytes(w.readframes(w.getnframes()))
    mono = list(samples[::channels])
    with open(raw_path, "wb") as f:
        array.array("f", (s / 32768.0 for s in mono)).tofile(f)
    return mono


def midi_events(prefix, recording):
    """[(frame time, [bytes])] of what the probe recorded from the MIDI port."""
    events = []
    with open(prefix + ".txt") as f:
        for line in f:
            parts = line.split()
            if parts and parts[0] == "midi":
                events.append((recording.unwrap(int(parts[1])), [int(b, 16) for b in parts[2:]]))
    return events


class SourceLine:
    """The tape's position in 25 fps frames at a sample of the file, between the frame edges
    read back from it."""

    def __init__(self, samples):
        decoded = product_test.decode_ltc(samples)
        self.edges = sorted((end, artnet_out_test.count_of(tc, FPS, False) + 1) for end, tc, _ in decoded)

    def count_at(self, sample):
        for (s0, c0), (s1, c1) in zip(self.edges, self.edges[1:]):
            if s0 <= sample < s1:
                return c0 + (sample - s0) / (s1 - s0) * (c1 - c0)
        return None

    def edge_of(self, count):
        for s, c in self.edges:
            if c == count:
                return s
        return None


# ==============================================================================
class OutputRateTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="ticklane-e2e-output-")
        self.addCleanup(self.folder.cleanup)

    def play(self, jack, receiver, inputs, mtc_port, attempt):
        wav = os.path.join(self.folder.name, "ltc25.wav")
        raw = os.path.join(self.folder.name, "ltc25.f32")
        harness.run([CLI, "generate", wav, "--rate", "25", "--start", "%02d:%02d:%02d:%02d" % START,
                     "--duration", f"00:00:{LTC_SECONDS:02d}:00"])
        samples = raw_mono(wav, raw)
        prefix = os.path.join(self.folder.name, f"probe-{attempt}")
        args = [PROBE, "--name", PROBE_NAME, "--out", prefix, "--seconds", str(PLAY_DELAY + LTC_SECONDS + 0.5),
                "--play", raw, "--play-delay", str(PLAY_DELAY), "--record-midi-from", mtc_port]
        for port in inputs:
            args += ["--play-to", port]
        receiver.take()
        server_xruns_before = jack.xruns()
        harness.run(args, env={**os.environ, **jack.env()}, timeout=LTC_SECONDS + 60)
        time.sleep(0.3)
        recording = artnet_out_test.Recording(prefix)
        xruns = max(recording.info["xruns"], jack.xruns() - server_xruns_before)
        return samples, recording, midi_events(prefix, recording), receiver.take(), xruns

    def judge_mtc(self, source, recording, events, xruns):
        pieces = [(t - recording.play_start, data[1]) for t, data in events if len(data) == 2 and data[0] == 0xf1]
        settled = SETTLE_SECONDS * RATE
        judged = [p for p in pieces if settled <= p[0] < (LTC_SECONDS - 0.2) * RATE]
        seen = f"{len(pieces)} pieces, {len(judged)} judged, {xruns} xruns"
        self.assertGreater(len(judged), (LTC_SECONDS - SETTLE_SECONDS - 1) * 30 * 4, seen)

        uneven = [(a[0], b[0] - a[0]) for a, b in zip(judged, judged[1:]) if abs(b[0] - a[0] - PIECE_SPACING) > 1]
        self.assertLessEqual(len(uneven), 2 * xruns, f"pieces not 400 samples apart {uneven[:10]}; {seen}")

        cycles = assemble_cycles(judged)
        self.assertGreater(len(cycles), (LTC_SECONDS - SETTLE_SECONDS - 1) * 15, seen)
        wrong = []
        for at, tc, rate_code in cycles:
            moment = source.count_at(at) * 30 / 25          # where the tape is, in frames of 30
            named = frames30(tc) - 2
            if rate_code != 3 or tc[3] % 2 != 0 or abs(moment - named) * 1600 > EDGE_TOLERANCE:
                wrong.append((at, tc, rate_code, round((moment - named) * 1600, 1)))
        self.assertLessEqual(len(wrong), 2 * xruns,
                             f"cycles off their 30 fps edge or naming another moment (sample, label, rate code, "
                             f"samples off): {wrong[:10]}; {seen}")
        steps = [frames30(b[1]) - frames30(a[1]) for a, b in zip(cycles, cycles[1:])]
        self.assertLessEqual(sum(1 for s in steps if s != 2), xruns, f"cycles that skip: {steps}; {seen}")

    def judge_artnet(self, source, recording, packets, xruns):
        problems, judged = [], 0
        play_ns = recording.monotonic_ns_of(recording.play_start)
        for arrival, data, _ in packets:
            parsed = artnet_out_test.parse_packet(data)
            if isinstance(parsed, str):
                problems.append(parsed)
                continue
            stream, tc, kind = parsed
            count = artnet_out_test.count_of(tc, FPS, False)
            if stream != STREAM_ID or kind != 1:
                problems.append(f"{tc}: stream {stream}, type {kind}")
            # The packet follows the edge of the frame after the one it names, and comes before
            # the edge after that.
            entered, next_edge = source.edge_of(count + 1), source.edge_of(count + 2)
            if entered is None or next_edge is None or entered < SETTLE_SECONDS * RATE:
                continue
            judged += 1
            entered_ns = recording.monotonic_ns_of(recording.play_start + entered)
            next_ns = recording.monotonic_ns_of(recording.play_start + next_edge)
            if not entered_ns - artnet_out_test.EARLY_NS <= arrival < next_ns:
                problems.append(f"{tc} at {(arrival - play_ns) / 1e6:.1f} ms, its frame's successor entered at "
                                f"{(entered_ns - play_ns) / 1e6:.1f} ms")
        seen = f"{len(packets)} packets, {judged} judged, {xruns} xruns"
        self.assertGreater(judged, (LTC_SECONDS - SETTLE_SECONDS - 1) * FPS, seen)
        self.assertLessEqual(len(problems), xruns * FPS, f"{problems[:10]}; {seen}")

    def test_each_output_at_its_own_rate_and_offset(self):
        receiver = artnet_out_test.Receiver()
        self.addCleanup(receiver.close)
        with harness.Xvfb() as x, harness.JackServer(rate=RATE, period=PERIOD) as jack:
            with harness.App(BINARY, env={**x.env(), **jack.env()}) as app:
                harness.write_properties(harness.settings_path(app.home),
                                         {"audioSetup": product_test.jack_device_setup()})
                harness.write_properties(harness.globals_path(app.home), {
                    "mtcRate": "30", "mtcOffset": "00:00:00:02",
                    "artNetSend": "1", "artNetDestination": f"127.0.0.1:{receiver.port}",
                    "artNetStreamId": str(STREAM_ID), "artNetOffset": "-00:00:00:01", "artNetRate": "source"})
                app.start()
                window = app.wait_for_window(x, TITLE)
                ports = harness.wait_until(
                    lambda: (lambda p: p if len(p) == 4 else None)(jack.audio_ports(TITLE)),
                    what="the program's four JACK ports")
                inputs = sorted(n for n, p in ports.items() if "input" in p["flags"])
                env = {**os.environ, **jack.env()}
                for port in inputs:
                    for source in jack.ports()[port]["connections"]:
                        harness.run(["jack_disconnect", source, port], env=env)
                mtc_port = f"{TITLE}:mtc_out"

                best = None
                for attempt in range(1, ATTEMPTS + 1):
                    run = self.play(jack, receiver, inputs, mtc_port, attempt)
                    print(f"attempt {attempt}: {len(run[2])} MIDI events, {len(run[3])} packets, {run[4]} xruns",
                          file=sys.stderr)
                    if best is None or run[4] < best[4]:
                        best = run
                    if run[4] == 0:
                        break

                samples, recording, events, packets, xruns = best
                source = SourceLine(samples)
                self.assertGreater(len(source.edges), LTC_SECONDS * FPS - 5, "frames read back from the file")
                with self.subTest(output="MIDI Time Code at 30, two frames ahead"):
                    self.judge_mtc(source, recording, events, xruns)
                with self.subTest(output="Art-Net at the rate read, one frame behind"):
                    self.judge_artnet(source, recording, packets, xruns)

                harness.click_close_button(x, window)
                self.assertEqual(app.wait_for_exit(), 0, "the program's exit status")


class CliRateTest(unittest.TestCase):
    """The file tool exports the same conversion, so that it can be checked on files."""

    def test_mtc_export_at_another_rate_and_a_refused_rate(self):
        with tempfile.TemporaryDirectory(prefix="ticklane-e2e-output-cli-") as folder:
            wav = os.path.join(folder, "ltc25.wav")
            harness.run([CLI, "generate", wav, "--rate", "25", "--start", "00:59:58:00", "--duration", "00:00:04:00"])
            mono = raw_mono(wav, os.path.join(folder, "ltc25.f32"))
            source = SourceLine(mono)
            for rate, fps, code, drop in (("30", 30, 3, False), ("24", 24, 0, False), ("30df", 30, 2, True)):
                with self.subTest(rate=rate):
                    out = harness.run([CLI, "mtc", wav, "--hex", "--rate", rate])
                    pieces = []
                    for line in out.splitlines():
                        parts = line.split()
                        if len(parts) == 3 and parts[1] == "F1":
                            pieces.append((int(parts[0]), int(parts[2], 16)))
                    cycles = assemble_cycles(pieces)
                    self.assertGreater(len(cycles), 2 * fps // 2, out[-500:])
                    for at, tc, rate_code in cycles:
                        self.assertEqual(rate_code, code, tc)
                        self.assertEqual(tc[3] % 2, 0, tc)
                        # The moment since midnight, 25 fps as read, counted at the rate sent.
                        real = fps * (1000 / 1001 if drop else 1)
                        moment = source.count_at(at) / 25 * real
                        self.assertAlmostEqual(moment, artnet_out_test.count_of(tc, fps, drop), delta=2 * real / RATE, msg=tc)
            refused = subprocess.run([CLI, "mtc", wav, "--hex", "--rate", "29.97"], capture_output=True, text=True)
            self.assertEqual(refused.returncode, 2)
            # A debug build's framework names itself first.
            lines = [line for line in refused.stderr.splitlines() if not line.startswith("JUCE v")]
            self.assertTrue(lines[0].startswith("ticklane-cli: --rate must be"), refused.stderr)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    BINARY, CLI, PROBE = (os.path.abspath(p) for p in sys.argv[1:4])
    unittest.main(argv=[sys.argv[0], "-v"])
