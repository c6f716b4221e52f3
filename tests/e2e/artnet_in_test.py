#!/usr/bin/env python3
"""End-to-end test of Art-Net TimeCode as the program's source: a sender of the test on
127.0.0.1 drives the program at 25 fps and then at 29.97 drop-frame, and the MIDI Time Code on
the program's JACK MIDI port follows within a frame; bad packets are dropped and counted, and
a flood of random datagrams leaves the MIDI Time Code steady.

The program listens on 127.0.0.1 only, on a port of the test's choosing, and never sends
(Art-Net out stays off while Art-Net is the source). A probe client records the MIDI port with
JACK's frame and cycle times, which become CLOCK_MONOTONIC times to compare with the times the
packets were sent.

    artnet_in_test.py PATH_TO_TICKLANE PATH_TO_PROBE
"""

import bisect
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

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import artnet_out_test  # noqa: E402
import harness  # noqa: E402
import mtc_jack_test  # noqa: E402
import product_test  # noqa: E402

BINARY = PROBE = None
TITLE = "Ticklane"
RATE = 48000
LOOPBACK = "127.0.0.1"
STREAM_ID = 3
PHASES = [(25, False, 1, (1, 0, 0, 0), 9.0), (30, True, 2, (2, 0, 59, 0), 6.0)]  # fps, drop, type, start, seconds
SETTLE_SECONDS = 2.0
FLOOD_RATE = 10000          # datagrams a second
FLOOD_SECONDS = 3.0
PROBE_NAME = "ticklane-e2e-artnet-in-probe"

count_of = artnet_out_test.count_of


def label_of(count, fps, drop):
    """The inverse of count_of."""
    if drop:
        per10 = 17982
        d, m = divmod(count, per10)
        count += 18 * d + (2 * ((m - 2) // 1798) if m > 1 else 0)
    f = count % fps
    s = count // fps
    return (s // 3600, s // 60 % 60, s % 60, f)


def packet(tc, kind, stream=STREAM_ID, opcode=0x9700, version=14, head=b"Art-Net\0"):
    h, m, s, f = tc
    return head + struct.pack("<H", opcode) + struct.pack(">H", version) + bytes([0, stream, f, s, m, h, kind])


# Each bad packet, and the counter of the program's log line that must count it.
BAD_PACKETS = [
    ("not Art-Net", packet((1, 0, 0, 0), 1, head=b"Art-Xet\0")),
    ("too short", packet((1, 0, 0, 0), 1)[:15]),
    ("another OpCode", packet((1, 0, 0, 0), 1, opcode=0x5000)),
    ("protocol below 14", packet((1, 0, 0, 0), 1, version=13)),
    ("unknown type", packet((1, 0, 0, 0), 4)),
    ("field out of range", packet((24, 0, 0, 0), 1)),
    ("field out of range", packet((1, 0, 0, 25), 1)),
    ("no such drop-frame label", packet((1, 1, 0, 0), 2)),
]


FLOOD_SCRIPT = """
import random, socket, sys, time
host, port, rate, seconds = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
rng = random.Random(29)
t0 = time.monotonic()
sent = 0
while time.monotonic() - t0 < seconds:
    target = int((time.monotonic() - t0) * rate)
    while sent < target:
        sock.sendto(rng.randbytes(rng.randrange(1, 64)), (host, port))
        sent += 1
    time.sleep(0.002)
print(sent)
"""


class Sender:
    """Sends one ArtTimeCode packet per frame to the program from a socket of its own, noting
    when each left (CLOCK_MONOTONIC), and bad packets or random datagrams from others."""

    def __init__(self, port):
        self.port = port
        self.sent = []           # (monotonic ns, count, fps, drop)
        self.lateness = {}       # (count, fps, drop): seconds after its place in the schedule
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind((LOOPBACK, 0))

    def play(self, fps, drop, kind, start, seconds, during=None):
        period = (1001 / 30000) if drop else 1 / fps
        first = count_of(start, fps, drop)
        t0 = time.monotonic()
        n, extra_started = 0, False
        while n * period < seconds:
            due = t0 + n * period
            now = time.monotonic()
            if due > now:
                time.sleep(due - now)
            tc = label_of(first + n, fps, drop)
            self.sock.sendto(packet(tc, kind), (LOOPBACK, self.port))
            sent = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
            self.sent.append((sent, first + n, fps, drop))
            self.lateness[(first + n, fps, drop)] = time.monotonic() - due
            n += 1
            if during is not None and not extra_started and n * period >= seconds / 3:
                extra_started = True
                threading.Thread(target=during, daemon=True).start()

    def close(self):
        self.sock.close()


class ArtNetInTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="ticklane-e2e-artnet-in-")
        self.addCleanup(self.folder.cleanup)

    def send_bad_and_flood(self, port, counts):
        """Each bad packet five times, a second sender on the same stream, then the flood."""
        bad = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        for name, data in BAD_PACKETS:
            for _ in range(5):
                bad.sendto(data, (LOOPBACK, port))
                counts[name] = counts.get(name, 0) + 1
        # Valid, but from a second sender while the first holds the stream; and another stream.
        for i in range(5):
            bad.sendto(packet((5, 0, 0, i), 1), (LOOPBACK, port))
            bad.sendto(packet((6, 0, 0, i), 1, stream=STREAM_ID + 1), (LOOPBACK, port))
        counts["other sender"] = 5
        counts["other stream"] = 5
        bad.close()
        # From a process of its own, so that the sender's pace does not wait on the flood's.
        flood = subprocess.run([sys.executable, "-c", FLOOD_SCRIPT, LOOPBACK, str(port), str(FLOOD_RATE),
                                str(FLOOD_SECONDS)], stdout=subprocess.PIPE, text=True, check=True)
        counts["flood"] = int(flood.stdout)
        bad.close()

    def test_follows_art_net_within_a_frame_and_drops_what_is_bad(self):
        probe_socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        probe_socket.bind((LOOPBACK, 0))
        port = probe_socket.getsockname()[1]
        probe_socket.close()

        with harness.Xvfb() as x, harness.JackServer(rate=RATE, period=512) as jack:
            with harness.App(BINARY, env={**x.env(), **jack.env()}) as app:
                harness.write_properties(harness.settings_path(app.home),
                                         {"audioSetup": product_test.jack_device_setup()})
                harness.write_properties(harness.globals_path(app.home), {
                    "source": "artnet", "artNetInput": "1", "artNetInterface": LOOPBACK,
                    "artNetInputPort": str(port), "artNetStreamId": str(STREAM_ID), "artNetSend": "0"})
                app.start()
                window = app.wait_for_window(x, TITLE)
                mtc_port = harness.wait_until(
                    lambda: (lambda names: names[0] if len(names) == 1 else None)(
                        [n for n, p in jack.ports(check=False).items()
                         if n.endswith(":" + mtc_jack_test.PORT_SUFFIX) and "output" in p["flags"]]),
                    what="the program's JACK MIDI port")

                # The sender goes from one rate to the next without a pause, as a console does
                # when its show file is changed over.
                total = sum(p[4] for p in PHASES) + 2.0
                prefix = os.path.join(self.folder.name, "probe")
                probe = subprocess.Popen([PROBE, "--name", PROBE_NAME, "--out", prefix, "--seconds", str(total),
                                          "--record-midi-from", mtc_port], env={**os.environ, **jack.env()},
                                         stdout=subprocess.DEVNULL)
                time.sleep(1.0)
                sender = Sender(port)
                counts = {}
                phase_starts = []
                for i, (fps, drop, kind, start, seconds) in enumerate(PHASES):
                    phase_starts.append(time.clock_gettime_ns(time.CLOCK_MONOTONIC))
                    sender.play(fps, drop, kind, start, seconds,
                                during=(lambda: self.send_bad_and_flood(port, counts)) if i == 0 else None)
                self.assertEqual(probe.wait(timeout=total + 30), 0, "the probe")
                sender.close()

                harness.click_close_button(x, window)
                self.assertEqual(app.wait_for_exit(), 0, "the program's exit status")
                log = app.log()
                xruns = max(log.count(harness.XRUN_NOTICE), jack.xruns())

        recording = artnet_out_test.Recording(prefix)
        midi = []
        with open(prefix + ".txt") as f:
            for line in f:
                parts = line.split()
                if parts[0] == "midi":
                    midi.append((recording.monotonic_ns_of(recording.unwrap(int(parts[1]))),
                                 [int(b, 16) for b in parts[2:]]))
        pieces = [(t, data[1]) for t, data in midi if len(data) == 2 and data[0] == 0xf1]
        cycles = []
        for i in range(len(pieces) - 7):
            run = pieces[i:i + 8]
            if [d >> 4 for _, d in run] == list(range(8)):
                (t, tc, rate_code), = mtc_jack_test.assemble_cycles(run)
                cycles.append((t, tc, rate_code))
        self.assertTrue(cycles, f"no MIDI Time Code; the program's log:\n{log[-2000:]}")

        # Within a frame: each cycle's piece 0 leaves within a frame period of the moment the
        # packet of the frame it names was sent.
        sent_at = {(count, fps, drop): t for t, count, fps, drop in sender.sent}
        # On this shared machine the test's own sender is now and then stalled for a large part
        # of a second; the program then rightly keeps to the schedule the packets before set.
        # A cycle is judged only if its packet and the two before left within 5 ms of schedule.
        punctual = lambda key: all(abs(sender.lateness.get((key[0] - i, key[1], key[2]), 1.0)) < 0.005 for i in range(3))
        for p, (fps, drop, kind, start, seconds) in enumerate(PHASES):
            begin = phase_starts[p] + SETTLE_SECONDS * 1e9
            end = phase_starts[p] + seconds * 1e9
            window = [(t, tc, code) for t, tc, code in cycles if begin <= t < end - 0.2e9]
            judged = [c for c in window if punctual((count_of(c[1], fps, drop), fps, drop))]
            self.assertGreater(len(judged), (seconds - SETTLE_SECONDS - 1) * fps / 4,
                               f"phase {fps}: cycles around it {[(round((t - begin) / 1e6), tc) for t, tc, _ in cycles[-5:]]}, "
                               f"{len(pieces)} pieces, the last at {round((pieces[-1][0] - begin) / 1e6)} ms")
            period_ns = 1e9 * ((1001 / 30000) if drop else 1 / fps)
            differences = []
            for t, tc, code in judged:
                self.assertEqual(code, kind, f"MIDI Time Code rate at {tc}")
                sent = sent_at.get((count_of(tc, fps, drop), fps, drop))
                self.assertIsNotNone(sent, f"MIDI Time Code names {tc}, which was never sent")
                differences.append(t - sent)
            ms = sorted(d / 1e6 for d in differences)
            seen = (f"{fps}{' df' if drop else ''}: {len(judged)} cycles judged of {len(window)}, piece 0 minus the time its frame's "
                    f"packet was sent: median {statistics.median(ms):+.1f} ms, from {ms[0]:+.1f} to {ms[-1]:+.1f} ms")
            print(seen, file=sys.stderr)
            self.assertTrue(all(abs(d) < period_ns for d in differences), seen)
            # Steady through the flood: every cycle two frames after the one before, unless the
            # test's own sender stalled in between (the program then rightly freewheels and
            # stops) or an xrun did (each excuses two).
            stalled = lambda a, b: not all(
                abs(sender.lateness.get((c, fps, drop), 1.0)) < 0.005
                for c in range(count_of(a[1], fps, drop), count_of(b[1], fps, drop) + 1))
            uneven = [(a[1], b[1]) for a, b in zip(window, window[1:])
                      if count_of(b[1], fps, drop) - count_of(a[1], fps, drop) != 2 and not stalled(a, b)]
            self.assertLessEqual(len(uneven), 2 * xruns, f"{seen}; cycles not two frames apart {uneven}; {xruns} xruns")

        # Every bad packet dropped and counted; the flood's random bytes among them.
        line = [ln for ln in log.splitlines() if ln.startswith("Art-Net in:")]
        self.assertEqual(len(line), 1, log[-2000:])
        print(line[0], file=sys.stderr)
        fields = dict((part.rsplit(" ", 1)[0].strip(), int(part.rsplit(" ", 1)[1]))
                      for part in line[0][len("Art-Net in:"):].split(","))
        for name in ("too short", "another OpCode", "protocol below 14", "unknown type", "no such drop-frame label",
                     "other sender", "other stream"):
            self.assertGreaterEqual(fields.get(name, -1), counts[name], f"{name}: {line[0]}")
        self.assertGreaterEqual(fields["field out of range"], counts["field out of range"], line[0])
        self.assertGreaterEqual(fields["not Art-Net"], counts["not Art-Net"] + counts["flood"] * 9 // 10, line[0])
        self.assertEqual(fields["taken"], len(sender.sent), line[0])
        self.assertEqual(fields["overflowed"], 0, line[0])


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    BINARY, PROBE = (os.path.abspath(p) for p in sys.argv[1:3])
    unittest.main(argv=[sys.argv[0], "-v"])
