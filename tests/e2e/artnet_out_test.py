#!/usr/bin/env python3
"""End-to-end test that Art-Net TimeCode leaves with the tape: while the program reads LTC on a
JACK dummy server, a UDP receiver of the test on 127.0.0.1 checks every field of every packet,
one packet per frame in order, none before the moment its frame's edge was at the program's
inputs (how long after is printed: a figure of the machine, not a verdict); across a dropout
the packets count on, and after the freewheel time nothing more comes.

- A probe client (jack_timecode_probe) plays LTC made by ticklane-cli into both inputs, with a
  short silence in the middle, and records JACK's cycle times; a frame's edge is at the inputs
  at the probe's play start plus the frame's place in the file, and that frame time becomes a
  CLOCK_MONOTONIC time through the cycle's time on JACK's clock.
- The receiver takes each packet's arrival time from the kernel (SO_TIMESTAMPNS), so that its
  own scheduling adds nothing to what is measured.

The program is configured through its settings file, as a user's last session leaves it: it
sends to the receiver's address only, never to the broadcast address it would use by default.

    artnet_out_test.py PATH_TO_TICKLANE PATH_TO_TICKLANE_CLI PATH_TO_PROBE
"""

import array
import os
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import wave

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import product_test  # noqa: E402

BINARY = CLI = PROBE = None
TITLE = "Ticklane"
RATE = 48000
PERIOD = 512
LOOPBACK = "127.0.0.1"
STREAM_ID = 7
FREEWHEEL_SECONDS = 1.0
START = (1, 0, 55, 0)            # crosses a minute, where drop-frame leaves frames out
LTC_SECONDS = 10
GAP = (4.0, 4.3)                 # seconds of the file silenced: a dropout the clock counts across
PLAY_DELAY = 0.5
TAIL_SECONDS = 2.0               # after the file: the freewheel, then silence
SETTLE_SECONDS = 2.0             # for the program to lock before the timing is judged
EARLY_NS = 500_000               # the two programs' views of JACK's clock may differ by this
STRAGGLER_NS = 100_000_000       # the last packet's leeway: the count is the exact check
PROBE_NAME = "ticklane-e2e-artnet-probe"
ATTEMPTS = 3
SO_TIMESTAMPNS = getattr(socket, "SO_TIMESTAMPNS", 35)   # Linux's value; Python names it rarely

# (ticklane-cli rate, frames per second as counted, drop-frame, Art-Net type)
RATES = [("24", 24, False, 0), ("25", 25, False, 1), ("30", 30, False, 3), ("30df", 30, True, 2)]


def count_of(tc, fps, drop):
    """A timecode as a linear count of frames, drop-frame numbering included."""
    h, m, s, f = tc
    count = ((h * 60 + m) * 60 + s) * fps + f
    if drop:
        minutes = h * 60 + m
        count -= 2 * (minutes - minutes // 10)
    return count


def monotonic_ns_of_realtime_ns(realtime_ns):
    """A CLOCK_REALTIME time as CLOCK_MONOTONIC, by the two clocks' present difference (the
    closest of a few back-to-back readings)."""
    best = None
    for _ in range(5):
        a = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
        r = time.clock_gettime_ns(time.CLOCK_REALTIME)
        b = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
        if best is None or b - a < best[0]:
            best = (b - a, r - (a + b) // 2)
    return realtime_ns - best[1]


class Receiver:
    """Takes every datagram sent to a port of 127.0.0.1 with its kernel arrival time, on a
    thread of its own, until closed."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.setsockopt(socket.SOL_SOCKET, SO_TIMESTAMPNS, 1)
        self.sock.bind((LOOPBACK, 0))
        self.sock.settimeout(0.2)
        self.port = self.sock.getsockname()[1]
        self.packets, self.lock, self.stopping = [], threading.Lock(), False
        self.untimed = 0
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while not self.stopping:
            try:
                data, ancillary, _, source = self.sock.recvmsg(2048, socket.CMSG_SPACE(16))
            except socket.timeout:
                continue
            except OSError:
                return
            arrival = None
            for level, kind, payload in ancillary:
                if level == socket.SOL_SOCKET and kind == SO_TIMESTAMPNS and len(payload) >= 16:
                    seconds, nanoseconds = struct.unpack("qq", payload[:16])
                    arrival = monotonic_ns_of_realtime_ns(seconds * 1_000_000_000 + nanoseconds)
            if arrival is None:
                arrival = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
                self.untimed += 1
            with self.lock:
                self.packets.append((arrival, data, source))

    def take(self):
        with self.lock:
            packets, self.packets = self.packets, []
        return packets

    def close(self):
        self.stopping = True
        self.thread.join()
        self.sock.close()


def parse_packet(data):
    """(stream id, (h, m, s, f), type) of an ArtTimeCode packet, or a line saying what is wrong."""
    if len(data) != 19:
        return f"{len(data)} bytes, not 19"
    if data[:8] != b"Art-Net\0":
        return f"header {data[:8]!r}"
    if data[8:10] != b"\x00\x97":
        return f"OpCode bytes {data[8:10].hex()}, not 0097 (0x9700 low byte first)"
    if data[10:12] != b"\x00\x0e":
        return f"protocol version bytes {data[10:12].hex()}, not 000e"
    if data[12] != 0:
        return f"filler {data[12]}"
    return data[13], (data[17], data[16], data[15], data[14]), data[18]


class Recording:
    """What one run of the probe wrote: play start, cycles with JACK times, the clock offset."""

    def __init__(self, prefix):
        self.info, self.cycles = {}, []
        with open(prefix + ".txt") as f:
            for line in f:
                parts = line.split()
                if parts[0] == "cycle":
                    self.cycles.append((int(parts[2]), int(parts[4])))
                elif parts[0] != "midi":
                    self.info[parts[0]] = int(parts[1])
        origin = self.info["record_start"]
        self.unwrap = lambda t: origin + ((t - origin) & 0xffffffff)
        self.cycles = [(self.unwrap(t), usecs) for t, usecs in self.cycles]
        self.play_start = self.unwrap(self.info["play_start"]) if "play_start" in self.info else None

    def monotonic_ns_of(self, frame_time):
        """The CLOCK_MONOTONIC time at which the stream was at this frame time, from the cycle
        that holds it (or the nearest one)."""
        best = min(self.cycles, key=lambda c: abs(frame_time - c[0]) if frame_time >= c[0] else 1 << 62)
        start, usecs = best
        jack_ns = usecs * 1000 + (frame_time - start) * 1_000_000_000 / RATE
        return jack_ns + self.info["monotonic_minus_jack_ns"]


def write_gapped(wav_path, raw_path):
    """The WAV file's first channel as raw floats, with the gap silenced; its samples."""
    with wave.open(wav_path) as w:
        assert w.getsampwidth() == 2, w.getsampwidth()
        channels = w.getnchannels()
        samples = array.array("h")
        samples.frombytes(w.readframes(w.getnframes()))
    mono = list(samples[::channels])
    floats = array.array("f", (s / 32768.0 for s in mono))
    for i in range(int(GAP[0] * RATE), int(GAP[1] * RATE)):
        floats[i] = 0.0
    with open(raw_path, "wb") as f:
        floats.tofile(f)
    return mono


def spread(values):
    if not values:
        return "none"
    v = sorted(values)
    pick = lambda q: v[min(len(v) - 1, int(q * len(v)))]
    return (f"{len(v)} packets: median {statistics.median(v) / 1e3:+.0f} us, 1% {pick(0.01) / 1e3:+.0f} us, "
            f"99% {pick(0.99) / 1e3:+.0f} us, min {v[0] / 1e3:+.0f} us, max {v[-1] / 1e3:+.0f} us")


# ==============================================================================
class ArtNetOutTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="ticklane-e2e-artnet-")
        self.addCleanup(self.folder.cleanup)

    def check_rate(self, jack, receiver, inputs, name, fps, drop, art_type):
        """Plays the rate's LTC until a run has no xrun (three runs at most) and judges the run
        with the fewest: an xrun on this shared machine stalls the program's audio, and the
        frames of that stall are excused, nothing else."""
        runs = []
        for attempt in range(1, ATTEMPTS + 1):
            try:
                runs.append(self.play_rate(jack, receiver, inputs, name, fps, drop, art_type, attempt))
            except subprocess.TimeoutExpired as stalled:
                # The machine held the probe back past its time; that attempt shows nothing.
                print(f"attempt {attempt}: {stalled}", file=sys.stderr)
                continue
            if runs[-1]["xruns"] == 0:
                break
        self.assertTrue(runs, f"{name}: every attempt's probe overran its time")
        self.judge(min(runs, key=lambda r: r["xruns"]), name, fps, drop)
        return sum(r["xruns"] for r in runs)

    def play_rate(self, jack, receiver, inputs, name, fps, drop, art_type, attempt):
        wav = os.path.join(self.folder.name, f"ltc{name}.wav")
        raw = os.path.join(self.folder.name, f"ltc{name}.f32")
        harness.run([CLI, "generate", wav, "--rate", name, "--start", "%02d:%02d:%02d:%02d" % START,
                     "--duration", f"00:00:{LTC_SECONDS:02d}:00"])
        samples = write_gapped(wav, raw)

        # Where each frame begins in the file: where the one before it ends, as read here from
        # the signal independently of the program.
        decoded = product_test.decode_ltc(samples)
        self.assertGreater(len(decoded), LTC_SECONDS * fps - 5, "frames read back from the generated file")
        edges = {}
        for end, tc, _ in decoded:
            edges[count_of(tc, fps, drop) + 1] = end
        first_count = count_of(START, fps, drop)
        last_count = first_count + LTC_SECONDS * fps - 1          # the file's last frame

        receiver.take()
        prefix = os.path.join(self.folder.name, f"probe{name}-{attempt}")
        args = [PROBE, "--name", PROBE_NAME, "--out", prefix,
                "--seconds", str(PLAY_DELAY + LTC_SECONDS + FREEWHEEL_SECONDS + TAIL_SECONDS),
                "--play", raw, "--play-delay", str(PLAY_DELAY)]
        for port in inputs:
            args += ["--play-to", port]
        server_xruns_before = jack.xruns()
        harness.run(args, env={**os.environ, **jack.env()}, timeout=LTC_SECONDS + 60)
        time.sleep(0.3)
        packets = receiver.take()
        recording = Recording(prefix)
        xruns = max(recording.info["xruns"], jack.xruns() - server_xruns_before)

        problems = []
        counts, offsets = [], []
        edge_ns = {c: recording.monotonic_ns_of(recording.play_start + at) for c, at in edges.items()}
        play_ns = recording.monotonic_ns_of(recording.play_start)
        judged_from = play_ns + SETTLE_SECONDS * 1e9
        gap_ns = (play_ns + GAP[0] * 1e9, play_ns + GAP[1] * 1e9 + 0.2e9)

        for arrival, data, source in packets:
            parsed = parse_packet(data)
            if isinstance(parsed, str):
                problems.append(parsed)
                continue
            stream, tc, kind = parsed
            if stream != STREAM_ID or kind != art_type:
                problems.append(f"{tc}: stream {stream}, type {kind}")
            h, m, s, f = tc
            if h >= 24 or m >= 60 or s >= 60 or f >= fps or (drop and f < 2 and s == 0 and m % 10 != 0):
                problems.append(f"{tc} is no timecode at {name}")
            count = count_of(tc, fps, drop)
            counts.append(count)
            edge = edge_ns.get(count)
            if edge is not None and edge >= judged_from and not gap_ns[0] <= edge <= gap_ns[1]:
                offsets.append(arrival - edge)

        self.assertTrue(counts, f"{name}: no Art-Net packet came ({len(packets)} datagrams)")
        first_arrival = packets[0][0]
        last_arrival = packets[-1][0]
        file_end = recording.monotonic_ns_of(recording.play_start + len(samples))
        seen = (f"{name}: {len(counts)} packets, counts {counts[0] - first_count} to {counts[-1] - first_count} "
                f"from the file's first frame (last frame of the file {last_count - first_count}); "
                f"first {(first_arrival - play_ns) / 1e6:.1f} ms after play began, last "
                f"{(last_arrival - file_end) / 1e6:.1f} ms after the file's end; timing {spread(offsets)}; "
                f"{xruns} xruns")
        print(f"attempt {attempt}: {seen}", file=sys.stderr)
        return {"xruns": xruns, "seen": seen, "problems": problems, "counts": counts,
                "offsets": offsets, "first_count": first_count, "last_count": last_count,
                "first_arrival": first_arrival, "last_arrival": last_arrival, "play_ns": play_ns,
                "file_end": file_end}

    def judge(self, run, name, fps, drop):
        seen, counts = run["seen"], run["counts"]
        self.assertEqual(run["problems"], [], seen)
        # One packet per frame, each the next, across the dropout too. An xrun stops the
        # program's audio for a period or more; the clock then takes the frames after it as a
        # jump to be confirmed, and the sender drops a packet whose successor fell due while its
        # thread was stalled.
        # Each xrun of the judged run excuses a second of frames, nothing else does.
        missing = [(a, b) for a, b in zip(counts, counts[1:]) if b != a + 1]
        backwards = [(a, b) for a, b in missing if b <= a]
        lost = sum(b - a - 1 for a, b in missing if b > a)
        self.assertEqual(backwards, [], f"{name}: packets out of order; {seen}")
        self.assertLessEqual(lost, run["xruns"] * fps, f"{name}: packets that do not follow on {missing}; {seen}")
        # The lock takes a few frames; from then on nothing is left out.
        self.assertLessEqual(counts[0] - run["first_count"], 8, seen)
        self.assertGreater(run["first_arrival"], run["play_ns"], seen)
        # Counting on lasts the freewheel time after the last frame, and nothing comes after.
        freewheel_frames = FREEWHEEL_SECONDS * fps * (1000 / 1001 if drop else 1)
        self.assertLessEqual(counts[-1], run["last_count"] + freewheel_frames + 2, seen)
        if run["xruns"] == 0:
            self.assertGreaterEqual(counts[-1], run["last_count"] + freewheel_frames - 3, seen)
        self.assertLessEqual(run["last_arrival"], run["file_end"] + (FREEWHEEL_SECONDS + 1.0 / fps) * 1e9 + STRAGGLER_NS,
                             seen)
        # How late each packet is after its frame's edge at the inputs is a figure of the
        # machine's scheduler (printed above; on a quiet machine about +0.1 ms, the sending
        # thread's wake-up), so it is reported, not judged. What is judged: nothing leaves before
        # its edge, beyond the rounding of the two programs' views of JACK's clock. After an
        # xrun JACK's clock is put right over some cycles, and those views differ by
        # milliseconds: each xrun excuses half a second of packets.
        offsets = run["offsets"]
        self.assertGreater(len(offsets), (LTC_SECONDS - SETTLE_SECONDS - 1) * fps - lost, seen)
        early = [o for o in offsets if o < -EARLY_NS]
        self.assertLessEqual(len(early), run["xruns"] * fps // 2,
                             f"{len(early)} packets sent before their frame's edge; {seen}")

    def test_one_packet_per_frame_at_its_edge_at_every_rate(self):
        receiver = Receiver()
        self.addCleanup(receiver.close)
        with harness.Xvfb() as x, harness.JackServer(rate=RATE, period=PERIOD) as jack:
            with harness.App(BINARY, env={**x.env(), **jack.env()}) as app:
                harness.write_properties(harness.settings_path(app.home),
                                         {"audioSetup": product_test.jack_device_setup()})
                # The destination is always the test's receiver: never the default broadcast.
                harness.write_properties(harness.globals_path(app.home), {
                    "artNetSend": "1", "artNetDestination": f"{LOOPBACK}:{receiver.port}",
                    "artNetStreamId": str(STREAM_ID), "freewheelSeconds": str(FREEWHEEL_SECONDS)})
                app.start()
                window = app.wait_for_window(x, TITLE)
                ports = harness.wait_until(
                    lambda: (lambda p: p if len(p) == 4 else None)(jack.audio_ports(TITLE)),
                    what="the program's four JACK ports")
                inputs = sorted(n for n, p in ports.items() if "input" in p["flags"])
                for port in inputs:
                    for source in jack.ports()[port]["connections"]:
                        harness.run(["jack_disconnect", source, port], env={**os.environ, **jack.env()})

                # Nothing is sent while nothing is read.
                time.sleep(1.0)
                self.assertEqual(receiver.take(), [], "packets before any timecode was read")

                xruns = 0
                for name, fps, drop, art_type in RATES:
                    with self.subTest(rate=name):
                        xruns += self.check_rate(jack, receiver, inputs, name, fps, drop, art_type)

                harness.click_close_button(x, window)
                self.assertEqual(app.wait_for_exit(), 0, "the program's exit status")
                counters = [line for line in app.log().splitlines() if line.startswith("Art-Net out:")]
                print("\n".join(counters), file=sys.stderr)
                self.assertEqual(len(counters), 1, app.log()[-2000:])
                self.assertIn(" unrouted 0,", counters[0])
                self.assertEqual(receiver.untimed, 0, "packets without a kernel arrival time")


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    BINARY, CLI, PROBE = (os.path.abspath(p) for p in sys.argv[1:4])
    unittest.main(argv=[sys.argv[0], "-v"])
