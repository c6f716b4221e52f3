#!/usr/bin/env python3
"""End-to-end test of Ticklane as a studio uses it: the outputs are patched back into the inputs
on a JACK dummy server, a start offset is typed, a rate picked and GENERATE clicked with real X
input; the timecode on the output is recorded and decoded here, the display must run, STOP must
silence the output, and the settings (the Sync page's too) must survive a restart.

    product_test.py PATH_TO_TICKLANE [SCREENSHOT_FOLDER]

With a screenshot folder (or TICKLANE_E2E_SCREENSHOTS) the four pages are saved there as PNG
while the timecode loops back.
"""

import os
import subprocess
import sys
import tempfile
import time
import unittest
import wave
import xml.etree.ElementTree as ET

# Running the tests must not leave compiled files in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

BINARY = None
SCREENSHOTS = None
TITLE = "Ticklane"
RATE = 48000
RECORD_ATTEMPTS = 3

# Editor coordinates of the layout's controls: the pages sit below a 30-pixel tab bar.
TAB_BAR = 30
START_OFFSET_FIELD = (350 + 90, TAB_BAR + 400 + 15)
RATE_COMBO = (150 + 90, TAB_BAR + 400 + 15)
RATE_ROW_HEIGHT = 26
RATE_LIST = (RATE_COMBO[0] - 90, RATE_COMBO[1] - 15 - 4 * RATE_ROW_HEIGHT, 180, 4 * RATE_ROW_HEIGHT)
GENERATE_BUTTON = (775 + 100, TAB_BAR + 400 + 30)
TIMECODE_DISPLAY = (10, TAB_BAR + 100, 900, 220)
RATE_LABEL = (30, TAB_BAR + 290, 150, 30)
METER = (940, TAB_BAR + 100, 40, 220)
PAGE_NAMES = ("Zel Ticklane", "Device Settings", "Sync", "Analysis", "Help / About")
# The tab buttons are as wide as their names and sit side by side from the left.
PAGE_TAB_CENTRES = (47, 153, 242, 306, 385)
# On the Sync page, inside the page's one-pixel edge and the first group's 10-pixel margin.
MIDI_LATENCY_FIELD = (1 + 10 + 199 + 100, TAB_BAR + 10 + 26 + 3 * 34 + 12)


def jack_device_setup():
    return ET.Element("DEVICESETUP", deviceType="JACK",
                      audioInputDeviceName="system", audioOutputDeviceName="system")


# ==============================================================================
SYNC_WORD = [0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1]


def decode_ltc(samples):
    """[(sample index where the frame ends, (hours, minutes, seconds, frames), drop flag)] read
    straight from the biphase-mark signal, independently of the program's own decoder."""
    if not samples or max(samples) == min(samples):
        return []
    # The two levels need not lie around zero: the program's output carries an offset.
    middle = (max(samples) + min(samples)) / 2
    threshold = (max(samples) - min(samples)) / 4
    edges, level = [], None
    for i, s in enumerate(samples):
        if s > middle + threshold and level != 1:
            if level is not None:
                edges.append(i)
            level = 1
        elif s < middle - threshold and level != -1:
            if level is not None:
                edges.append(i)
            level = -1
    intervals = [(b - a, b) for a, b in zip(edges, edges[1:])]
    if len(intervals) < 160:
        return []
    # A zero is one long interval, a one two short ones.
    longest = sorted(d for d, _ in intervals)[int(len(intervals) * 0.9)]
    bits, ends, half_pending = [], [], False
    for d, at in intervals:
        if d > 0.75 * longest:
            bits.append(0)
            ends.append(at)
            half_pending = False
        elif half_pending:
            bits.append(1)
            ends.append(at)
            half_pending = False
        else:
            half_pending = True
    frames = []
    for i in range(64, len(bits) - 15):
        if bits[i:i + 16] != SYNC_WORD:
            continue
        b = bits[i - 64:i]

        def bcd(first, count):
            return sum(b[first + k] << k for k in range(count))
        timecode = (bcd(56, 2) * 10 + bcd(48, 4), bcd(40, 3) * 10 + bcd(32, 4),
                    bcd(24, 3) * 10 + bcd(16, 4), bcd(8, 2) * 10 + bcd(0, 4))
        frames.append((ends[i + 15], timecode, bool(b[10])))
    return frames


def record(jack, port, seconds):
    """The samples a JACK port puts out over the given time, as 16-bit integers."""
    with tempfile.TemporaryDirectory(prefix="ticklane-e2e-rec-") as folder:
        path = os.path.join(folder, "out.wav")
        harness.run(["jack_rec", "-f", path, "-d", str(seconds), "-b", "16", port],
                    env={**os.environ, **jack.env()}, timeout=seconds + 20)
        with wave.open(path) as w:
            assert w.getsampwidth() == 2 and w.getnchannels() == 1, (w.getsampwidth(), w.getnchannels())
            data = w.readframes(w.getnframes())
    return [int.from_bytes(data[i:i + 2], "little", signed=True) for i in range(0, len(data), 2)]


def following_frames(frames):
    """([(timecode, drop flag)] of the frames that follow on from the one before at 25 fps,
    1920 samples later and numbered one on, and the longest unbroken run of such frames)."""
    run = longest = 1
    following = []
    for (end_a, a, _), (end_b, b, drop_b) in zip(frames, frames[1:]):
        expected = (a[0], a[1], a[2], a[3] + 1) if a[3] < 24 else (a[0], a[1], a[2] + 1, 0)
        follows = b == expected and end_b - end_a == RATE // 25
        if follows:
            following.append((b, drop_b))
        run = run + 1 if follows else 1
        longest = max(longest, run)
    return following, (longest if frames else 0)


# ==============================================================================
class ProductTest(unittest.TestCase):
    def setUp(self):
        self.x = self.jack = self.window = None

    def click(self, point, slow=False):
        x, y = point
        # Moved there first and then clicked, as a hand would: a button that never saw the
        # pointer arrive may take the press for one outside it.
        self.x.xdotool("mousemove", "--window", str(self.window), str(x + harness.JUCE_BORDER),
                       str(y + harness.JUCE_BORDER + harness.JUCE_TITLE_BAR_HEIGHT))
        time.sleep(0.2)
        if slow:
            harness.slow_click(self.x)
        else:
            self.x.xdotool("click", "1")
        time.sleep(0.3)

    def screen_area(self, rect):
        wx, wy, _, _ = harness.window_geometry(self.x, self.window)
        x, y, w, h = rect
        return harness.grab_pixels(self.x, wx + harness.JUCE_BORDER + x,
                                   wy + harness.JUCE_BORDER + harness.JUCE_TITLE_BAR_HEIGHT + y, w, h)

    def count_red(self, rect):
        return sum(1 for row in self.screen_area(rect) for r, g, b in row if r > 150 and g < 80 and b < 80)

    def loop_back(self, ports):
        """Patches the program's outputs into its own inputs, in place of the system capture."""
        env = {**os.environ, **self.jack.env()}
        outputs = sorted(n for n, p in ports.items() if "output" in p["flags"])
        inputs = sorted(n for n, p in ports.items() if "input" in p["flags"])
        for name in inputs:
            for source in ports[name]["connections"]:
                harness.run(["jack_disconnect", source, name], env=env)
        for source, target in zip(outputs, inputs):
            harness.run(["jack_connect", source, target], env=env)
        return outputs

    def pick_rate(self, item_index, slow=False):
        # The list opens upward from the combo (there is no room below it), one row per item. It
        # slides out and takes a pick only once it is all out; before that a click is lost and
        # the list then takes the next one (GENERATE) to close, as it did once on a busy
        # machine. A user waits until it stands still, and sees it close.
        closed = self.screen_area(RATE_LIST)

        def standing_open():
            first = self.screen_area(RATE_LIST)
            time.sleep(0.2)
            return first != closed and first == self.screen_area(RATE_LIST)

        self.click(RATE_COMBO)
        harness.wait_until(standing_open, what="the rate list to open")
        x, y = RATE_COMBO
        first_row_centre = y - 15 - 4 * RATE_ROW_HEIGHT + RATE_ROW_HEIGHT // 2
        self.click((x, first_row_centre + item_index * RATE_ROW_HEIGHT), slow=slow)
        harness.wait_until(lambda: self.screen_area(RATE_LIST) == closed, what="the rate list to close")

    def show_page(self, index):
        self.click((PAGE_TAB_CENTRES[index], TAB_BAR // 2))
        time.sleep(0.5)

    def test_generates_reads_back_stops_and_keeps_its_settings(self):
        with harness.Xvfb() as x, harness.JackServer(rate=RATE, period=512) as jack:
            self.x, self.jack = x, jack
            env = {**x.env(), **jack.env()}
            with harness.App(BINARY, env=env) as app:
                harness.write_properties(harness.settings_path(app.home), {"audioSetup": jack_device_setup()})
                app.start()
                self.window = app.wait_for_window(x, TITLE)
                ports = harness.wait_until(
                    lambda: (lambda p: p if len(p) == 4 else None)(jack.audio_ports(TITLE)),
                    what="the program's four JACK ports")
                outputs = self.loop_back(ports)

                # Idle: silence on the output, an empty rate label.
                self.assertEqual(max(map(abs, record(jack, outputs[0], 1))), 0)
                self.assertEqual(self.count_red(RATE_LABEL), 0)

                self.click(START_OFFSET_FIELD)
                x.xdotool("key", "--clearmodifiers", "ctrl+a")
                x.xdotool("type", "--delay", "40", "2.15.12")
                # Held still for half a second, as a user new to the program clicks: the
                # framework counts such a press as a long one, yet it must pick "25".
                self.pick_rate(1, slow=True)
                self.click(GENERATE_BUTTON)
                display_before = self.screen_area(TIMECODE_DISPLAY)

                # A JACK cycle the machine was too busy to run (an xrun) cuts the recording, and
                # the cut reads as a stray frame; a busy machine may see several a second. Only
                # frames that follow on from the one before are judged, and a recording is tried
                # again, up to three times, until one holds a clean second.
                for attempt in range(1, RECORD_ATTEMPTS + 1):
                    xruns_before = app.log().count(harness.XRUN_NOTICE)
                    frames = decode_ltc(record(jack, outputs[0], 3))
                    xruns = app.log().count(harness.XRUN_NOTICE) - xruns_before
                    following, longest = following_frames(frames)
                    seen = (f"recording {attempt}: {len(frames)} frames, the longest run {longest}, "
                            f"{xruns} xruns meanwhile; {[tc for _, tc, _ in frames]}")
                    print(seen, file=sys.stderr)
                    if attempt == 1:
                        # Judged on the first frame that follows on, as a cut may garble one.
                        self.assertTrue(following, f"no timecode on the output; {seen}")
                        first = following[0][0]
                        self.assertEqual(first[:2], (0, 2), seen)
                        self.assertLess(first, (0, 2, 25, 0), f"the generator did not start from the typed offset; {seen}")
                        self.assertGreaterEqual(first, (0, 2, 15, 12), seen)
                    if longest >= 26:
                        break
                # 25 frames per second, exactly: consecutive frames 1920 samples apart, numbers
                # 0..24, no drop-frame flag.
                self.assertGreaterEqual(longest, 26, seen)
                self.assertFalse(any(drop for _, drop in following), seen)
                self.assertEqual(max(tc[3] for tc, _ in following), 24, seen)

                # The program reads its own signal back: the display runs, the rate is shown and
                # the meter lights.
                self.assertNotEqual(self.screen_area(TIMECODE_DISPLAY), display_before)
                self.assertGreater(self.count_red(RATE_LABEL), 20)
                self.assertGreater(self.count_red(METER) + sum(
                    1 for row in self.screen_area(METER) for r, g, b in row if g > 150 and r < 120), 50)

                if SCREENSHOTS:
                    os.makedirs(SCREENSHOTS, exist_ok=True)
                    for index, name in reversed(list(enumerate(PAGE_NAMES))):
                        self.show_page(index)
                        x.screenshot(os.path.join(SCREENSHOTS, f"page{index + 1}.png"))

                self.click(GENERATE_BUTTON)
                harness.wait_until(lambda: max(map(abs, record(jack, outputs[0], 1))) == 0,
                                   timeout=15, interval=0, what="the output to fall silent after STOP")
                self.assertEqual(max(map(abs, record(jack, outputs[0], 1))), 0, "STOP left a signal on the output")

                # The Sync page by keyboard: a latency typed and taken by Tab, which moves on to
                # the user-bits box, ticked with Space.
                self.show_page(PAGE_NAMES.index("Sync"))
                self.click(MIDI_LATENCY_FIELD)
                x.xdotool("key", "--clearmodifiers", "ctrl+a")
                x.xdotool("type", "--delay", "40", "--", "-12.5")
                x.xdotool("key", "Tab")
                time.sleep(0.3)
                x.xdotool("key", "space")
                time.sleep(0.5)

                wx, wy, _, _ = harness.window_geometry(x, self.window)
                harness.click_close_button(x, self.window)
                self.assertEqual(app.wait_for_exit(), 0, "the program's exit status")

                stored = harness.read_properties(harness.settings_path(app.home))
                self.assertIn('deviceType="JACK"', stored.get("audioSetup", ""))
                self.assertIn('audioDeviceRate="48000', stored["audioSetup"])
                self.assertEqual((int(stored["windowX"]), int(stored["windowY"])), (wx, wy))
                engine = harness.read_properties(harness.globals_path(app.home))
                self.assertEqual((engine.get("midiLatencyMs"), engine.get("sendUserBits")), ("-12.5", "1"))

                # A second start comes back on the same device, where the window was left.
                with harness.App(BINARY, home=app.home, env=env) as again:
                    again.start()
                    self.window = again.wait_for_window(x, TITLE)
                    self.assertEqual(harness.window_geometry(x, self.window)[:2], (wx, wy))
                    harness.wait_until(lambda: len(jack.audio_ports(TITLE)) == 4,
                                       what="the program's JACK ports after a restart")
                    harness.click_close_button(x, self.window)
                    self.assertEqual(again.wait_for_exit(), 0, "the program's exit status")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    BINARY = os.path.abspath(sys.argv[1])
    SCREENSHOTS = sys.argv[2] if len(sys.argv) > 2 else os.environ.get("TICKLANE_E2E_SCREENSHOTS")
    unittest.main(argv=[sys.argv[0], "-v"])
