#!/usr/bin/env python3
"""End-to-end test of jam sync on a JACK dummy server: with "Generate: chase the source" and
GENERATE pressed, the program regenerates a worn LTC stripe played into its inputs.

A probe client plays 25 fps LTC made by ticklane-cli into both inputs: a dropout of ten frames,
a frame damaged in its middle, then a splice to another place. A second probe records the
program's first output with JACK's own frame times, so that the input's frame edges (the
player's play start plus each frame's place in the signal) and the output's are compared in
one count:

- the output is whole frames and silence, never part of a frame;
- every frame follows the one before by one, through the dropout and the damaged frame,
  except one jump, to the splice's new place, after at most a frame of silence;
- each frame's edge leaves within a millisecond of the input's edge of the same frame;
- past the end of the stripe the output counts on for the freewheel time, then falls silent.

    jam_sync_test.py PATH_TO_TICKLANE PATH_TO_TICKLANE_CLI PATH_TO_PROBE
"""

import array
import os
import statistics
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import mtc_jack_test  # noqa: E402
import mtc_latency_test  # noqa: E402
import product_test  # noqa: E402

BINARY = CLI = PROBE = None
TITLE = "Ticklane"
RATE = 48000
FPS = 25
FRAME = RATE // FPS                       # 1920 samples
TOLERANCE = RATE // 1000                  # 1 ms
FIRST = (1, 0, 0, 0)
SPLICED_TO = (10, 0, 0, 0)
DROPOUT = range(75, 85)                   # frames of silence in the stripe: 0.4 s
DAMAGED = 130                             # a frame whose middle is lost
SPLICE = 200                              # the first frame from the other place
SPLICED_FRAMES = 125
FREEWHEEL_SECONDS = 1.0
SETTLE_SECONDS = 1.0                      # the program locks within the stripe's first second
PLAY_DELAY = 0.5
TAIL_SECONDS = 2.5
ATTEMPTS = 3
PROBE_NAME = "ticklane-e2e-jam"


def count_of(tc):
    return mtc_jack_test.frames_of(tc)


def stripe(folder):
    """The worn stripe as float samples, and the timecode count of each of its frames."""
    def make(name, start, frames):
        path = os.path.join(folder, name)
        harness.run([CLI, "generate", path, "--rate", str(FPS), "--start", "%02d:%02d:%02d:%02d" % start,
                     "--duration", "00:00:%02d:%02d" % (frames // FPS, frames % FPS)])
        return mtc_latency_test.read_wav_channel(path)

    first = make("first.wav", FIRST, SPLICE)
    second = make("second.wav", SPLICED_TO, SPLICED_FRAMES)
    for k in DROPOUT:
        first[k * FRAME:(k + 1) * FRAME] = [0] * FRAME
    first[DAMAGED * FRAME + 600:DAMAGED * FRAME + 900] = [0] * 300
    # Cut where the first's last frame ends, on the opposite level, as an editor splices.
    if (first[-1] > 0) == (second[0] > 0):
        second = [-s for s in second]
    samples = [s / 32768.0 for s in first + second]
    counts = [count_of(FIRST) + k for k in range(SPLICE)] + [count_of(SPLICED_TO) + k for k in range(SPLICED_FRAMES)]
    return samples, counts


def segments(samples):
    """[(first, end)] of every run of samples that are not silence."""
    runs, start = [], None
    for i, s in enumerate(samples):
        if s != 0 and start is None:
            start = i
        elif s == 0 and start is not None:
            runs.append((start, i))
            start = None
    if start is not None:
        runs.append((start, len(samples)))
    return runs


class JamSyncTest(unittest.TestCase):
    click = product_test.ProductTest.click
    screen_area = product_test.ProductTest.screen_area

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="ticklane-e2e-jam-")
        self.addCleanup(self.folder.cleanup)

    def test_regenerates_a_worn_stripe_whole_continuous_and_on_its_edges(self):
        samples, counts = stripe(self.folder.name)
        play = os.path.join(self.folder.name, "stripe.f32")
        with open(play, "wb") as f:
            array.array("f", samples).tofile(f)

        with harness.Xvfb() as x, harness.JackServer(rate=RATE, period=512) as jack:
            self.x, self.jack = x, jack
            env = {**os.environ, **jack.env()}
            with harness.App(BINARY, env={**x.env(), **jack.env()}) as app:
                self.app = app
                harness.write_properties(harness.settings_path(app.home),
                                         {"audioSetup": product_test.jack_device_setup()})
                harness.write_properties(harness.globals_path(app.home),
                                         {"generate": "chase", "freewheelSeconds": str(FREEWHEEL_SECONDS)})
                app.start()
                self.window = app.wait_for_window(x, TITLE)
                ports = harness.wait_until(
                    lambda: (lambda p: p if len(p) == 4 else None)(jack.audio_ports(TITLE)),
                    what="the program's four JACK ports")
                inputs = sorted(n for n, p in ports.items() if "input" in p["flags"])
                outputs = sorted(n for n, p in ports.items() if "output" in p["flags"])

                # The probe is both ends: the stripe comes from it alone and the output goes to
                # it alone.
                for name in inputs:
                    for source in jack.ports()[name]["connections"]:
                        harness.run(["jack_disconnect", source, name], env=env)
                for name in outputs:
                    for destination in jack.ports()[name]["connections"]:
                        harness.run(["jack_disconnect", name, destination], env=env)

                self.click(product_test.GENERATE_BUTTON)
                time.sleep(0.5)

                # One probe plays and another records, so that the signal's path through the
                # program is no loop in JACK's graph: a loop would cost the recording a period.
                attempts = []
                for attempt in range(1, ATTEMPTS + 1):
                    prefix = os.path.join(self.folder.name, f"jam{attempt}")
                    seconds = 2 * PLAY_DELAY + len(samples) / RATE + TAIL_SECONDS
                    xruns_before = app.log().count(harness.XRUN_NOTICE)
                    server_xruns_before = jack.xruns()
                    recorder = subprocess.Popen([PROBE, "--name", PROBE_NAME + "-rec", "--out", prefix + "-rec",
                                                 "--seconds", str(seconds), "--record-audio-from", outputs[0]],
                                                env=env, stdout=subprocess.DEVNULL)
                    time.sleep(PLAY_DELAY)
                    harness.run([PROBE, "--name", PROBE_NAME + "-play", "--out", prefix + "-play", "--seconds",
                                 str(seconds - PLAY_DELAY), "--play", play, "--play-delay", str(PLAY_DELAY)]
                                + sum((["--play-to", name] for name in inputs), []),
                                env=env, timeout=seconds + 40)
                    self.assertEqual(recorder.wait(timeout=seconds + 40), 0, "the recording probe")
                    recording = mtc_latency_test.Recording(prefix + "-rec")
                    player = mtc_latency_test.Recording(prefix + "-play")
                    xruns = max(recording.info["xruns"], player.info["xruns"],
                                app.log().count(harness.XRUN_NOTICE) - xruns_before,
                                jack.xruns() - server_xruns_before)
                    print(f"attempt {attempt}: {xruns} xruns", file=sys.stderr)
                    # Both probes count JACK's frame times from their own first cycle; the play
                    # start is taken into the recorder's count through the cycles' frame times.
                    origin = recording.cycles[0][1]
                    attempts.append((xruns, recording, origin + ((player.info["play_start"] - origin) & 0xffffffff)))
                    if xruns == 0:
                        break

                self.click(product_test.GENERATE_BUTTON)
                harness.click_close_button(x, self.window)
                self.assertEqual(app.wait_for_exit(), 0, "the program's exit status")

        xruns, recording, play_start = min(attempts, key=lambda a: a[0])
        self.judge(recording, counts, len(samples), play_start, xruns)

    def judge(self, recording, counts, stripe_length, play_start, xruns):
        """A JACK cycle the machine was too busy to run (an xrun) cuts the recording, which reads
        as a broken or missing frame; each xrun of the attempt judged excuses two faults of each
        kind."""
        excused = 2 * xruns
        audio = list(recording.audio)
        frames = product_test.decode_ltc(audio)
        self.assertGreater(len(frames), len(counts) - 2 * FPS, "too few frames decoded from the output")

        # Whole frames only: every stretch of signal lasts a whole number of frames (its closing
        # transition aside, half a bit).
        broken = [(first, end) for first, end in segments(audio)
                  if round((end - first) / FRAME) < 1 or abs(end - first - round((end - first) / FRAME) * FRAME) > FRAME // 40]
        self.assertLessEqual(len(broken), excused, f"stretches of signal that are no whole number of frames: {broken}")

        # Continuous, but for the splice; a frame ends where the next begins, the jump aside.
        jumps, late = [], []
        for (end_a, tc_a, _), (end_b, tc_b, _) in zip(frames, frames[1:]):
            if count_of(tc_b) != count_of(tc_a) + 1:
                jumps.append((tc_a, tc_b, end_b - end_a))
            elif end_b - end_a != FRAME:
                late.append((tc_a, tc_b, end_b - end_a))
        self.assertLessEqual(len(late), excused, f"frames that do not follow on at once: {late}")
        spliced = [(a, b, spacing) for a, b, spacing in jumps
                   if count_of(a) < count_of(SPLICED_TO) <= count_of(b) and spacing <= 2 * FRAME + FRAME // 40]
        self.assertEqual(len(spliced), 1, f"no single jump to the splice's place after at most a frame: {jumps}")
        self.assertLessEqual(len(jumps) - 1, excused, f"the output's discontinuities: {jumps}")

        # On the input's edges: the end of output frame k against the end of input frame k.
        # Frames in the dropout and the damaged one have their edges where the tape would be.
        index_of = {c: k for k, c in enumerate(counts)}
        offsets = []
        for end, tc, _ in frames:
            k = index_of.get(count_of(tc))
            if k is None:
                continue
            input_end = play_start + (k + 1) * FRAME
            if input_end < play_start + SETTLE_SECONDS * RATE or SPLICE <= k < SPLICE + 4:
                continue
            offsets.append((tc, recording.frame_time_of(end) - input_end))
        values = [o for _, o in offsets]
        self.assertGreater(len(values), len(counts) - 3 * FPS - excused)
        print(f"output edge minus input edge, in samples, over {len(values)} frames: median "
              f"{statistics.median(values):+g}, from {min(values):+d} to {max(values):+d}; {xruns} xruns", file=sys.stderr)
        off = sorted((item for item in offsets if abs(item[1]) > TOLERANCE), key=lambda item: -abs(item[1]))
        self.assertLessEqual(len(off), excused, f"edges off by more than 1 ms: {off[:5]}")

        # Past the stripe's end the clock counts on for the freewheel time, then stops.
        stripe_end = play_start + stripe_length
        last_end = recording.frame_time_of(frames[-1][0])
        self.assertAlmostEqual(last_end - stripe_end, FREEWHEEL_SECONDS * RATE, delta=2 * FRAME)
        self.assertEqual(max(map(abs, audio[frames[-1][0] + FRAME // 40:])), 0, "signal after the freewheel time")


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    BINARY, CLI, PROBE = (os.path.abspath(p) for p in sys.argv[1:4])
    product_test.BINARY = BINARY
    unittest.main(argv=[sys.argv[0], "-v"])
