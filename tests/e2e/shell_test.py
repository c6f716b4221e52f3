#!/usr/bin/env python3
"""End-to-end test of the standalone shell: start on a JACK server, quit through the window's
own close button, the stored settings and window position, and a start without any audio server.

    shell_test.py PATH_TO_TICKLANE [SCREENSHOT.png]
"""

import os
import re
import signal
import sys
import time
import unittest
import xml.etree.ElementTree as ET

# Running the tests must not leave compiled files in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

BINARY = None
SCREENSHOT = None
TITLE = "Ticklane"
EDITOR_SIZE = (1024, 512)
FRAME = (2 * harness.JUCE_BORDER, 2 * harness.JUCE_BORDER + harness.JUCE_TITLE_BAR_HEIGHT)


def jack_device_setup():
    # Names the JACK device explicitly, so the test does not depend on which device type the
    # framework would pick by default on this machine.
    return ET.Element("DEVICESETUP", deviceType="JACK",
                      audioInputDeviceName="system", audioOutputDeviceName="system")


class ShellTest(unittest.TestCase):
    def quit_with_close_button(self, x, app, window):
        harness.click_close_button(x, window)
        self.assertEqual(app.wait_for_exit(), 0, "the program's exit status")

    def wait_until_started(self, jack):
        # The window shows before the audio device has opened. On a busy machine a move made
        # that early once did not stick (the window stayed where the program had put it); a
        # user moves the window once the program has started.
        harness.wait_until(lambda: len(jack.audio_ports(TITLE)) == 4, what="the program's JACK ports")
        time.sleep(0.5)

    def test_runs_on_jack_remembers_settings_and_window_position(self):
        with harness.Xvfb() as x, harness.JackServer() as jack:
            env = {**x.env(), **jack.env()}
            with harness.App(BINARY, env=env) as first:
                harness.write_properties(harness.settings_path(first.home),
                                         {"audioSetup": jack_device_setup()})
                first.start()
                window = first.wait_for_window(x, TITLE)

                # First start: the editor fills JUCE's frame, and the window is centred.
                wx, wy, width, height = harness.window_geometry(x, window)
                self.assertEqual((width, height), (EDITOR_SIZE[0] + FRAME[0], EDITOR_SIZE[1] + FRAME[1]))
                self.assertEqual((wx, wy), ((x.size[0] - width) // 2, (x.size[1] - height) // 2))

                ports = harness.wait_until(
                    lambda: (lambda p: p if len(p) == 4 else None)(jack.audio_ports(TITLE)),
                    what="the program's four JACK ports")
                inputs = sorted(n for n, p in ports.items() if "input" in p["flags"])
                outputs = sorted(n for n, p in ports.items() if "output" in p["flags"])
                self.assertEqual(len(inputs), 2, ports)
                self.assertEqual(len(outputs), 2, ports)

                # The framework calls the device callback only for connected ports, and only
                # once the server has activated the client; from then on the server runs it every
                # period. (An occasional overrun on a loaded machine is no failure.)
                for name in inputs + outputs:
                    self.assertTrue(ports[name]["connections"], f"{name} is not connected")
                harness.wait_until(lambda: re.search(rf"ClientActivate ref = \d+ name = {TITLE}\b", jack.log()),
                                   what="the JACK server to activate the client")
                time.sleep(1.0)
                self.assertTrue(first.is_running())
                self.assertEqual(len(jack.audio_ports(TITLE)), 4, "the client was dropped by the server")

                if SCREENSHOT:
                    x.screenshot(SCREENSHOT)

                self.quit_with_close_button(x, first, window)

                stored = harness.read_properties(harness.settings_path(first.home))
                self.assertIn('deviceType="JACK"', stored.get("audioSetup", ""))
                # Written back from the running device, not just kept from the seed.
                self.assertIn('audioDeviceRate="48000', stored["audioSetup"])
                self.assertEqual(stored.get("shouldMuteInput"), "0")
                self.assertIn("filterState", stored)
                self.assertEqual((int(stored["windowX"]), int(stored["windowY"])), (wx, wy))

                # Moved, then restarted: it opens where it was left.
                with harness.App(BINARY, home=first.home, env=env) as second:
                    second.start()
                    window = second.wait_for_window(x, TITLE)
                    self.wait_until_started(jack)
                    harness.move_window(x, window, 123, 77)
                    harness.wait_until(lambda: harness.window_geometry(x, window)[:2] == (123, 77),
                                       what="the window to move")
                    self.quit_with_close_button(x, second, window)

                with harness.App(BINARY, home=first.home, env=env) as third:
                    third.start()
                    window = third.wait_for_window(x, TITLE)
                    self.assertEqual(harness.window_geometry(x, window)[:2], (123, 77))
                    self.wait_until_started(jack)

                    # A terminal's Ctrl+C or a service stop closes it as orderly as the button.
                    harness.move_window(x, window, 211, 97)
                    harness.wait_until(lambda: harness.window_geometry(x, window)[:2] == (211, 97),
                                       what="the window to move")
                    # A click would queue behind the server's move notice; a signal reaches the
                    # program by another way and can overtake it, and nothing outside the program
                    # shows when it has read the notice. A user's Ctrl+C comes this long after.
                    time.sleep(0.5)
                    third.send_signal(signal.SIGTERM)
                    self.assertEqual(third.wait_for_exit(), 0, "the program's exit status")

                stored = harness.read_properties(harness.settings_path(first.home))
                self.assertEqual((stored["windowX"], stored["windowY"]), ("211", "97"))
                self.assertIn('deviceType="JACK"', stored["audioSetup"])

    def test_starts_and_quits_without_any_audio_server(self):
        with harness.Xvfb() as x:
            env = {**x.env(), "JACK_DEFAULT_SERVER": f"ticklane-e2e-absent-{os.getpid()}",
                   "JACK_NO_START_SERVER": "1"}
            with harness.App(BINARY, env=env) as app:
                app.start()
                window = app.wait_for_window(x, TITLE)
                self.quit_with_close_button(x, app, window)

                stored = harness.read_properties(harness.settings_path(app.home))
                for key in ("audioSetup", "shouldMuteInput", "filterState", "windowX", "windowY"):
                    self.assertIn(key, stored)
                self.assertEqual(stored["audioSetup"], "")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    BINARY = os.path.abspath(sys.argv[1])
    SCREENSHOT = sys.argv[2] if len(sys.argv) > 2 else os.environ.get("TICKLANE_E2E_SCREENSHOT")
    unittest.main(argv=[sys.argv[0], "-v"])
