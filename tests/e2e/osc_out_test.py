#!/usr/bin/env python3
"""End-to-end test of OSC out: while the program reads LTC on a JACK dummy server, liblo's
`oscdump` receives one message per frame in each format (string, fields, seconds), each naming
its frame, in order, from the lock on, and the state and rate when they change; after the
freewheel time nothing more comes. How late each message is against its frame's edge at the
inputs is printed, not judged.

The whole test runs in a network namespace of its own with only the loopback interface
(osc_netns), and the program sends to 127.0.0.1 only, as its settings file tells it.

    osc_out_test.py PATH_TO_TICKLANE PATH_TO_TICKLANE_CLI PATH_TO_PROBE
"""

import os
import re
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import artnet_out_test as timing  # noqa: E402
import harness  # noqa: E402
import osc_netns  # noqa: E402
import product_test  # noqa: E402

BINARY = CLI = PROBE = None
TITLE = "Ticklane"
LOOPBACK = "127.0.0.1"
OSC_PORT = 19000
FREEWHEEL_SECONDS = 1.0
START = (1, 0, 55, 0)            # crosses a minute, where drop-frame leaves frames out
LTC_SECONDS = 6
PLAY_DELAY = 0.5
TAIL_SECONDS = 2.0
PROBE_NAME = "ticklane-e2e-osc-probe"

# (format, ticklane-cli rate, frames per second as counted, drop-frame, rate as /ticklane/rate says)
RUNS = [("string", "30df", 30, True, "29.97df"), ("fields", "25", 25, False, "25"), ("seconds", "24", 24, False, "24")]
LINE = re.compile(r"^[0-9a-f]+\.[0-9a-f]+ (\S+) (\S*) ?(.*)$")


def label_of_seconds(seconds, fps, drop):
    """The label whose frame starts at `seconds` since midnight."""
    if drop:
        # A count of real frames at 30000/1001 back to the drop-frame label: 17,982 frames each
        # ten minutes, 1,798 each minute after the first of the ten.
        count = round(seconds * 30000 / 1001)
        tens, rest = divmod(count, 17982)
        count += 18 * tens + (2 * ((rest - 2) // 1798) if rest > 1 else 0)
        fps = 30
    else:
        count = round(seconds * fps)
    return (count // (fps * 3600), count // (fps * 60) % 60, count // fps % 60, count % fps)


def frame_of(address_types_args, fmt, fps, drop):
    """The (h, m, s, f) a timecode message names, or a line saying what is wrong with it."""
    address, types, args = address_types_args
    if address != "/timecode":
        return f"address {address}"
    if fmt == "string":
        match = re.fullmatch(r'"(\d\d):(\d\d):(\d\d)([:;])(\d\d)"', args)
        if types != "s" or not match:
            return f"{types} {args}"
        if (match.group(4) == ";") != drop:
            return f"separator {match.group(4)} at {'drop-frame' if drop else 'non-drop'}"
        return tuple(int(match.group(i)) for i in (1, 2, 3, 5))
    if fmt == "fields":
        values = args.split()
        if types != "iiiii" or len(values) != 5:
            return f"{types} {args}"
        code = {24: 0, 25: 1, 30: 2 if drop else 3}[fps]
        if int(values[4]) != code:
            return f"rate code {values[4]}, not {code}"
        return tuple(int(v) for v in values[:4])
    if types != "d":
        return f"{types} {args}"
    return label_of_seconds(float(args), fps, drop)


class Dump:
    """liblo's oscdump on a port (in the namespace only the loopback interface has one), each
    line taken with the time it was read."""

    def __init__(self, port):
        self.process = subprocess.Popen(["oscdump", "-L", str(port)], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        self.lines, self.lock = [], threading.Lock()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()
        time.sleep(0.3)

    def _run(self):
        for line in self.process.stdout:
            arrival = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
            match = LINE.match(line.rstrip("\n"))
            with self.lock:
                self.lines.append((arrival, match.groups() if match else ("?", "?", line.strip())))

    def take(self):
        with self.lock:
            lines, self.lines = self.lines, []
        return lines

    def close(self):
        harness.stop_process(self.process)
        self.thread.join(timeout=5)
        self.process.stdout.close()
        self.process.stderr.close()


class OscOutTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="ticklane-e2e-osc-out-")
        self.addCleanup(self.folder.cleanup)

    def run_format(self, x, jack, fmt, rate_name, fps, drop, rate_said):
        dump = Dump(OSC_PORT)
        try:
            self.receive_format(x, jack, dump, fmt, rate_name, fps, drop, rate_said)
        finally:
            dump.close()

    def receive_format(self, x, jack, dump, fmt, rate_name, fps, drop, rate_said):
        with harness.App(BINARY, env={**x.env(), **jack.env()}) as app:
            harness.write_properties(harness.settings_path(app.home), {"audioSetup": product_test.jack_device_setup()})
            harness.write_properties(harness.globals_path(app.home), {
                "oscSend": "1", "oscDestination": f"{LOOPBACK}:{OSC_PORT}", "oscFormat": fmt,
                "freewheelSeconds": str(FREEWHEEL_SECONDS)})
            app.start()
            window = app.wait_for_window(x, TITLE)
            ports = harness.wait_until(lambda: (lambda p: p if len(p) == 4 else None)(jack.audio_ports(TITLE)),
                                       what="the program's four JACK ports")
            inputs = sorted(n for n, p in ports.items() if "input" in p["flags"])
            for port in inputs:
                for source in jack.ports()[port]["connections"]:
                    harness.run(["jack_disconnect", source, port], env={**os.environ, **jack.env()})

            # Nothing but the state is sent while nothing is read.
            time.sleep(1.0)
            idle = [m for _, m in dump.take() if m[0] != "/ticklane/state"]
            self.assertEqual(idle, [], f"{fmt}: messages before any timecode was read")

            wav = os.path.join(self.folder.name, f"ltc{rate_name}.wav")
            raw = os.path.join(self.folder.name, f"ltc{rate_name}.f32")
            harness.run([CLI, "generate", wav, "--rate", rate_name, "--start", "%02d:%02d:%02d:%02d" % START,
                         "--duration", f"00:00:{LTC_SECONDS:02d}:00"])
            samples = timing.write_gapped(wav, raw)
            edges = {}
            for end, tc, _ in product_test.decode_ltc(samples):
                edges[timing.count_of(tc, fps, drop) + 1] = end

            prefix = os.path.join(self.folder.name, f"probe-{fmt}")
            args = [PROBE, "--name", PROBE_NAME, "--out", prefix,
                    "--seconds", str(PLAY_DELAY + LTC_SECONDS + FREEWHEEL_SECONDS + TAIL_SECONDS),
                    "--play", raw, "--play-delay", str(PLAY_DELAY)]
            for port in inputs:
                args += ["--play-to", port]
            harness.run(args, env={**os.environ, **jack.env()}, timeout=LTC_SECONDS + 60)
            time.sleep(0.3)
            lines = dump.take()
            recording = timing.Recording(prefix)
            harness.click_close_button(x, window)
            self.assertEqual(app.wait_for_exit(), 0, "the program's exit status")
            counters = [line for line in app.log().splitlines() if line.startswith("OSC out:")]
            print("\n".join(counters), file=sys.stderr)
            self.assertEqual(len(counters), 1, app.log()[-2000:])

        xruns = recording.info["xruns"]
        first_count = timing.count_of(START, fps, drop)
        last_count = first_count + LTC_SECONDS * fps - 1
        problems, counts, lateness = [], [], []
        edge_ns = {c: recording.monotonic_ns_of(recording.play_start + at) for c, at in edges.items()}
        states = [m[2] for _, m in lines if m[0] == "/ticklane/state"]
        rates = [m[2] for _, m in lines if m[0] == "/ticklane/rate"]
        for arrival, message in lines:
            if message[0].startswith("/ticklane/"):
                continue
            frame = frame_of(message, fmt, fps, drop)
            if isinstance(frame, str):
                problems.append(frame)
                continue
            count = timing.count_of(frame, fps, drop)
            counts.append(count)
            if count in edge_ns:
                lateness.append(arrival - edge_ns[count])

        seen = (f"{fmt} at {rate_name}: {len(counts)} messages, counts {counts[0] - first_count if counts else None} to "
                f"{counts[-1] - first_count if counts else None} from the file's first frame (its last "
                f"{last_count - first_count}); lateness as oscdump printed them {timing.spread(lateness)}; "
                f"states {states}; rates {rates}; {xruns} xruns")
        print(seen, file=sys.stderr)
        self.assertEqual(problems, [], seen)
        self.assertTrue(counts, seen)
        missing = [(a, b) for a, b in zip(counts, counts[1:]) if b != a + 1]
        self.assertEqual([(a, b) for a, b in missing if b <= a], [], f"out of order or twice; {seen}")
        self.assertLessEqual(sum(b - a - 1 for a, b in missing), xruns * fps, f"frames left out {missing}; {seen}")
        self.assertLessEqual(counts[0] - first_count, 8, seen)
        freewheel_frames = FREEWHEEL_SECONDS * fps * (1000 / 1001 if drop else 1)
        self.assertLessEqual(counts[-1], last_count + freewheel_frames + 2, seen)
        self.assertIn('"locked"', states, seen)
        self.assertIn('"unlocked"', states[-1:], seen)
        self.assertIn(f'"{rate_said}"', rates, seen)

    def test_one_message_per_frame_in_each_format(self):
        with harness.Xvfb() as x, harness.JackServer(rate=timing.RATE, period=timing.PERIOD) as jack:
            for fmt, rate_name, fps, drop, rate_said in RUNS:
                with self.subTest(format=fmt):
                    self.run_format(x, jack, fmt, rate_name, fps, drop, rate_said)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    BINARY, CLI, PROBE = (os.path.abspath(p) for p in sys.argv[1:4])
    osc_netns.enter()
    unittest.main(argv=[sys.argv[0], "-v"])
