#!/usr/bin/env python3
"""End-to-end test of OSC control in: liblo's `oscsend` commands change what the program's
outputs carry and what it reports, and a small UDP client of the test reads the replies.

- `rate 25` then `start 03:00:00:00`: LTC from 03:00:00:00 at 25 frames per second leaves on
  out_1, recorded by the test's JACK probe and decoded here; `generate 0` stops it.
- `query` is answered at the sender's address and port with the state, the timecode, the
  rate, the source and whether it generates; `source`, `offset` and `mtc` show in the reply or
  in the settings file.
- 2,000 malformed packets and then a flood of 10,000 a second for 3 s change nothing: the
  settings file and the status stay as they were, and the next `query` is answered.

The whole test runs in a network namespace of its own with only the loopback interface
(osc_netns); the program listens on 127.0.0.1 only.

    osc_in_test.py PATH_TO_TICKLANE PATH_TO_PROBE
"""

import os
import random
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import mtc_latency_test  # noqa: E402
import osc_netns  # noqa: E402
import product_test  # noqa: E402

BINARY = PROBE = None
TITLE = "Ticklane"
LOOPBACK = "127.0.0.1"
PORT = 19001
RATE = 48000
PROBE_NAME = "ticklane-e2e-osc-in-probe"
START = (3, 0, 0, 0)


def osc_string(text):
    raw = text.encode() + b"\0"
    return raw + b"\0" * (-len(raw) % 4)


def message(address, types="", *args):
    out = osc_string(address) + osc_string("," + types)
    for kind, value in zip(types, args):
        out += struct.pack(">i", value) if kind == "i" else osc_string(value)
    return out


def bundle(*elements, size_of=None):
    out = b"#bundle\0" + struct.pack(">Q", 1)
    for element in elements:
        out += struct.pack(">i", len(element) if size_of is None else size_of) + element
    return out


def parse(data):
    """(address, [arguments]) of one message of types i and s."""
    def string_at(at):
        end = data.index(b"\0", at)
        return data[at:end].decode(), (end + 4) & ~3
    address, at = string_at(0)
    types, at = string_at(at)
    args = []
    for kind in types[1:]:
        if kind == "i":
            args.append(struct.unpack(">i", data[at:at + 4])[0])
            at += 4
        else:
            text, at = string_at(at)
            args.append(text)
    return address, args


def malformed_packets(count):
    """Datagrams of every kind the program must drop, in a fixed pseudo-random order."""
    rng = random.Random(40)
    good = message("/ticklane/generate", "i", 1)
    kinds = [
        lambda: bytes(rng.randrange(256) for _ in range(rng.randrange(1, 64))),
        lambda: good[:rng.randrange(1, len(good))],
        lambda: good + b"\0\0\0\0",
        lambda: message("/ticklane/generate", "s", "1"),
        lambda: message("/ticklane/generate", "i", 7),
        lambda: message("/ticklane/start", "s", "25:00:00:00"),
        lambda: message("/ticklane/start", "s", "00:00:00:27"),       # not at 25 fps
        lambda: message("/ticklane/source", "s", "/etc/passwd"),
        lambda: message("/ticklane/eject"),
        lambda: message("/ticklane/*"),
        lambda: bundle(good, size_of=len(good) + 8),
        lambda: bundle(bundle(bundle(bundle(bundle(good))))),
        lambda: message("/ticklane/query") + b"\0" * 2000,
        lambda: b"#bundle\0",
    ]
    return [kinds[i % len(kinds)]() for i in range(count)]


class Client:
    """A UDP socket of the test on 127.0.0.1 that sends commands and reads the replies."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind((LOOPBACK, 0))

    def send(self, data):
        self.sock.sendto(data, (LOOPBACK, PORT))

    def query(self, timeout=5.0):
        self.sock.settimeout(0.05)
        while True:
            try:
                self.sock.recv(4096)
            except socket.timeout:
                break
        self.send(message("/ticklane/query"))
        self.sock.settimeout(timeout)
        try:
            data = self.sock.recv(4096)
        except socket.timeout:
            return None
        address, args = parse(data)
        return args if address == "/ticklane/status" else [address] + args

    def close(self):
        self.sock.close()


def oscsend(address, types="", *args):
    harness.run(["oscsend", LOOPBACK, str(PORT), address, types, *[str(a) for a in args]] if types
                else ["oscsend", LOOPBACK, str(PORT), address])


def count_of(tc, fps=25):
    h, m, s, f = tc
    return ((h * 60 + m) * 60 + s) * fps + f


class OscInTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="ticklane-e2e-osc-in-")
        self.addCleanup(self.folder.cleanup)
        self.client = Client()
        self.addCleanup(self.client.close)

    def until_status(self, index, value, what):
        return harness.wait_until(lambda: (lambda s: s if s and s[index] == value else None)(self.client.query()),
                                  timeout=10, what=what)

    def test_commands_change_the_outputs_and_garbage_changes_nothing(self):
        with harness.Xvfb() as x, harness.JackServer(rate=RATE, period=512) as jack:
            env = {**os.environ, **jack.env()}
            with harness.App(BINARY, env={**x.env(), **jack.env()}) as app:
                harness.write_properties(harness.settings_path(app.home), {"audioSetup": product_test.jack_device_setup()})
                harness.write_properties(harness.globals_path(app.home), {
                    "oscListen": "1", "oscListenPort": str(PORT), "oscAllowFrom": LOOPBACK})
                app.start()
                window = app.wait_for_window(x, TITLE)
                ports = harness.wait_until(lambda: (lambda p: p if len(p) == 4 else None)(jack.audio_ports(TITLE)),
                                           what="the program's four JACK ports")
                outputs = sorted(n for n, p in ports.items() if "output" in p["flags"])
                for name in outputs:
                    for destination in jack.ports()[name]["connections"]:
                        harness.run(["jack_disconnect", name, destination], env=env)

                status = harness.wait_until(self.client.query, what="a reply to query")
                self.assertEqual(status[0], "unlocked", status)
                self.assertEqual(status[3:], ["ltc", 0], status)

                # What the reply and the settings file show.
                oscsend("/ticklane/source", "s", "mtc")
                self.until_status(3, "mtc", "the source followed to be mtc")
                oscsend("/ticklane/source", "s", "ltc")
                self.until_status(3, "ltc", "the source followed to be ltc again")
                oscsend("/ticklane/offset", "s", "-00:00:01:00")
                harness.wait_until(lambda: harness.read_properties(harness.globals_path(app.home)).get("timecodeOffset")
                                   == "-00:00:01:00", what="the offset in the settings file")
                oscsend("/ticklane/offset", "s", "00:00:00:00")
                oscsend("/ticklane/mtc", "s", "ff")

                # LTC from 03:00:00:00 at 25 on out_1, until generate 0.
                oscsend("/ticklane/rate", "s", "25")
                prefix = os.path.join(self.folder.name, "out1")
                seconds = 6.0
                recorder = subprocess.Popen([PROBE, "--name", PROBE_NAME, "--out", prefix, "--seconds", str(seconds),
                                             "--record-audio-from", outputs[0]], env=env, stdout=subprocess.DEVNULL)
                time.sleep(0.5)
                oscsend("/ticklane/start", "s", "%02d:%02d:%02d:%02d" % START)
                generating = self.until_status(4, 1, "the generator to run")
                time.sleep(2.0)
                oscsend("/ticklane/generate", "i", 0)
                self.until_status(4, 0, "the generator to stop")
                self.assertEqual(recorder.wait(timeout=seconds + 30), 0, "the recording probe")

                audio = list(mtc_latency_test.Recording(prefix).audio)
                frames = product_test.decode_ltc(audio)
                seen = (f"{len(frames)} frames from {frames[0][1] if frames else None} to "
                        f"{frames[-1][1] if frames else None}; status while generating {generating}")
                print(seen, file=sys.stderr)
                self.assertGreater(len(frames), 40, seen)
                # The decoder here reads a bit from the transition before it, which the first
                # frame out of silence lacks; where that frame began pins it down instead: the
                # first frame read ends a whole number of frames after the signal's onset.
                onset = next(i for i, v in enumerate(audio) if abs(v) > 0.01)
                before = count_of(frames[0][1]) - count_of(START)
                self.assertIn(before, (0, 1), seen)
                self.assertAlmostEqual(frames[0][0] - onset, (before + 1) * RATE / 25, delta=RATE / 25 / 8, msg=seen)
                counts = [count_of(tc) for _, tc, _ in frames]
                self.assertEqual(counts, list(range(counts[0], counts[0] + len(counts))), f"not one run at 25 fps; {seen}")
                recorded = len(mtc_latency_test.Recording(prefix).audio)
                self.assertLess(frames[-1][0], recorded - RATE, f"the LTC did not stop; {seen}")

                # Garbage and a flood change nothing, and the next query is answered.
                before = harness.read_properties(harness.globals_path(app.home))
                status_before = self.client.query()
                for packet in malformed_packets(2000):
                    self.client.send(packet)
                flood = malformed_packets(500)
                started = time.monotonic()
                sent = 0
                while time.monotonic() - started < 3.0:
                    due = int((time.monotonic() - started) * 10000)
                    while sent < due:
                        self.client.send(flood[sent % len(flood)])
                        sent += 1
                    time.sleep(0.001)
                print(f"flood: {sent} packets in 3 s", file=sys.stderr)
                status_after = harness.wait_until(self.client.query, what="a reply to query after the flood")
                self.assertEqual(status_after[3:], status_before[3:], "what the flood changed")
                self.assertEqual(status_after[0], "unlocked")
                self.assertEqual(harness.read_properties(harness.globals_path(app.home)), before,
                                 "the settings file after the garbage")

                harness.click_close_button(x, window)
                self.assertEqual(app.wait_for_exit(), 0, "the program's exit status")
                counters = [line for line in app.log().splitlines() if line.startswith("OSC in:")]
                print("\n".join(counters), file=sys.stderr)
                self.assertEqual(len(counters), 1, app.log()[-2000:])
                counts = dict(part.strip().rsplit(" ", 1) for part in counters[0][len("OSC in:"):].split(","))
                self.assertGreaterEqual(int(counts["malformed"]), 600, counters[0])
                self.assertGreaterEqual(int(counts["invalid value"]), 400, counters[0])
                self.assertGreaterEqual(int(counts["oversize"]), 100, counters[0])
                self.assertEqual(harness.read_properties(harness.globals_path(app.home)).get("mtcFullFrame", "ff"), "ff")


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    BINARY, PROBE = (os.path.abspath(p) for p in sys.argv[1:3])
    osc_netns.enter()
    unittest.main(argv=[sys.argv[0], "-v"])
