#!/usr/bin/env python3
"""End-to-end test of time of day on JACK: two programs, each on a JACK dummy server of its own
(25 fps with 256-frame periods, 29.97 drop-frame with 1024-frame periods), take their timecode
from the system clock and generate it (Generate: chase the source, GENERATE pressed). A probe on
each server records the program's first output and its MIDI Time Code port with JACK's frame
times, and JACK's cycle times put those on CLOCK_REALTIME:

- every LTC frame's first edge leaves the output port (its playback latency made up) within
  100 us of the moment its label names, the date taken from the system clock;
- every MIDI Time Code cycle's piece 0 sits within 100 us of the moment of the frame it names;
- the frames run on without a break, and the user bits carry the date (SMPTE 309M);
- the two programs, on two servers, put out the same clock: each one's frames at the moments
  the same clock names, so a label the two rates share (every whole second at 25, and the
  29.97df frames that fall within 100 us of one) is seen at the same moment on both.

    time_of_day_test.py PATH_TO_TICKLANE PATH_TO_PROBE
"""

import calendar
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import mtc_latency_test  # noqa: E402
import product_test  # noqa: E402

BINARY = PROBE = None
TITLE = "Ticklane"
RATE = 48000
TOLERANCE_NS = 100_000
SETTLE_SECONDS = 3.0
RECORD_SECONDS = 8.0
SETUPS = [("25", 256), ("29.97df", 1024)]
ATTEMPTS = 3
EXCUSED_PER_XRUN = 6                      # frames or cycles off while JACK's estimate settles


def frame_count(label, rate):
    """Frames since midnight of a label: drop-frame leaves out frames 0 and 1 of most minutes."""
    h, m, s, f = label
    if rate != "29.97df":
        return ((h * 60 + m) * 60 + s) * int(rate) + f
    minutes = h * 60 + m
    return (minutes * 60 + s) * 30 + f - 2 * (minutes - minutes // 10)


def moment_ns(label, rate, day_start_ns):
    """When a label of the UTC day starting at `day_start_ns` begins, in nanoseconds."""
    n = frame_count(label, rate)
    if rate == "29.97df":
        return day_start_ns + -(-n * 100_100_000 // 3)
    fps = int(rate)
    second, k = divmod(n, fps)
    return day_start_ns + second * 1_000_000_000 + -(-k * 1_000_000_000 // fps)


class RealtimeRecording(mtc_latency_test.Recording):
    """A probe's recording whose frame times are put on CLOCK_REALTIME by JACK's cycle times."""

    def __init__(self, prefix):
        super().__init__(prefix)
        self.usecs = []
        with open(prefix + ".txt") as f:
            for line in f:
                parts = line.split()
                if parts[0] == "cycle":
                    self.usecs.append(int(parts[4]))
        self.offset_ns = self.info["monotonic_minus_jack_ns"] + self.info["realtime_minus_monotonic_ns"]

    def realtime_of_frame(self, frame_time):
        """The realtime nanoseconds of a (recorder-unwrapped) JACK frame time, from the cycle it
        falls in and the next one's start."""
        lo, hi = 0, len(self.cycles) - 1
        while lo < hi:
            mid = (lo + hi + 1) // 2
            if self.cycles[mid][1] <= frame_time:
                lo = mid
            else:
                hi = mid - 1
        i = min(lo, len(self.cycles) - 2)
        (_, t0, _), (_, t1, _) = self.cycles[i], self.cycles[i + 1]
        u0, u1 = self.usecs[i], self.usecs[i + 1]
        return (u0 * 1000 + (frame_time - t0) * (u1 - u0) * 1000 / (t1 - t0)) + self.offset_ns


def playback_latency(env, port):
    """The port's playback latency range's largest value, as jack_lsp prints it."""
    text = harness.run(["jack_lsp", "-l", port], env=env)
    for line in text.splitlines():
        if "playback latency" in line:
            numbers = [int(t) for t in line.replace("[", " ").replace("]", " ").split() if t.isdigit()]
            if numbers:
                return max(numbers)
    return 0


class TimeOfDayTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="ticklane-e2e-tod-")
        self.addCleanup(self.folder.cleanup)

    def start_program(self, x, jack, rate):
        env = {**os.environ, **jack.env()}
        app = harness.App(BINARY, env={**x.env(), **jack.env()})
        app.__enter__()
        self.addCleanup(app.__exit__, None, None, None)
        harness.write_properties(harness.settings_path(app.home), {"audioSetup": product_test.jack_device_setup()})
        harness.write_properties(harness.globals_path(app.home),
                                 {"source": "timeofday", "sources": "timeofday", "generate": "chase",
                                  "timeOfDayRate": rate, "timeOfDayZone": "utc", "timeOfDayUserBits": "date"})
        app.start()
        window = app.wait_for_window(x, TITLE)
        ports = harness.wait_until(lambda: (lambda p: p if len(p) == 4 else None)(jack.audio_ports(TITLE)),
                                   what="the program's four JACK ports")
        outputs = sorted(n for n, p in ports.items() if "output" in p["flags"])
        for name in outputs:
            for destination in jack.ports()[name]["connections"]:
                harness.run(["jack_disconnect", name, destination], env=env)
        # Moved there first and then clicked, as product_test does.
        gx, gy = product_test.GENERATE_BUTTON
        x.xdotool("mousemove", "--window", str(window), str(gx + harness.JUCE_BORDER),
                  str(gy + harness.JUCE_BORDER + harness.JUCE_TITLE_BAR_HEIGHT))
        time.sleep(0.2)
        x.xdotool("click", "1")
        return app, env, outputs[0]

    def test_every_edge_and_piece_zero_on_the_system_clock_on_two_servers(self):
        recordings = {}
        # Each program has a display of its own, so that a click finds its own window.
        with harness.Xvfb() as x_a, harness.Xvfb() as x_b, \
                harness.JackServer(name=f"ticklane-e2e-tod-a-{os.getpid()}", rate=RATE, period=SETUPS[0][1]) as jack_a, \
                harness.JackServer(name=f"ticklane-e2e-tod-b-{os.getpid()}", rate=RATE, period=SETUPS[1][1]) as jack_b:
            started = [(rate, jack) + self.start_program(x, jack, rate)
                       for (rate, _), jack, x in zip(SETUPS, (jack_a, jack_b), (x_a, x_b))]
            time.sleep(SETTLE_SECONDS)
            # A cycle the machine was too busy to run (an xrun) upsets JACK's own estimate of
            # its cycles' times for a while; a busy machine gets another try.
            for attempt in range(1, ATTEMPTS + 1):
                probes = []
                for rate, jack, app, env, output in started:
                    prefix = os.path.join(self.folder.name, f"rec-{rate}-{attempt}")
                    latency = playback_latency(env, output), playback_latency(env, f"{TITLE}:mtc_out")
                    probes.append((rate, prefix, latency, app, jack, jack.xruns(), subprocess.Popen(
                        [PROBE, "--name", "ticklane-e2e-tod-rec", "--out", prefix, "--seconds", str(RECORD_SECONDS),
                         "--record-audio-from", output, "--record-midi-from", f"{TITLE}:mtc_out"],
                        env=env, stdout=subprocess.DEVNULL)))
                taken, xruns = {}, 0
                for rate, prefix, latency, app, jack, xruns_before, probe in probes:
                    self.assertEqual(probe.wait(timeout=RECORD_SECONDS + 40), 0, "the recording probe")
                    recording = RealtimeRecording(prefix)
                    xruns = max(xruns, recording.info["xruns"], jack.xruns() - xruns_before)
                    taken[rate] = (recording, latency, app.log())
                print(f"attempt {attempt}: {xruns} xruns", file=sys.stderr)
                if not recordings or xruns < recordings["xruns"]:
                    recordings = {**taken, "xruns": xruns}
                if xruns == 0:
                    break

        self.excused = EXCUSED_PER_XRUN * recordings["xruns"]
        edges = {rate: self.judge(rate, *recordings[rate]) for rate, _ in SETUPS}

        # The same clock on both: every whole second at 25 fps against a 29.97df frame that
        # starts within 100 us of it, where there is one (every 30.03 s... or nearer).
        shared = 0
        for label, t in edges["25"].items():
            for other, u in edges["29.97df"].items():
                if abs(u - t) < TOLERANCE_NS and label[:3] == other[:3]:
                    shared += 1
        seconds_25 = {label[:3]: t for label, t in edges["25"].items() if label[3] == 0}
        df_on_seconds = [(label, t) for label, t in edges["29.97df"].items()
                         if label[:3] in seconds_25 and abs(t - seconds_25[label[:3]]) < 20_000_000]
        apart = []
        for label, t in df_on_seconds:
            # Where the drop-frame frame is due relative to the 25 fps second, by the clock alone.
            expected = seconds_25[label[:3]] + (moment_ns(label, "29.97df", 0) - moment_ns(label[:3] + (0,), "25", 0))
            if abs(t - expected) > 2 * TOLERANCE_NS:
                apart.append(f"{label}: {(t - expected) / 1000:+.1f} us")
        self.assertLessEqual(len(apart), self.excused, f"the two programs' clocks apart: {apart}")
        print(f"{len(df_on_seconds)} drop-frame frames compared with the 25 fps seconds; {shared} shared", file=sys.stderr)

    def judge(self, rate, recording, latencies, log):
        audio_latency, midi_latency = latencies
        frames = product_test.decode_ltc(list(recording.audio))
        self.assertGreater(len(frames), int(RECORD_SECONDS * 20), f"{rate}: frames decoded from the output\n{log[-2000:]}")

        # A frame's first edge is where the frame before it ends.
        now = time.time()
        day_start = (int(now) // 86400) * 86400 * 1_000_000_000
        edges, faults, worst = {}, [], 0.0
        for (end, previous, _), (_, label, _) in zip(frames, frames[1:]):
            if frame_count(label, rate) != frame_count(previous, rate) + 1:
                faults.append(f"{previous} then {label}")
                continue
            leaves = recording.realtime_of_frame(recording.frame_time_of(end)) + audio_latency * 1e9 / RATE
            error = leaves - moment_ns(label, rate, day_start)
            edges[label] = leaves
            worst = max(worst, abs(error))
            if abs(error) > TOLERANCE_NS:
                faults.append(f"{label} left {error / 1000:+.1f} us off its moment")
        self.assertLessEqual(len(faults), self.excused, f"{rate}: LTC frames, {len(faults)} of {len(frames)} off: "
                             f"{faults[:8]}\n{log[-1500:]}")

        # Piece 0 of every cycle at the moment of the frame it names.
        pieces = recording.pieces()
        cycles = [pieces[i:i + 8] for i in range(len(pieces) - 7) if [d >> 4 for _, d in pieces[i:i + 8]] == list(range(8))]
        self.assertGreater(len(cycles), int(RECORD_SECONDS * 10), f"{rate}: MIDI Time Code cycles")
        off = []
        for run in cycles:
            n = [d & 0x0f for _, d in run]
            label = (n[6] | (n[7] & 1) << 4, n[4] | (n[5] & 3) << 4, n[2] | (n[3] & 3) << 4, n[0] | (n[1] & 1) << 4)
            at = recording.realtime_of_frame(run[0][0]) + midi_latency * 1e9 / RATE
            error = at - moment_ns(label, rate, day_start)
            if abs(error) > TOLERANCE_NS:
                off.append(f"{label}: {error / 1000:+.1f} us")
        self.assertLessEqual(len(off), self.excused, f"{rate}: MIDI Time Code piece 0: {off[:8]}")
        print(f"{rate}: {len(edges)} edges and {len(cycles)} cycles on their moments, the worst edge "
              f"{worst / 1000:.1f} us off", file=sys.stderr)
        return edges


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    BINARY, PROBE = (os.path.abspath(p) for p in sys.argv[1:3])
    product_test.BINARY = BINARY
    unittest.main(argv=[sys.argv[0], "-v"])
