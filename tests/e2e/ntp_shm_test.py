#!/usr/bin/env python3
"""End-to-end test of the SHM reference clock: time-of-day LTC read by the program is offered to
Debian's chrony, which lists it as a source whose samples agree with the system clock.

A generator on the same clock as the machine plays UTC time-of-day LTC with SMPTE 309M dates
on a JACK dummy server, each frame's first edge on its moment on CLOCK_REALTIME. It is one of
a table: a second program generating time of day (source `timeofday`, Generate: chase the
source, GENERATE pressed), or a probe client of the tests' own that places its edges by
JACK's cycle times, a house generator that shares none of the program's code. The program
that reads it (a HOME and settings of its own, `ntpShmUnit` set) gets the generator's output
on its first input by jack_connect, and chronyd, run as `chronyd -x` (it never touches the
clock) with a configuration, a command socket, a pid file and a drift file of the test's own
and no servers, reads the segment as `refclock SHM`. `chronyc sources` must list the
reference clock, and every sample it reports must lie within a millisecond of the system
clock; once the LTC is disconnected, no sample follows.

SHM units 0 and 1 are root's, and chronyd needs root to run with its own files, so the test is
skipped for any other user.

    ntp_shm_test.py PATH_TO_TICKLANE PATH_TO_NTP_LTC_SOURCE
"""

import contextlib
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import product_test  # noqa: E402

BINARY = SOURCE = None
TITLE = "Ticklane"
UNIT = 2
TOLERANCE_S = 0.001
SAMPLES_WANTED = 6           # distinct samples chrony reports before the test judges
LISTEN_SECONDS = 60.0
QUIET_SECONDS = 6
ATTEMPTS = 3
SOURCE_NAME = "ticklane-e2e-ntp-ltc"


def chrony_config(folder, unit):
    return "\n".join([
        # A sample a second, judged every four; the sample's own error is tens of microseconds.
        f"refclock SHM {unit} refid LTC poll 2 dpoll 0 precision 1e-4",
        f"bindcmdaddress {folder}/chronyd.sock",
        "cmdport 0",
        "port 0",
        f"pidfile {folder}/chronyd.pid",
        f"driftfile {folder}/chrony.drift",
        "",
    ])


def refclock_line(sock):
    """chronyc's CSV line for the LTC source: mode, state, name, stratum, poll, reach, last rx,
    adjusted offset, measured offset, error; None until it is listed."""
    text = harness.run(["chronyc", "-h", sock, "-c", "sources"], check=False)
    for line in text.splitlines():
        fields = line.split(",")
        if len(fields) >= 10 and fields[2] == "LTC":
            return fields
    return None


def segment_key(unit):
    return "0x%08x" % (0x4E545030 + unit)


def segment_exists(unit):
    return segment_key(unit) in harness.run(["ipcs", "-m"], check=False)


def remove_segment(unit):
    """The segment chronyd made for the unit, gone again, so that the next run starts clean."""
    subprocess.run(["ipcrm", "-M", segment_key(unit)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def program_ports(jack, taken):
    """(client, {port: info}) of a program's JACK client that is none of `taken`, once its four
    audio ports are there: a second program on the server gets a client name of JACK's making."""
    clients = {}
    for port, info in jack.ports(check=False).items():
        client = port.split(":")[0]
        if client.startswith(TITLE) and client not in taken and info["type"].endswith("audio"):
            clients.setdefault(client, {})[port] = info
    return next(((client, ports) for client, ports in clients.items() if len(ports) == 4), None)


def unplug(ports, env):
    """Disconnects a program's audio ports from everything. JACK carries latencies through a
    client from its inputs to its outputs and back, so the system ports' latencies would
    otherwise be made up along a path the LTC never takes."""
    for port, info in ports.items():
        for other in info["connections"]:
            harness.run(["jack_disconnect", port, other], env=env)


def peer_generator(stack, jack, env):
    """The probe client playing time-of-day LTC: its port, and no program of ours."""
    source = subprocess.Popen([SOURCE, "--name", SOURCE_NAME, "--seconds", str(LISTEN_SECONDS + 60)],
                              env=env, stdout=subprocess.PIPE, text=True)
    stack.callback(source.stdout.close)
    stack.callback(harness.stop_process, source)
    print(source.stdout.readline().strip(), file=sys.stderr)
    return f"{SOURCE_NAME}:out", []


def program_generator(stack, jack, env):
    """A program generating time of day, UTC with the date in its user bits: its first output
    and the program."""
    x = stack.enter_context(harness.Xvfb())
    app = stack.enter_context(harness.App(BINARY, env={**x.env(), **jack.env()}))
    harness.write_properties(harness.settings_path(app.home), {"audioSetup": product_test.jack_device_setup()})
    harness.write_properties(harness.globals_path(app.home),
                             {"source": "timeofday", "sources": "timeofday", "generate": "chase",
                              "timeOfDayRate": "25", "timeOfDayZone": "utc", "timeOfDayUserBits": "date"})
    taken = {port.split(":")[0] for port in jack.ports()}
    app.start()
    window = app.wait_for_window(x, TITLE)
    _, ports = harness.wait_until(lambda: program_ports(jack, taken), what="the generator's four JACK ports")
    unplug(ports, env)
    # Moved there first and then clicked, as product_test does.
    gx, gy = product_test.GENERATE_BUTTON
    x.xdotool("mousemove", "--window", str(window), str(gx + harness.JUCE_BORDER),
              str(gy + harness.JUCE_BORDER + harness.JUCE_TITLE_BAR_HEIGHT))
    time.sleep(0.2)
    x.xdotool("click", "1")
    return sorted(n for n, p in ports.items() if "output" in p["flags"])[0], [app]


# Who plays the LTC the program reads.
GENERATORS = [("a second program", program_generator), ("the probe client", peer_generator)]


@unittest.skipUnless(hasattr(os, "geteuid") and os.geteuid() == 0,
                     "NTP's shared memory units and chronyd's own files need root")
@unittest.skipUnless(shutil.which("chronyd") and shutil.which("chronyc"), "Debian's chrony is not installed")
class NtpShmTest(unittest.TestCase):
    def setUp(self):
        # chronyd insists that its socket's folder is its own and nobody else's.
        self.folder = tempfile.mkdtemp(prefix="ticklane-e2e-chrony-")
        os.chmod(self.folder, 0o700)
        self.addCleanup(shutil.rmtree, self.folder, True)
        # A segment that is there already belongs to a daemon of the machine's: leave it be.
        if segment_exists(UNIT):
            self.skipTest(f"SHM unit {UNIT} is in use on this machine")
        self.addCleanup(remove_segment, UNIT)

    def start_chronyd(self, attempt):
        conf = os.path.join(self.folder, "chrony.conf")
        with open(conf, "w") as f:
            f.write(chrony_config(self.folder, UNIT))
        self.chronyd_log_path = os.path.join(self.folder, f"chronyd-{attempt}.log")
        with open(self.chronyd_log_path, "wb") as log:
            chronyd = subprocess.Popen(["chronyd", "-x", "-d", "-u", "root", "-f", conf], stdout=log,
                                       stderr=subprocess.STDOUT)
        self.addCleanup(harness.stop_process, chronyd)
        sock = os.path.join(self.folder, "chronyd.sock")
        harness.wait_until(lambda: refclock_line(sock), timeout=15, what="chronyd listing the SHM refclock")
        return chronyd, sock

    def chronyd_log(self):
        with open(self.chronyd_log_path, errors="replace") as f:
            return f.read()

    def test_chrony_lists_the_ltc_read_with_samples_on_the_system_clock(self):
        for name, generator in GENERATORS:
            with self.subTest(generator=name):
                self.check_reference_clock(name, generator)

    def check_reference_clock(self, name, generator):
        # A JACK cycle the machine was too busy to run (an xrun) breaks the LTC on its way in,
        # and the program rightly freewheels across it; an attempt that saw one may be run again.
        for attempt in range(1, ATTEMPTS + 1):
            result = self.run_attempt(f"{name}-{attempt}", generator)
            worst = max((abs(s) for s in result["samples"]), default=1.0)
            print(f"{name}, attempt {attempt}: {result['xruns']} xruns, {len(result['samples'])} samples, offsets "
                  f"{['%+.1f us' % (s * 1e6) for s in result['samples']]}", file=sys.stderr)
            if result["xruns"] == 0 or (len(result["samples"]) >= SAMPLES_WANTED and worst < TOLERANCE_S):
                break

        samples = result["samples"]
        self.assertIn("LTC", result["listing"], f"{name}: chronyc sources lists the reference clock")
        self.assertGreaterEqual(len(samples), SAMPLES_WANTED,
                                f"{name}: chrony took samples from the segment\n{self.chronyd_log()}\n"
                                f"{result['log'][-3000:]}")
        self.assertLess(max(abs(s) for s in samples), TOLERANCE_S,
                        f"{name}: every sample within 1 ms of the system clock: {samples}")
        self.assertTrue(result["chronyd_ran"], f"{name}: chronyd still runs")
        before, after = result["quiet"]
        self.assertGreaterEqual(int(after[6]), int(before[6]) + QUIET_SECONDS - 1,
                                f"{name}: no sample once the LTC stopped: {before} then {after}")
        self.assertNotIn("NTP SHM: cannot", result["log"], f"{name}: the program wrote to the segment")

    def run_attempt(self, attempt, generator):
        chronyd, sock = self.start_chronyd(attempt)
        result = {}

        with contextlib.ExitStack() as stack:
            jack = stack.enter_context(harness.JackServer(rate=48000, period=256))
            env = {**os.environ, **jack.env()}
            ltc, generators = generator(stack, jack, env)

            # The reader, on a display of its own so that nothing it draws lies over the
            # generator's window.
            x = stack.enter_context(harness.Xvfb())
            app = stack.enter_context(harness.App(BINARY, env={**x.env(), **jack.env()}))
            harness.write_properties(harness.settings_path(app.home), {"audioSetup": product_test.jack_device_setup()})
            harness.write_properties(harness.globals_path(app.home), {"ntpShmUnit": str(UNIT), "timeOfDayZone": "utc"})
            taken = {port.split(":")[0] for port in jack.ports()}
            app.start()
            app.wait_for_window(x, TITLE)
            _, ports = harness.wait_until(lambda: program_ports(jack, taken), what="the reader's four JACK ports")
            first_input = sorted(n for n, p in ports.items() if "input" in p["flags"])[0]

            # The generator alone feeds the reader, on its first input only.
            unplug(ports, env)
            harness.run(["jack_connect", ltc, first_input], env=env)

            result["samples"] = self.collect_samples(sock)
            result["xruns"] = max([jack.xruns()] + [a.log().count(harness.XRUN_NOTICE) for a in [app] + generators])
            result["listing"] = harness.run(["chronyc", "-h", sock, "sources"])
            print(result["listing"], file=sys.stderr)

            # Without LTC the clock freewheels, then unlocks: no sample goes out either way.
            harness.run(["jack_disconnect", ltc, first_input], env=env)
            time.sleep(2.0)
            before = refclock_line(sock)
            time.sleep(QUIET_SECONDS)
            result["quiet"] = (before, refclock_line(sock))
            for a in [app] + generators:
                self.assertTrue(a.is_running(), "the programs are still running")
            result["log"] = app.log()

        result["chronyd_ran"] = chronyd.poll() is None
        harness.stop_process(chronyd)
        remove_segment(UNIT)
        return result

    def collect_samples(self, sock):
        """The measured offset of each new sample chrony reports (its last-sample column), until
        enough are seen or the time is up."""
        samples, last = [], None
        deadline = time.monotonic() + LISTEN_SECONDS
        while time.monotonic() < deadline and len(samples) < SAMPLES_WANTED:
            fields = refclock_line(sock)
            if fields and int(fields[5], 8) != 0 and fields[6] != "4294967295":
                key = (fields[8], fields[9])
                if key != last:
                    last = key
                    samples.append(float(fields[8]))
            time.sleep(1.0)
        return samples


if __name__ == "__main__":
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    BINARY, SOURCE = (os.path.abspath(p) for p in sys.argv[1:3])
    unittest.main(argv=sys.argv[:1])
