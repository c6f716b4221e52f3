#!/usr/bin/env python3
"""Tests of the Windows build under Wine, run by scripts/test windows.

    windows_test.py WINDOWS_BUILD_DIR LINUX_BUILD_DIR [unittest arguments...]

Everything runs in a Wine prefix of its own, made afresh in the Windows build folder, and
windows go to a private Xvfb: the unit tests (through ctest, one at a time), the file tool
against the Linux build's on the same inputs, the program's window and settings, and the
installer.
"""

import filecmp
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import artnet_in_test  # noqa: E402
import artnet_out_test  # noqa: E402
import harness  # noqa: E402
import product_test  # noqa: E402

WINDOWS_BUILD = None
LINUX_BUILD = None
PREFIX = None
X = None
TITLE = "Ticklane"


def wine_env(**extra):
    return {**os.environ, "WINEPREFIX": PREFIX, "WINEDEBUG": "-all",
            # Neither the .NET nor the HTML engine is needed; Wine would offer to download them.
            "WINEDLLOVERRIDES": "mscoree,mshtml=", "DISPLAY": X.display, **extra}


def wine(args, cwd=None, timeout=120, check=True):
    result = subprocess.run(["wine", *args], env=wine_env(), cwd=cwd, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=timeout)
    if check and result.returncode != 0:
        raise AssertionError(f"wine {' '.join(args)} failed ({result.returncode}):\n"
                             f"{result.stdout.decode(errors='replace')}{result.stderr.decode(errors='replace')}")
    return result


def app_data():
    """The Wine user's roaming application-data folder, as a Linux path."""
    users = os.path.join(PREFIX, "drive_c", "users")
    user = next(u for u in os.listdir(users) if u != "Public")
    return os.path.join(users, user, "AppData", "Roaming")


def read_properties(path):
    return {v.get("name"): v for v in ET.parse(path).getroot().findall("VALUE")}


def setUpModule():
    global PREFIX, X
    X = harness.Xvfb().__enter__()
    PREFIX = os.path.join(WINDOWS_BUILD, "wine-prefix")
    shutil.rmtree(PREFIX, ignore_errors=True)
    started = time.monotonic()
    subprocess.run(["wineboot", "--init"], env=wine_env(), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=300, check=True)
    subprocess.run(["wineserver", "--wait"], env=wine_env(), timeout=300)
    print(f"fresh Wine prefix in {time.monotonic() - started:.0f} s", file=sys.stderr)


def tearDownModule():
    subprocess.run(["wineserver", "--kill"], env=wine_env(), timeout=60)
    X.__exit__(None, None, None)


# ==============================================================================
class UnitTests(unittest.TestCase):
    def test_every_unit_test_passes_under_wine(self):
        # Each program runs its cases in one process (on Linux ctest runs every case as a process
        # of its own): starting a Windows process under Wine takes seconds, not milliseconds.
        programs = sorted(os.path.join(folder, name) for folder, _, names in os.walk(os.path.join(WINDOWS_BUILD, "tests"))
                          for name in names if name.endswith("_tests.exe"))
        self.assertGreaterEqual(len(programs), 9, programs)
        total = 0
        for program in programs:
            with self.subTest(program=os.path.basename(program)):
                started = time.monotonic()
                # The tests find their data relative to the source folder of the tests, as under ctest.
                result = wine([program, "--gtest_brief=1"], cwd=os.path.dirname(os.path.abspath(__file__)) + "/..",
                              timeout=1800, check=False)
                output = (result.stdout + result.stderr).decode(errors="replace")
                passed = re.search(r"\[  PASSED  \] (\d+) test", output)
                print(f"{os.path.basename(program)}: {passed.group(1) if passed else '?'} passed in "
                      f"{time.monotonic() - started:.0f} s", file=sys.stderr)
                self.assertEqual(result.returncode, 0, output[-20000:])
                self.assertIsNotNone(passed, output[-5000:])
                total += int(passed.group(1))
        print(f"{total} unit tests passed under Wine", file=sys.stderr)


# ==============================================================================
# Each row: a command of the file tool and the files it writes; both builds run it in folders of
# their own, on the same inputs, and everything they print and write must be identical.
GENERATE = [
    ["generate", "g25.wav", "--rate", "25", "--start", "01:00:00:00", "--duration", "00:00:03:00"],
    ["generate", "g24.wav", "--rate", "24", "--start", "10:00:00:00", "--duration", "2:00",
     "--userbits", "0000A7C3", "--level", "-18"],
    ["generate", "g30df.wav", "--rate", "30df", "--start", "23:59:58:00", "--duration", "4:00",
     "--date", "2026-12-31", "--timezone", "+0100", "--bits", "24"],
    ["generate", "g30.wav", "--rate", "30", "--start", "00:00:10:00", "--duration", "2:00",
     "--reverse", "--bits", "32f", "--sample-rate", "44100"],
]
COMMANDS = GENERATE + [
    ["read", "g25.wav", "g24.wav", "g30df.wav", "g30.wav"],
    ["read", "--json", "g30df.wav"],
    ["read", "--summary", "g25.wav", "g24.wav"],
    ["mtc", "g25.wav", "q25.mid"],
    ["mtc", "g30df.wav", "f30df.mid", "--full-frame"],
    ["read", "q25.mid", "f30df.mid", "--source", "mtc"],
    ["mtc", "g24.wav", "--hex"],
    ["stamp", "g25.wav", "s25.wav"],
    ["read", "--nonsense"],
]


class FileToolTests(unittest.TestCase):
    def run_all(self, folder, tool):
        results = []
        for command in COMMANDS:
            result = (wine([tool, *command], cwd=folder, check=False) if tool.endswith(".exe")
                      else subprocess.run([tool, *command], cwd=folder, stdout=subprocess.PIPE,
                                          stderr=subprocess.PIPE, timeout=120))
            # A Windows console program ends its lines as the console does; the framework's
            # banner is printed by debug builds only.
            stderr = b"".join(line for line in result.stderr.replace(b"\r\n", b"\n").splitlines(keepends=True)
                              if not line.startswith(b"JUCE v"))
            results.append((result.returncode, result.stdout.replace(b"\r\n", b"\n"), stderr))
        return results

    def test_writes_and_prints_the_same_as_the_linux_build(self):
        with tempfile.TemporaryDirectory(prefix="ticklane-windows-cli-") as top:
            linux_dir, windows_dir = os.path.join(top, "linux"), os.path.join(top, "windows")
            os.makedirs(linux_dir)
            os.makedirs(windows_dir)
            linux = self.run_all(linux_dir, os.path.join(LINUX_BUILD, "tools", "ticklane-cli"))
            windows = self.run_all(windows_dir, os.path.join(WINDOWS_BUILD, "tools", "ticklane-cli.exe"))

            for command, l, w in zip(COMMANDS, linux, windows):
                with self.subTest(command=" ".join(command)):
                    self.assertEqual(w[0], l[0], f"exit status; Windows said {w[2]!r}")
                    self.assertEqual(w[1].decode(errors="replace"), l[1].decode(errors="replace"))
                    self.assertEqual(w[2].decode(errors="replace"), l[2].decode(errors="replace"))
            self.assertEqual(linux[-1][0], 2, "the bad option is refused")

            names = sorted(os.listdir(linux_dir))
            self.assertEqual(sorted(os.listdir(windows_dir)), names)
            self.assertIn("q25.mid", names)
            for name in names:
                with self.subTest(file=name):
                    self.assertTrue(filecmp.cmp(os.path.join(linux_dir, name), os.path.join(windows_dir, name),
                                                shallow=False), f"{name} differs between the builds")


# ==============================================================================
class Program:
    """Ticklane.exe (or another GUI program) under Wine on the private X server."""

    def __init__(self, exe, **env):
        self.exe = exe
        self.env = env
        self.process = None
        self.log = tempfile.TemporaryFile()

    def __enter__(self):
        self.process = subprocess.Popen(["wine", self.exe], env=wine_env(**self.env), stdout=self.log,
                                        stderr=subprocess.STDOUT)
        return self

    def output(self):
        """What the program has written to its standard output and error so far."""
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    def __exit__(self, exc_type, *exc):
        if self.process.poll() is None:
            harness.stop_process(self.process)
        if exc_type is not None:
            self.log.seek(0)
            print(f"--- output of {self.exe}:\n{self.log.read().decode(errors='replace')[-5000:]}", file=sys.stderr)
        self.log.close()

    def window(self):
        def find():
            if self.process.poll() is not None:
                raise AssertionError(f"{self.exe} ended early ({self.process.returncode})")
            ids = X.xdotool("search", "--onlyvisible", "--name", f"^{TITLE}$", check=False).split()
            return ids[0] if ids else None
        return harness.wait_until(find, timeout=90, what=f"a window titled {TITLE}")

    def close(self, window):
        # Drawn by the program itself, as on Linux: the same title bar, the same close button.
        harness.click_close_button(X, window)
        return self.process.wait(timeout=60)


class ProgramTests(unittest.TestCase):
    def test_opens_closes_and_keeps_its_settings_in_the_roaming_folder(self):
        exe = os.path.join(WINDOWS_BUILD, "Ticklane.exe")
        shell_settings = os.path.join(app_data(), "Ticklane", "Ticklane.settings")
        globals_file = os.path.join(app_data(), "Quillmarsh", "Ticklane", "Ticklane.globals")
        for path in (shell_settings, globals_file):
            if os.path.exists(path):
                os.remove(path)

        with Program(exe) as program:
            window = program.window()
            time.sleep(1)
            self.assertEqual(program.close(window), 0)

        self.assertTrue(os.path.isfile(globals_file), globals_file)
        self.assertEqual(read_properties(globals_file), {})
        stored = read_properties(shell_settings)
        for key in ("audioSetup", "shouldMuteInput", "filterState", "windowX", "windowY"):
            self.assertIn(key, stored)

        # Started again, it reads them back: the window opens where the file says.
        tree = ET.parse(shell_settings)
        for value in tree.getroot().findall("VALUE"):
            if value.get("name") == "windowX":
                value.set("val", "123")
            elif value.get("name") == "windowY":
                value.set("val", "77")
        tree.write(shell_settings)

        with Program(exe) as program:
            window = program.window()
            x, y, _, _ = harness.window_geometry(X, window)
            self.assertEqual((x, y), (123, 77))
            self.assertEqual(program.close(window), 0)


# ==============================================================================
class ArtNetTests(unittest.TestCase):
    """Art-Net TimeCode out and in from the Windows program, on 127.0.0.1 only. Wine plays the
    program's audio into ALSA's null device, which a home folder of the test's own makes the
    default, so the program's audio runs as it would on a sound card; GENERATE then drives the
    clock with the program's own LTC."""

    def setUp(self):
        self.home = tempfile.TemporaryDirectory(prefix="ticklane-wine-home-")
        self.addCleanup(self.home.cleanup)
        with open(os.path.join(self.home.name, ".asoundrc"), "w") as f:
            f.write("pcm.!default {\n    type null\n}\n")
        self.globals_file = os.path.join(app_data(), "Quillmarsh", "Ticklane", "Ticklane.globals")
        for path in (self.globals_file, os.path.join(app_data(), "Ticklane", "Ticklane.settings")):
            if os.path.exists(path):
                os.remove(path)
        self.addCleanup(lambda: os.path.exists(self.globals_file) and os.remove(self.globals_file))

    def program(self, settings):
        os.makedirs(os.path.dirname(self.globals_file), exist_ok=True)
        harness.write_properties(self.globals_file, settings)
        return Program(os.path.join(WINDOWS_BUILD, "Ticklane.exe"), HOME=self.home.name)

    @staticmethod
    def click(window, point):
        product_test.ProductTest.click(type("Target", (), {"x": X, "window": window})(), point)

    @staticmethod
    def counters(output, prefix):
        """The numbers of the program's closing line that starts with prefix, by name."""
        lines = [ln for ln in output.splitlines() if ln.startswith(prefix)]
        if len(lines) != 1:
            raise AssertionError(f"no single line starting {prefix!r}:\n{output[-3000:]}")
        return dict((part.rsplit(" ", 1)[0].strip(), int(part.rsplit(" ", 1)[1]))
                    for part in lines[0][len(prefix):].split(","))

    def test_sends_one_packet_per_frame_while_generating_and_stops_after_the_freewheel(self):
        receiver = artnet_out_test.Receiver()
        self.addCleanup(receiver.close)
        with self.program({"artNetSend": "1", "artNetDestination": f"127.0.0.1:{receiver.port}",
                           "artNetInterface": "127.0.0.1", "artNetStreamId": "9", "freewheelSeconds": "1.0"}) as program:
            window = program.window()
            time.sleep(1)
            self.click(window, product_test.GENERATE_BUTTON)
            time.sleep(6)
            self.click(window, product_test.GENERATE_BUTTON)
            stopped = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
            time.sleep(3)
            self.assertEqual(program.close(window), 0)
            output = program.output()

        packets = receiver.take()
        self.assertGreater(len(packets), 24 * 4, output[-3000:])
        parsed = [artnet_out_test.parse_packet(data) for _, data, _ in packets]
        bad = [p for p in parsed if isinstance(p, str)]
        self.assertEqual(bad, [], "malformed packets")
        # GENERATE starts at 24 frames a second from 00:00:00:00 unless set otherwise.
        self.assertEqual({(stream, kind) for stream, _, kind in parsed}, {(9, 0)})
        counts = [artnet_out_test.count_of(tc, 24, False) for _, tc, _ in parsed]
        steps = [b - a for a, b in zip(counts, counts[1:])]
        self.assertTrue(all(s >= 1 for s in steps), f"packets out of order or repeated: {steps}")

        # Nothing lost unaccounted: every packet the program sent arrived; every frame of the run
        # was handed to the sender, which sent it or, past its time, dropped and counted it.
        # (Under Wine the null device's callbacks come in bursts, and how many packets that makes
        # late is for a real sound card to tell, not this test.)
        sent = self.counters(output, "Art-Net out:")
        self.assertEqual(sent["sent"], len(packets), output[-3000:])
        self.assertEqual(sent["queued"], sent["sent"] + sent["late"], sent)
        frames_run = counts[-1] - counts[0] + 1
        self.assertGreaterEqual(sent["queued"], frames_run - frames_run // 100, f"steps {steps}; {sent}")

        # After STOP the clock counts on for the freewheel time, then nothing more is sent.
        after = [t for t, _, _ in packets if t > stopped]
        self.assertTrue(after, "nothing sent while the clock freewheeled")
        self.assertLess((after[-1] - stopped) / 1e9, 1.0 + 0.5, "packets after the freewheel time")

    def test_follows_art_net_as_its_source_and_drops_bad_packets(self):
        probe = artnet_out_test.Receiver()
        port = probe.port
        probe.close()
        with self.program({"source": "artnet", "artNetInput": "1", "artNetInterface": "127.0.0.1",
                           "artNetInputPort": str(port), "artNetStreamId": str(artnet_in_test.STREAM_ID)}) as program:
            window = program.window()
            time.sleep(1)
            sender = artnet_in_test.Sender(port)
            counts = {}

            def bad_packets():
                # Each bad packet, then valid ones from a second sender while the first holds the stream.
                with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as bad:
                    for name, data in artnet_in_test.BAD_PACKETS:
                        bad.sendto(data, ("127.0.0.1", port))
                        counts[name] = counts.get(name, 0) + 1
                    for i in range(5):
                        bad.sendto(artnet_in_test.packet((5, 0, 0, i), 1), ("127.0.0.1", port))

            sender.play(25, False, 1, (1, 0, 0, 0), 4.0, during=bad_packets)
            sender.close()
            time.sleep(0.5)
            self.assertEqual(program.close(window), 0)
            output = program.output()

        received = self.counters(output, "Art-Net in:")
        self.assertEqual(received["taken"], len(sender.sent), output[-3000:])
        for name, number in counts.items():
            self.assertGreaterEqual(received[name], number, f"{name}: {received}")
        self.assertEqual(received["other sender"], 5, received)
        self.assertEqual(received["overflowed"], 0, received)


# ==============================================================================
class InstallerTests(unittest.TestCase):
    def test_installs_silently_starts_and_uninstalls(self):
        installers = [n for n in os.listdir(WINDOWS_BUILD) if n.startswith("Ticklane-") and n.endswith("-win64.exe")]
        self.assertEqual(len(installers), 1, "scripts/package windows makes one installer")
        wine([os.path.join(WINDOWS_BUILD, installers[0]), "/S"], timeout=300)

        folder = os.path.join(PREFIX, "drive_c", "Program Files", "Ticklane")
        for name in ("Ticklane.exe", "ticklane-cli.exe", "ticklane-layout.exe", "Uninstall.exe"):
            self.assertTrue(os.path.isfile(os.path.join(folder, name)), name)
        # The VST3 plug-in where hosts look for it.
        vst3 = os.path.join(PREFIX, "drive_c", "Program Files", "Common Files", "VST3", "Ticklane.vst3")
        self.assertTrue(os.path.isfile(os.path.join(vst3, "Contents", "x86_64-win", "Ticklane.vst3")), vst3)
        menu = os.path.join(PREFIX, "drive_c", "ProgramData", "Microsoft", "Windows", "Start Menu", "Programs", "Ticklane")
        self.assertTrue(any(n.endswith(".lnk") for n in os.listdir(menu)), os.listdir(menu))

        usage = wine([os.path.join(folder, "ticklane-cli.exe"), "--help"]).stdout
        self.assertIn(b"usage: ticklane-cli", usage)
        with Program(os.path.join(folder, "Ticklane.exe")) as program:
            self.assertEqual(program.close(program.window()), 0)

        wine([os.path.join(folder, "Uninstall.exe"), "/S"], timeout=300)
        # The uninstaller copies itself away and finishes in the background.
        harness.wait_until(lambda: not os.path.exists(os.path.join(folder, "Ticklane.exe")), timeout=120,
                           what="the uninstaller to remove the program")
        subprocess.run(["wineserver", "--wait"], env=wine_env(), timeout=300)
        self.assertFalse(os.path.exists(folder), os.listdir(folder) if os.path.exists(folder) else None)
        self.assertFalse(os.path.exists(vst3), vst3)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    WINDOWS_BUILD = os.path.abspath(sys.argv[1])
    LINUX_BUILD = os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[3:]])
