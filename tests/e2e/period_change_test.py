#!/usr/bin/env python3
"""End-to-end test that the MIDI Time Code rides through changes of JACK's period and of the
program's connections, on a JACK dummy server.

- Periods: the period goes 512 -> 4096 -> 128 -> 1024 (jack_bufsize) while reading, with the
  outputs unconnected and again with them connected to the system's playback, and while
  generating. The system's capture stays connected to the inputs beside the probe, and
  out_1 to the system's playback beside the probe, so that the latency the program must
  make up changes with each period (the capture latency of a period, the playback latency
  of two, as the server reports them).
- Re-patching while reading: out_1 connected to system:playback_1; in_2 disconnected while
  in_1 still carries the LTC; the source disconnected for half a second (the freewheel time
  is a second) and connected again; in_2 connected again, an extra input.

Throughout, the program must stay up and its quarter-frames on Ticklane:mtc_out must never be
more than 0.1 s apart; each cycle's piece 0 must be within 1 ms of the edge of the frame it
names (latency made up), except in the second after a period change, which the clock may take
to settle onto the new period's schedule. Everything is judged in JACK frame times recorded by
the probe (jack_timecode_probe), never on wall-clock lateness. An xrun the server reports
excuses half a second of cycles and one gap of at most a quarter second, as in the other tests.

    period_change_test.py PATH_TO_TICKLANE PATH_TO_TICKLANE_CLI PATH_TO_PROBE [unittest args]
"""

import os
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
from mtc_latency_test import FPS, FRAME, RATE, START, Recording  # noqa: E402

BINARY = CLI = PROBE = None
TITLE = "Ticklane"
GAP_LIMIT = RATE // 10                    # frames between two quarter-frames
EDGE_LIMIT = RATE // 1000                 # 1 ms, in frames
SETTLE_AFTER_CHANGE = RATE                # frames after a period change that are not judged on edges
LOCK_SECONDS = 2                          # from the start of play (or of generating) to the first judgement
PLAY_DELAY = 0.5
CONNECT_SECONDS = 1.0                     # what the probe takes to open, connect and arm, at most
PROBE_NAME = "ticklane-e2e-probe"
PERIODS = (4096, 128, 1024)               # after the first, 512
CHANGE_EVERY = 8.0                        # seconds between period changes
EXCUSED_PER_XRUN = FPS // 2               # cycles: half a second
EXCUSABLE_GAP = RATE // 4                 # frames: no xrun silences the MIDI Time Code for longer


def jack_usecs(prefix):
    """[(frame time, usecs)] of every recorded cycle: the probe's cycle lines carry both."""
    with open(prefix + ".txt") as f:
        return [(int(p[2]), int(p[4])) for p in (line.split() for line in f) if p[0] == "cycle"]


def period_changes(recording):
    """[(frame time, old period, new period)] where the recorded cycles change size."""
    changes = []
    for (_, _, before), (_, at, after) in zip(recording.cycles, recording.cycles[1:]):
        if after != before:
            changes.append((at, before, after))
    return changes


def frame_time_at(recording, usecs_by_cycle, monotonic):
    """The JACK frame time at a time.monotonic() reading taken during the recording."""
    usecs = (monotonic * 1e9 - recording.info["monotonic_minus_jack_ns"]) / 1000
    origin = recording.info["record_start"]
    best = None
    for frame_time, cycle_usecs in usecs_by_cycle:
        if cycle_usecs <= usecs:
            best = (frame_time, cycle_usecs)
    if best is None:
        return origin
    frame_time, cycle_usecs = best
    return mtc_latency_test.unwrap(frame_time, origin) + int((usecs - cycle_usecs) * RATE / 1e6)


def period_at(recording, t):
    """The period of the recorded cycle that holds frame time t."""
    period = recording.cycles[0][2]
    for _, at, n in recording.cycles:
        if at > t:
            break
        period = n
    return period


def skipped_frames(recording):
    """[(frame time, frames)] where a cycle does not begin where the last one ended, as jackd's
    do when the period changes: ahead (frames nobody processed, so none could carry MIDI) when
    it grows, back (frame times processed twice, negative here) when it shrinks."""
    return [(at, at - (before + n)) for (_, before, n), (_, at, _) in zip(recording.cycles, recording.cycles[1:])
            if at != before + n]


def faults(pieces, edges, judged_from, judged_to, settle_windows=(), due=lambda t: 0, every_edge_known=True,
           skipped=()):
    """What is wrong with the quarter-frames between two frame times:

    - [(frame time, gap in frames)] of every silence over GAP_LIMIT, including one at either
      end, counted in frames the server processed (skipped ones left out, ones it went
      through twice counted twice), outside the settle windows;
    - the same of the silences inside the settle windows, which are not faults;
    - [(frame time, timecode, offset)] of every cycle outside the settle windows whose piece 0
      is more than EDGE_LIMIT from where it is due, due(t) frames after its frame's edge at
      the port (the latency beyond the port that the program is to make up); a cycle naming
      a frame that was never there has offset None, unless not every edge is known (they
      are decoded from a recording): then it is left unjudged;
    - the number of cycles judged on their edges."""
    def window_of(t):
        return next((i for i, (s, e) in enumerate(settle_windows) if s <= t < e), None)

    def settling(t):
        return window_of(t) is not None

    def processed(a, b):
        return b - a - sum(n for at, n in skipped if a < at <= b)

    # A window's start closes the span before it and its end opens the next, so a silence
    # that outlasts the window still counts from the window's end.
    points = sorted([(t, False) for t, _ in pieces if judged_from <= t <= judged_to and not settling(t)]
                    + [(s, True) for s, e in settle_windows if judged_from <= s <= judged_to]
                    + [(e, False) for s, e in settle_windows if judged_from <= e <= judged_to]
                    + [(judged_from, settling(judged_from)), (judged_to, False)])
    gaps = [(a, processed(a, b)) for (a, opens_window), (b, _) in zip(points, points[1:])
            if not opens_window and processed(a, b) > GAP_LIMIT]
    inside = [t for t, _ in pieces if judged_from <= t <= judged_to and settling(t)]
    settling_gaps = [(a, processed(a, b)) for a, b in zip(inside, inside[1:])
                     if window_of(a) == window_of(b) and processed(a, b) > GAP_LIMIT]
    off, judged = [], 0
    for piece0, tc, _ in mtc_latency_test.cycle_pieces(pieces):
        if not judged_from <= piece0 <= judged_to or settling(piece0):
            continue
        edge = edges.get(mtc_jack_test.frames_of(tc))
        if edge is None and not every_edge_known:
            continue
        judged += 1
        if edge is None:
            off.append((piece0, tc, None))
        elif abs(piece0 - edge - due(piece0)) > EDGE_LIMIT:
            off.append((piece0, tc, piece0 - edge - due(piece0)))
    return gaps, settling_gaps, off, judged


def report(events, gaps, off, origin):
    """The faults, each under the event before it: "after <event>: ..." in the events' order."""
    def seconds(t):
        return f"{(t - origin) / RATE:+.2f} s"

    def event_of(t):
        before = [i for i, (at, _) in enumerate(events) if at <= t]
        return before[-1] if before else -1

    def label(index):
        if index < 0:
            return "the start"
        at, name = events[index]
        return f"{name} (at {seconds(at)})"

    texts = {}
    for at, gap in gaps:
        texts.setdefault(event_of(at), []).append(
            f"a gap of {gap * 1000 // RATE} ms between quarter-frames from {seconds(at)}")
    grouped = {}
    for item in off:
        grouped.setdefault(event_of(item[0]), []).append(item)
    for index, items in grouped.items():
        named = [o for _, _, o in items if o is not None]
        text = f"{len(items)} cycles' piece 0 not within 1 ms of its frame's edge"
        if named:
            text += f" (off by {min(named):+d} to {max(named):+d} samples from where it is due)"
        if len(named) < len(items):
            text += f", {len(items) - len(named)} naming a frame never played"
        at, tc, offset = items[0]
        texts.setdefault(index, []).append(text + f", first at {seconds(at)}: {tc} {offset}")
    return "; ".join(f"after {label(i)}: " + ", ".join(texts[i]) for i in sorted(texts))


# ==============================================================================
class TimecodeRun(unittest.TestCase):
    """What a run on a JACK dummy server needs; the PipeWire test derives from it."""

    click = product_test.ProductTest.click
    screen_area = product_test.ProductTest.screen_area
    pick_rate = product_test.ProductTest.pick_rate

    def setUp(self):
        self.x = self.jack = self.window = self.app = None
        self.latency_watched, self.latencies = None, {}
        self.folder = tempfile.TemporaryDirectory(prefix="ticklane-e2e-periods-")
        self.addCleanup(self.folder.cleanup)

    # The ways into the server, which the PipeWire test gives through pw-jack.
    def jack_command(self, args):
        return list(args)

    def env(self):
        return {**os.environ, **self.jack.env()}

    def server_xruns(self):
        return self.jack.xruns()

    def jack_tool(self, *args):
        harness.run(self.jack_command(args), env=self.env())

    def connections(self, port):
        return self.jack.ports()[port]["connections"]

    def latency(self, port, mode):
        """The most of a port's "capture" or "playback" latency range, as jack_lsp shows it."""
        text = harness.run(self.jack_command(["jack_lsp", "-l", port]), env=self.env())
        for line in text.splitlines():
            if line.strip().startswith(f"port {mode} latency"):
                return int(line.split("[")[1].split()[1])
        raise harness.HarnessError(f"no {mode} latency for {port} in: {text}")

    def watch_latency(self, port, mode, sign):
        """From now on, a piece 0 is due sign times that latency after its frame's edge at the
        port, at each period as the server reports it then."""
        self.latency_watched = (port, mode, sign)
        self.latencies = {int(self.jack.period): self.latency(port, mode)}

    def set_period(self, frames):
        self.jack_tool("jack_bufsize", str(frames))
        if self.latency_watched:
            port, mode, _ = self.latency_watched
            # The server tells its clients of the new latencies after the new period.
            time.sleep(0.5)
            self.latencies[frames] = self.latency(port, mode)

    def due(self, recording):
        if not self.latency_watched:
            return lambda t: 0
        sign = self.latency_watched[2]
        return lambda t: sign * self.latencies.get(period_at(recording, t), 0)

    def start_program(self, x, app_command=None):
        """Starts the program on the JACK device `system`; its (inputs, outputs, MIDI port)."""
        self.app = harness.App(app_command[0] if app_command else BINARY, args=app_command[1:] if app_command else (),
                               env={**x.env(), **self.jack.env()})
        harness.write_properties(harness.settings_path(self.app.home),
                                 {"audioSetup": product_test.jack_device_setup()})
        self.app.start()
        self.window = self.app.wait_for_window(x, TITLE)
        ports = harness.wait_until(
            lambda: (lambda p: p if len(p) >= 4 else None)(self.jack.audio_ports(TITLE)),
            what="the program's JACK audio ports")
        inputs = sorted(n for n, p in ports.items() if "input" in p["flags"])
        outputs = sorted(n for n, p in ports.items() if "output" in p["flags"])
        mtc_port = f"{TITLE}:{mtc_jack_test.PORT_SUFFIX}"
        harness.wait_until(lambda: mtc_port in self.jack.ports(check=False), what="the program's JACK MIDI port")
        return inputs, outputs, mtc_port

    def unpatch(self, inputs, outputs):
        for name in inputs:
            for source in self.connections(name):
                self.jack_tool("jack_disconnect", source, name)
        for name in outputs:
            for destination in self.connections(name):
                self.jack_tool("jack_disconnect", name, destination)

    def make_ltc(self, seconds):
        path = os.path.join(self.folder.name, "ltc.wav")
        harness.run([CLI, "generate", path, "--rate", str(FPS), "--start", "%02d:%02d:%02d:%02d" % START,
                     "--duration", f"00:00:{seconds:02d}:00"])
        return path

    def assert_alive(self, what):
        if self.app.is_running():
            return
        log = self.app.log()
        assertions = [line for line in log.splitlines() if "JUCE Assertion" in line]
        # Without a window manager the X server answers some of JUCE's questions with BadAtom.
        last = [line for line in log.splitlines()
                if not line.startswith(harness.JACK_TRACE) and "BadAtom" not in line][-8:]
        self.fail(f"the program died {what} (exit {self.app.process.returncode}); {len(assertions)} JUCE "
                  f"assertions, first {assertions[:2]}; its last lines: {last}")

    def record(self, name, seconds, actions, play=None, play_to=(), audio_from=None, midi_from=None):
        """Runs the probe while actions [(seconds from its start, what, function)] are done; its
        recording, the server's xruns meanwhile, and [(monotonic time, what)] of each action."""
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
        xruns_before = self.server_xruns()
        started = time.monotonic()
        probe = subprocess.Popen(self.jack_command(args), env=self.env(), stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True)
        done = []
        try:
            for at, what, action in actions:
                time.sleep(max(0.0, started + at - time.monotonic()))
                done.append((time.monotonic(), what))
                try:
                    action()
                except harness.HarnessError:
                    # Mostly a port gone with the program: say so rather than what missed it.
                    self.assert_alive(f"at {what}")
                    raise
            out, err = probe.communicate(timeout=seconds + 40)
        finally:
            harness.stop_process(probe)
        self.assertEqual(probe.returncode, 0, f"the probe failed: {err.strip()}")
        recording = Recording(prefix)
        xruns = max(recording.info["xruns"], self.server_xruns() - xruns_before)
        usecs = jack_usecs(prefix)
        events = [(frame_time_at(recording, usecs, at), what) for at, what in done]
        return recording, xruns, events

    def note_settling(self, what, settling_gaps, events, origin):
        if settling_gaps:
            print(f"{what}, not judged, in the second after a period change: {report(events, settling_gaps, [], origin)}",
                  file=sys.stderr)

    def judge(self, what, gaps, off, judged, expected, xruns, events, origin):
        seen = report(events, gaps, off, origin)
        print(f"{what}: {judged} cycles judged, {len(gaps)} gaps, {len(off)} off their edge, {xruns} xruns; {seen}",
              file=sys.stderr)
        self.assertGreaterEqual(judged, expected // 2 - xruns * EXCUSED_PER_XRUN,
                                f"{what}: only {judged} cycles to judge (expected about {expected}); {seen}")
        self.assertLessEqual(len(gaps), xruns, f"{what}, {xruns} xruns: {seen}")
        self.assertFalse([g for g in gaps if g[1] > EXCUSABLE_GAP], f"{what}: {seen}")
        self.assertLessEqual(len(off), xruns * EXCUSED_PER_XRUN, f"{what}, {xruns} xruns: {seen}")

    # --------------------------------------------------------------------------
    def read_through(self, what, inputs, mtc_port, ltc_seconds, actions, settle_on_changes):
        """Plays LTC into the inputs while actions are done; judges the MIDI Time Code."""
        ltc = self.make_ltc(ltc_seconds)
        seconds = PLAY_DELAY + ltc_seconds + 0.5
        recording, xruns, events = self.record("read", seconds, actions, play=ltc, play_to=inputs, midi_from=mtc_port)
        changes = period_changes(recording)
        self.assert_alive(f"while {what} (the periods seen: {[f'{a} -> {b}' for _, a, b in changes]})")
        play_start = recording.info["play_start"]
        first = mtc_jack_test.frames_of(START)
        edges = {first + k: play_start + FRAME * k for k in range(ltc_seconds * FPS)}
        windows = [(at, at + SETTLE_AFTER_CHANGE) for at, _, _ in changes] if settle_on_changes else []
        events = sorted(events + [(at, f"the period going {a} -> {b}") for at, a, b in changes])
        judged_from, judged_to = play_start + LOCK_SECONDS * RATE, play_start + (ltc_seconds - 1) * RATE
        gaps, settling_gaps, off, judged = faults(recording.pieces(), edges, judged_from, judged_to, windows,
                                                  self.due(recording), skipped=skipped_frames(recording))
        self.note_settling(what, settling_gaps, events, play_start)
        if self.latency_watched:
            print(f"{what}: the latency to make up at each period: {self.latencies}", file=sys.stderr)
        expected = (ltc_seconds - LOCK_SECONDS - 1 - len(windows)) * FPS // 2
        self.judge(what, gaps, off, judged, expected, xruns, events, play_start)
        return changes

    def generate_through(self, what, output, mtc_port, seconds, actions):
        """GENERATEs while actions are done, the probe recording output; judges the MIDI Time Code
        against the edges of the LTC recorded."""
        self.click(product_test.START_OFFSET_FIELD)
        self.x.xdotool("key", "--clearmodifiers", "ctrl+a")
        self.x.xdotool("type", "--delay", "40", ".".join(str(v) for v in START))
        self.pick_rate(1)
        self.click(product_test.GENERATE_BUTTON)
        time.sleep(LOCK_SECONDS)
        recording, xruns, events = self.record("generate", seconds, actions, audio_from=output, midi_from=mtc_port)
        changes = period_changes(recording)
        self.assert_alive(f"while {what} (the periods seen: {[f'{a} -> {b}' for _, a, b in changes]})")
        # Each decoded frame ends where the next begins; an end is taken only 1920 frames of
        # JACK time after the one before, so that a cycle lost at a change counts for nothing.
        frames = product_test.decode_ltc(list(recording.audio))
        edges = {}
        for (end_a, tc_a, _), (end_b, tc_b, _) in zip(frames, frames[1:]):
            a, b = recording.frame_time_of(end_a), recording.frame_time_of(end_b)
            count = mtc_jack_test.frames_of(tc_b)
            if count == mtc_jack_test.frames_of(tc_a) + 1 and b - a == FRAME:
                edges[count], edges[count + 1] = a, b
        origin = recording.info["record_start"]
        windows = [(at, at + SETTLE_AFTER_CHANGE) for at, _, _ in changes]
        events = sorted(events + [(at, f"the period going {a} -> {b}") for at, a, b in changes])
        gaps, settling_gaps, off, judged = faults(recording.pieces(), edges, origin + RATE // 2,
                                                  origin + recording.info["recorded_samples"] - RATE // 2, windows,
                                                  self.due(recording), every_edge_known=False,
                                                  skipped=skipped_frames(recording))
        self.note_settling(what, settling_gaps, events, origin)
        if self.latency_watched:
            print(f"{what}: the latency to make up at each period: {self.latencies}", file=sys.stderr)
        self.judge(what, gaps, off, judged, int(seconds - 1 - len(windows)) * FPS // 2, xruns, events, origin)
        self.click(product_test.GENERATE_BUTTON)
        return changes

    def period_actions(self, first_at):
        return [(first_at + i * CHANGE_EVERY, f"jack_bufsize {n}", lambda n=n: self.set_period(n))
                for i, n in enumerate(PERIODS)]

    def assert_periods(self, changes):
        self.assertEqual([b for _, _, b in changes], list(PERIODS),
                         f"the periods the probe saw change to: {changes}")

    # --------------------------------------------------------------------------
    def running(self, period=512):
        """The server, the display and the program, started for one test."""
        test = self

        class Context:
            def __enter__(self):
                self.stack = [harness.Xvfb(), harness.JackServer(rate=RATE, period=period)]
                test.x = self.stack[0].__enter__()
                try:
                    test.jack = self.stack[1].__enter__()
                    test.ports = test.start_program(test.x)
                except BaseException:
                    self.__exit__(*sys.exc_info())
                    raise
                return test.ports

            def __exit__(self, *exc):
                if test.app is not None:
                    test.app.__exit__(*exc)
                for item in reversed(self.stack):
                    item.__exit__(*exc)

        return Context()


class PeriodChangeTest(TimecodeRun):
    def capture_into(self, inputs):
        """The system's capture into the inputs as well as the probe, so that they have the
        capture latency of the period, which the program must make up afresh at each change."""
        for n, port in enumerate(inputs[:2], 1):
            self.jack_tool("jack_connect", f"system:capture_{n}", port)
        self.watch_latency(inputs[0], "capture", -1)

    def test_reading_rides_through_period_changes(self):
        with self.running() as (inputs, outputs, mtc_port):
            self.unpatch(inputs, outputs)
            self.capture_into(inputs)
            changes = self.read_through("reading LTC through period changes", inputs[:2], mtc_port, 32,
                                        self.period_actions(CONNECT_SECONDS + PLAY_DELAY + 6), True)
            self.assert_periods(changes)

    def test_reading_with_outputs_connected_rides_through_period_changes(self):
        # With as many outputs connected as inputs the old device lives on, and shows whether
        # the MIDI Time Code's schedule follows the new period.
        with self.running() as (inputs, outputs, mtc_port):
            self.unpatch(inputs, outputs)
            for n, port in enumerate(outputs, 1):
                self.jack_tool("jack_connect", port, f"system:playback_{n}")
            self.capture_into(inputs)
            changes = self.read_through("reading LTC through period changes, outputs connected", inputs[:2],
                                        mtc_port, 32, self.period_actions(CONNECT_SECONDS + PLAY_DELAY + 6), True)
            self.assert_periods(changes)

    def test_generating_rides_through_period_changes(self):
        with self.running() as (inputs, outputs, mtc_port):
            self.unpatch(inputs, outputs)
            # The probe listens at out_1 itself; the frame leaves the playback port's latency later.
            self.jack_tool("jack_connect", outputs[0], "system:playback_1")
            self.watch_latency(outputs[0], "playback", +1)
            changes = self.generate_through("generating LTC through period changes", outputs[0], mtc_port,
                                            4 + len(PERIODS) * CHANGE_EVERY, self.period_actions(CONNECT_SECONDS + 3))
            self.assert_periods(changes)

    def test_reading_rides_through_repatching(self):
        with self.running() as (inputs, outputs, mtc_port):
            self.unpatch(inputs, outputs)
            source = f"{PROBE_NAME}-play:out"
            t0 = CONNECT_SECONDS + PLAY_DELAY
            actions = [
                (t0 + 5, "connecting out_1 to system:playback_1",
                 lambda: self.jack_tool("jack_connect", outputs[0], "system:playback_1")),
                (t0 + 9, "disconnecting in_2 while in_1 carries the LTC",
                 lambda: self.jack_tool("jack_disconnect", source, inputs[1])),
                (t0 + 13, "disconnecting the source from in_1 for 0.5 s",
                 lambda: self.jack_tool("jack_disconnect", source, inputs[0])),
                (t0 + 13.5, "connecting the source to in_1 again",
                 lambda: self.jack_tool("jack_connect", source, inputs[0])),
                (t0 + 18, "connecting the source to in_2, an extra input",
                 lambda: self.jack_tool("jack_connect", source, inputs[1])),
            ]
            self.read_through("reading LTC through re-patching", inputs[:2], mtc_port, 24, actions, False)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    BINARY, CLI, PROBE = (os.path.abspath(p) for p in sys.argv[1:4])
    product_test.BINARY = BINARY
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[4:]])
