#!/usr/bin/env python3
"""End-to-end test of `ticklane --headless` as a timecode box with no screen runs it: no X server
at all and DISPLAY unset, a JACK dummy server, the devices and sync settings stored beforehand
as the window would have left them. It must start on the stored JACK device, read the LTC a
probe of the test plays into its inputs (with the stored offset, on its MIDI Time Code port),
never load the X library, and quit on SIGTERM and on SIGINT with status 0, its settings written
as on a close of the window. With OSC control in its stored settings it also answers `query`
on 127.0.0.1, follows `start` (LTC from that place on out_1, read back here) and `generate 0`,
and keeps an `offset` sent to it once it has quit.

The test runs in a network namespace of its own with only the loopback interface (it re-runs
itself under `unshare -n`), so nothing it sends can leave the machine.

    headless_test.py PATH_TO_TICKLANE PATH_TO_TICKLANE_CLI PATH_TO_JACK_TIMECODE_PROBE
"""

import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

# Running the tests must not leave compiled files in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import mtc_jack_test  # noqa: E402
import product_test  # noqa: E402

BINARY = CLI = PROBE = None
TITLE = "Ticklane"
RATE = 48000
FPS = 25
LTC_START = (10, 0, 0, 0)
LTC_SECONDS = 8
STORED_OFFSET = "01:00:00:00"
OSC_PORT = 9001
NAMESPACE_MARK = "TICKLANE_E2E_OWN_NETWORK"
DUMP_CLIENT = "ticklane-e2e-headless-dump"


def frames_of(tc):
    h, m, s, f = tc
    return ((h * 60 + m) * 60 + s) * FPS + f


def loads_x_library(pid):
    with open(f"/proc/{pid}/maps") as maps:
        return "libX11" in maps.read()


def without_display(env):
    """The environment with nothing that names a display or a desktop session."""
    return {k: v for k, v in env.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "XDG_CONFIG_HOME", "XDG_SESSION_TYPE")}


# ==============================================================================
# A small OSC 1.0 encoder and decoder: strings padded to four bytes, big-endian numbers.
def osc_string(text):
    data = text.encode() + b"\0"
    return data + b"\0" * (-len(data) % 4)


def osc_message(address, *args):
    tags, payload = ",", b""
    for arg in args:
        if isinstance(arg, int):
            tags, payload = tags + "i", payload + struct.pack(">i", arg)
        else:
            tags, payload = tags + "s", payload + osc_string(arg)
    return osc_string(address) + osc_string(tags) + payload


def read_osc_string(data, at):
    end = data.index(b"\0", at)
    return data[at:end].decode(), end + 1 + (-(end + 1) % 4)


def parse_osc_message(data):
    """(address, [arguments]) of one OSC message; raises ValueError on anything else."""
    address, at = read_osc_string(data, 0)
    tags, at = read_osc_string(data, at)
    if not tags.startswith(","):
        raise ValueError(f"no type tags in {data!r}")
    args = []
    for tag in tags[1:]:
        if tag == "i":
            args.append(struct.unpack_from(">i", data, at)[0])
            at += 4
        elif tag == "f":
            args.append(struct.unpack_from(">f", data, at)[0])
            at += 4
        elif tag == "d":
            args.append(struct.unpack_from(">d", data, at)[0])
            at += 8
        elif tag == "s":
            value, at = read_osc_string(data, at)
            args.append(value)
        elif tag in "TF":
            args.append(tag == "T")
        else:
            raise ValueError(f"type tag {tag!r} in {data!r}")
    return address, args


class OscClient:
    """A UDP socket on 127.0.0.1 that sends commands to the program and reads its replies."""

    def __init__(self, port):
        self.target = ("127.0.0.1", port)
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 0))

    def close(self):
        self.sock.close()

    def send(self, address, *args):
        self.sock.sendto(osc_message(address, *args), self.target)

    def query(self, timeout=1.0):
        """The arguments of the /ticklane/status reply to one query, or None if none came."""
        self.send("/ticklane/query")
        deadline = time.monotonic() + timeout
        while (left := deadline - time.monotonic()) > 0:
            self.sock.settimeout(left)
            try:
                data, _ = self.sock.recvfrom(65536)
            except socket.timeout:
                break
            address, args = parse_osc_message(data)
            if address == "/ticklane/status":
                return args
        return None


# ==============================================================================
class HeadlessTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="ticklane-e2e-headless-")
        self.addCleanup(self.folder.cleanup)

    def seed_settings(self, home, extra_globals=None):
        """The files a window's run leaves: the JACK device, and the Sync page's offset."""
        harness.write_properties(harness.settings_path(home), {"audioSetup": product_test.jack_device_setup()})
        harness.write_properties(harness.globals_path(home),
                                 {"timecodeOffset": STORED_OFFSET, **(extra_globals or {})})

    def start_headless(self, app, jack):
        app.start()
        ports = harness.wait_until(
            lambda: self.running_ports(app, jack), what="the headless program's four JACK audio ports")
        self.assertFalse(loads_x_library(app.process.pid), "the headless program loaded the X library")
        return sorted(n for n, p in ports.items() if "input" in p["flags"]), \
            sorted(n for n, p in ports.items() if "output" in p["flags"])

    def running_ports(self, app, jack):
        if not app.is_running():
            raise harness.HarnessError(f"the program ended early ({app.process.returncode}):\n{app.log()}")
        ports = jack.audio_ports(TITLE)
        return ports if len(ports) == 4 else None

    def assert_quits_with_settings_written(self, app, jack, sig, offset=STORED_OFFSET):
        settings_file = harness.settings_path(app.home)
        before = harness.read_properties(settings_file)
        self.assertNotIn("filterState", before)
        app.send_signal(sig)
        self.assertEqual(app.wait_for_exit(), 0, f"the exit status after {signal.Signals(sig).name}")

        # What a close of the window writes: the processor's state, the mute and the device.
        after = harness.read_properties(settings_file)
        self.assertIn("filterState", after)
        self.assertEqual(after.get("shouldMuteInput"), "0")
        self.assertEqual(ET.fromstring(after["audioSetup"]).get("deviceType"), "JACK")
        self.assertEqual(harness.read_properties(harness.globals_path(app.home)).get("timecodeOffset"), offset)

        # It left the JACK server itself, in order, rather than being cleared away.
        log = jack.log()
        refs = re.findall(rf"ClientActivate ref = (\d+) name = {re.escape(TITLE)}$", log, re.M)
        self.assertEqual(len(refs), 1, f"client {TITLE} activated {len(refs)} times")
        self.assertRegex(log, rf"ClientExternalClose ref = {refs[-1]}\b", "the client was not closed by the program")
        self.assertEqual([n for n in jack.ports(check=False) if n.startswith(TITLE + ":")], [])

    def listen_midi(self, jack, port, during):
        """[(frame time, [bytes])] that the port puts out while `during()` runs."""
        env = {**os.environ, **jack.env()}
        with tempfile.TemporaryFile() as out:
            dump = subprocess.Popen(["stdbuf", "-oL", "jack_midi_dump", "-a", DUMP_CLIENT], env=env,
                                    stdout=out, stderr=subprocess.STDOUT)
            try:
                harness.wait_until(lambda: f"{DUMP_CLIENT}:input" in jack.ports(check=False),
                                   what="jack_midi_dump's port")
                harness.run(["jack_connect", port, f"{DUMP_CLIENT}:input"], env=env)
                during()
            finally:
                harness.stop_process(dump, signal.SIGINT)
            out.seek(0)
            return mtc_jack_test.parse_dump(out.read().decode(errors="replace"))

    # ==========================================================================
    def test_reads_ltc_with_the_stored_settings_and_quits_on_sigterm(self):
        stripe = os.path.join(self.folder.name, "stripe.wav")
        harness.run([CLI, "generate", stripe, "--rate", str(FPS), "--start", ":".join(f"{v:02d}" for v in LTC_START),
                     "--duration", f"00:00:{LTC_SECONDS:02d}:00", "--sample-rate", str(RATE)])

        with harness.JackServer(rate=RATE, period=512) as jack:
            with harness.App(BINARY, env=without_display({**os.environ, **jack.env()}), args=["--headless"]) as app:
                self.seed_settings(app.home)
                inputs, _ = self.start_headless(app, jack)
                mtc_out = f"{TITLE}:mtc_out"

                def play():
                    harness.run([PROBE, "--name", "ticklane-e2e-headless-play", "--out",
                                 os.path.join(self.folder.name, "play"), "--seconds", str(LTC_SECONDS + 1),
                                 "--play", stripe, "--play-delay", "0.2"]
                                + sum((["--play-to", name] for name in inputs), []),
                                env={**os.environ, **jack.env()}, timeout=LTC_SECONDS + 40)

                events = self.listen_midi(jack, mtc_out, play)
                pieces = [(t, data[1]) for t, data in events if len(data) == 2 and data[0] == 0xf1]
                cycles = mtc_jack_test.assemble_cycles(pieces)
                seen = (f"{len(pieces)} quarter-frame pieces, {len(cycles)} cycles, first "
                        f"{cycles[0][1] if cycles else None}, last {cycles[-1][1] if cycles else None}")
                print(seen, file=sys.stderr)

                # The LTC read, with the offset stored by the Sync page added.
                offset = tuple(int(v) for v in STORED_OFFSET.split(":"))
                first = frames_of(LTC_START) + frames_of(offset)
                self.assertGreater(len(cycles), 2 * LTC_SECONDS, seen)
                for _, tc, rate in cycles:
                    self.assertEqual(rate, 1, f"rate code of {tc} is not 25 fps; {seen}")
                    self.assertGreaterEqual(frames_of(tc), first, seen)
                    self.assertLess(frames_of(tc), first + (LTC_SECONDS + 1) * FPS, seen)
                self.assertEqual([c[1] for c in cycles], sorted(c[1] for c in cycles), seen)

                self.assertRegex(app.log(), r"ticklane: JACK device .* at 48000 Hz; running without a window")
                self.assert_quits_with_settings_written(app, jack, signal.SIGTERM)

    def test_quits_on_sigint_with_its_settings_written(self):
        with harness.JackServer(rate=RATE, period=512) as jack:
            with harness.App(BINARY, env=without_display({**os.environ, **jack.env()}), args=["--headless"]) as app:
                self.seed_settings(app.home)
                self.start_headless(app, jack)
                time.sleep(0.5)
                self.assert_quits_with_settings_written(app, jack, signal.SIGINT)

    def test_without_any_audio_server_it_still_runs_and_quits_cleanly(self):
        # A box whose audio server is not up yet: no device opens, yet the engine waits and the
        # service manager's stop is still an orderly quit.
        env = without_display(dict(os.environ))
        env.update(JACK_DEFAULT_SERVER=f"ticklane-none-{os.getpid()}", JACK_NO_START_SERVER="1")
        with harness.App(BINARY, env=env, args=["--headless"]) as app:
            app.start()
            harness.wait_until(lambda: "running without a window" in app.log(), what="the program's start line")
            self.assertTrue(app.is_running(), app.log())
            self.assertFalse(loads_x_library(app.process.pid), "the headless program loaded the X library")
            app.send_signal(signal.SIGTERM)
            self.assertEqual(app.wait_for_exit(), 0, app.log())
            self.assertIn("filterState", harness.read_properties(harness.settings_path(app.home)))

    def test_help_tells_of_headless_and_the_service(self):
        out = harness.run([BINARY, "--help"], env=without_display(dict(os.environ)))
        for expected in ("--headless", "SIGTERM", "systemctl --user enable --now ticklane"):
            self.assertIn(expected, out)

    # ==========================================================================
    def test_answers_query_follows_start_and_keeps_an_offset_sent_over_osc(self):
        with harness.JackServer(rate=RATE, period=512) as jack:
            env = without_display({**os.environ, **jack.env()})
            with harness.App(BINARY, env=env, args=["--headless"]) as app:
                self.seed_settings(app.home, {"oscListen": "1", "oscListenPort": str(OSC_PORT),
                                              "oscListenInterface": "127.0.0.1"})
                _, outputs = self.start_headless(app, jack)
                client = OscClient(OSC_PORT)
                self.addCleanup(client.close)
                status = None
                for _ in range(10):
                    if (status := client.query()) is not None:
                        break
                self.assertIsNotNone(status, f"no reply to a query on 127.0.0.1:{OSC_PORT}")
                # The state, the timecode shown, the rate, the source followed, whether it generates.
                print(f"status before start: {status}", file=sys.stderr)
                self.assertEqual(len(status), 5, status)
                self.assertEqual((status[0], status[3], status[4]), ("unlocked", "ltc", 0), status)

                for name in outputs:
                    for destination in jack.ports()[name]["connections"]:
                        harness.run(["jack_disconnect", name, destination], env={**os.environ, **jack.env()})
                client.send("/ticklane/start", "03:00:00:00")
                time.sleep(0.5)
                frames = product_test.decode_ltc(product_test.record(jack, outputs[0], 2))
                seen = f"{len(frames)} frames on {outputs[0]}, first {frames[:1]}, last {frames[-1:]}"
                print(seen, file=sys.stderr)
                self.assertGreater(len(frames), FPS, seen)
                self.assertGreaterEqual(frames[0][1], (3, 0, 0, 0), seen)
                self.assertLess(frames[-1][1], (3, 0, 10, 0), seen)
                status = client.query()
                self.assertIsNotNone(status, "no reply to a query while generating")
                self.assertEqual(status[4], 1, status)

                client.send("/ticklane/generate", 0)
                time.sleep(0.5)
                self.assertEqual(client.query()[4], 0, "still generating after generate 0")
                stopped = product_test.decode_ltc(product_test.record(jack, outputs[0], 1))
                self.assertEqual(stopped, [], f"LTC on {outputs[0]} after generate 0")

                client.send("/ticklane/offset", "00:00:10:00")
                harness.wait_until(lambda: harness.read_properties(harness.globals_path(app.home))
                                   .get("timecodeOffset") == "00:00:10:00",
                                   timeout=5, what="the offset sent over OSC in the settings file")
                self.assert_quits_with_settings_written(app, jack, signal.SIGTERM, offset="00:00:10:00")


def enter_own_network():
    """Re-runs this script in a network namespace holding only a loopback interface."""
    if os.environ.get(NAMESPACE_MARK) == "1":
        harness.run(["ip", "link", "set", "lo", "up"])
        return
    if shutil.which("unshare") is None:
        sys.exit("headless_test.py: unshare (util-linux) is needed for a network of the test's own")
    # As root a plain network namespace; otherwise one inside a user namespace of our own.
    own = ["unshare", "-n"] if os.geteuid() == 0 else ["unshare", "-r", "-n"]
    env = dict(os.environ, **{NAMESPACE_MARK: "1"})
    sys.exit(subprocess.run([*own, "--", sys.executable, os.path.abspath(__file__), *sys.argv[1:]], env=env).returncode)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    enter_own_network()
    BINARY, CLI, PROBE = (os.path.abspath(p) for p in sys.argv[1:4])
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[4:]])
