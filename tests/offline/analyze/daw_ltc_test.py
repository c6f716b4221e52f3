#!/usr/bin/env python3
"""An LTC track as a DAW writes it, measured by ticklane-cli analyze.

Ardour, run headless by its Lua interpreter on its dummy audio backend, rolls a session from
10:00:00:00 with its LTC generator on and records the generator's output port onto an audio
track, once per timecode format. What analyze reads from each recording must be what Ardour
was set to: the rate, the start, the generator's level, a speed true to the sample clock (the
dummy backend's clock is the file's) and no errors.

    daw_ltc_test.py TICKLANE_CLI

Exits 77 (skipped) when ardour7-lua is not installed.
"""

import glob
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
from concurrent.futures import ThreadPoolExecutor

BINARY = None
ARDOUR_LUA = "ardour7-lua"
SKIPPED = 77

SAMPLE_RATE = 48000
START_HOURS = 10
RECORD_SECONDS = 8
LTC_LEVEL_DB = -12.0

# Ardour's timecode format, the rate analyze must name, the frames a second, drop-frame.
RATES = [
    ("TC24", "24", 24.0, False),
    ("TC25", "25", 25.0, False),
    ("TC30", "30", 30.0, False),
    ("TC2997DF", "29.97df", 30000 / 1001, True),
    ("TC2997", "29.97", 30000 / 1001, False),
    ("TC23976", "23.976", 24000 / 1001, False),
]

# arg: session folder, timecode format, start hour, seconds to record, LTC level (dBFS).
# The generator is silent while the transport stands, so the recording holds only what the
# generator sends while it rolls: it starts with the frame the session was located to.
RECORD_LUA = r"""
local folder, format, hours, seconds, level = arg[1], arg[2], tonumber (arg[3]), tonumber (arg[4]), tonumber (arg[5])

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
assert (backend, "no dummy backend")
backend:set_device_name ("Silence")
backend:set_sample_rate (%(rate)d)
backend:set_buffer_size (1024)
assert (AudioEngine:start () == 0, "the audio engine did not start")

assert (create_session (folder, "daw_ltc", %(rate)d), "no session")
ARDOUR.config ():set_send_ltc (true)
ARDOUR.config ():set_ltc_send_continuously (false)
ARDOUR.config ():set_ltc_output_volume (ARDOUR.DSP.dB_to_coefficient (level))
Session:cfg ():set_timecode_format (Timecode.TimecodeFormat[format])

local ltcOut = nil
local _, ports = AudioEngine:get_backend_ports ("", ARDOUR.DataType ("audio"), ARDOUR.PortFlags.IsOutput, C.StringVector ())
for name in ports[4]:iter () do
    if string.find (string.lower (name), "ltc%%-out") then ltcOut = name end
end
assert (ltcOut, "no LTC output port")

local track = Session:new_audio_track (1, 1, nil, 1, "ltc", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true):front ()
track:input ():disconnect_all (nil)
assert (track:input ():audio (0):connect (ltcOut) == 0, "cannot connect " .. ltcOut)
track:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)

Session:request_locate (Session:timecode_to_sample_lua (hours, 0, 0, 0), false,
                        ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (500000)
Session:maybe_enable_record (false)
Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (math.floor (seconds * 1000000))
assert (Session:actively_recording (), "not recording")
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (1000000)
Session:save_state ("", false, false, false, false, false)
close_session ()
print ("RECORDED")
""" % {"rate": SAMPLE_RATE}


def timecode_label(frame_count, nominal, drop_frame):
    """The label frame_count frames after START_HOURS:00:00:00 (drop-frame counting at 29.97)."""
    if drop_frame:
        start = START_HOURS * 107892  # drop-frame frames in an hour
        n = start + frame_count
        tens, rest = divmod(n, 17982)
        n += 18 * tens + (2 * ((rest - 2) // 1798) if rest >= 2 else 0)
    else:
        n = START_HOURS * 3600 * nominal + frame_count
    frames = n % nominal
    seconds = n // nominal
    separator = ";" if drop_frame else ":"
    return "%02d:%02d:%02d%s%02d" % (seconds // 3600, seconds // 60 % 60, seconds % 60, separator, frames)


def first_sound(path):
    """The first sample of a float WAV file (Ardour's native format) that is not silent."""
    with open(path, "rb") as f:
        data = f.read()
    fmt = data.find(b"fmt ")
    tag, channels, _, _, _, bits = struct.unpack("<HHIIHH", data[fmt + 8:fmt + 24])
    if (tag, channels, bits) != (3, 1, 32):
        raise AssertionError("%s: not mono 32-bit float (format %d, %d channels, %d bits)" % (path, tag, channels, bits))
    at = data.find(b"data")
    size = struct.unpack("<I", data[at + 4:at + 8])[0]
    samples = struct.unpack("<%df" % (size // 4), data[at + 8:at + 8 + size])
    return next(i for i, s in enumerate(samples) if abs(s) > 1.0e-4)


class DawLtc(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="ticklane-daw-ltc-")
        # The takes are independent sessions on their own dummy backends, two side by side:
        # each rolls in real time, and more at once on a busy machine make the dummy backend
        # late, which Ardour's LTC shows as a break.
        with ThreadPoolExecutor(max_workers=2) as pool:
            cls.takes = dict(zip((r[0] for r in RATES), pool.map(cls.record, (r[0] for r in RATES))))

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    @classmethod
    def record(cls, format, attempt=""):
        """Runs Ardour for one take; the recorded file's path, or why there is none."""
        home = os.path.join(cls.folder.name, format + attempt)
        os.mkdir(home)
        script = os.path.join(home, "record.lua")
        with open(script, "w") as f:
            f.write(RECORD_LUA)
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_CACHE_HOME=os.path.join(home, "cache"))
        session = os.path.join(home, "session")
        try:
            result = subprocess.run([ARDOUR_LUA, "--", script, session, format, str(START_HOURS), str(RECORD_SECONDS),
                                     str(LTC_LEVEL_DB)], env=env, cwd=home, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        except subprocess.TimeoutExpired:
            return None, "ardour7-lua did not finish in 120 s"
        log = result.stdout.decode(errors="replace")
        files = glob.glob(os.path.join(session, "interchange", "*", "audiofiles", "*.wav"))
        if result.returncode != 0 or "RECORDED" not in log or len(files) != 1:
            return None, "ardour7-lua exit %d, %d files:\n%s" % (result.returncode, len(files), log[-2000:])
        return files[0], ""

    def analyze(self, path):
        result = subprocess.run([BINARY, "analyze", path, "--json"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=120)
        err = "\n".join(l for l in result.stderr.decode().splitlines() if not l.startswith("JUCE v"))
        self.assertEqual((result.returncode, err), (0, ""), path)
        return json.loads(result.stdout)

    def take_and_figures(self, format):
        """The take's file and what analyze makes of it. A take that failed or shows breaks is
        recorded once more: Ardour's dummy backend, late on a loaded machine, skips cycles and
        its LTC breaks there, which says nothing of the analyser."""
        path, why = self.takes[format]
        figures = self.analyze(path) if path is not None else None

        if figures is None or figures["errors"]:
            print("\n%s: recorded again after %s" % (format, why or figures["errors"][:3]), file=sys.stderr)
            path, why = self.record(format, "-again")
            self.assertIsNotNone(path, why)
            figures = self.analyze(path)

        return path, figures

    def test_each_rate_reads_as_ardour_wrote_it(self):
        for format, rate, fps, drop_frame in RATES:
            with self.subTest(format=format):
                path, figures = self.take_and_figures(format)
                print("\n%-9s rate %s, speed %+.2f ppm, polarity %s, level %.2f dBFS peak (%.2f p-p), rise %.1f us, "
                      "edge jitter %.2f us rms, first frame %s" % (
                          format, figures["rate"], figures["speed_ppm"], figures["polarity"],
                          figures["level_dbfs"]["peak"], figures["level_dbfs"]["peak_to_peak"],
                          figures["rise_time_us"], figures["edge_jitter_us"]["rms"], figures["first_timecode"]),
                      file=sys.stderr)

                self.assertEqual(figures["rate"], rate)
                self.assertEqual(figures["flags"]["drop_frame"], drop_frame)
                self.assertEqual(figures["errors"], [])
                self.assertLess(abs(figures["speed_ppm"]), 3.0)
                # A recording of RECORD_SECONDS holds about that many seconds of frames.
                self.assertGreater(figures["frames_read"], (RECORD_SECONDS - 1) * fps)

                # The session started at START_HOURS:00:00:00, on the recording's first sound:
                # the first frame read is labelled with the count of frames from there.
                first = figures["user_bits"][0]
                frames_in = round((first["sample"] - first_sound(path)) * fps / SAMPLE_RATE)
                self.assertIn(frames_in, (0, 1), first)
                self.assertEqual(first["timecode"], figures["first_timecode"])
                self.assertEqual(figures["first_timecode"], timecode_label(frames_in, round(fps), drop_frame))

                self.assertIn(figures["polarity"], ("normal", "inverted"))
                self.assertEqual(figures["flags"]["polarity_bit"], "right")
                self.assertLess(abs(figures["level_dbfs"]["peak"] - LTC_LEVEL_DB), 0.5)
                self.assertLess(abs(figures["dc_offset"]), 0.005)
                # Ardour shapes its edges with a filter of its own, so only a band is checked:
                # a square edge or a smeared one would fall outside it.
                for edge in ("rise_time_us", "fall_time_us"):
                    self.assertTrue(10.0 < figures[edge] < 100.0, (edge, figures[edge]))

    def test_label_arithmetic(self):
        # The labels the checks above compare against, at the edges where drop-frame skips.
        cases = [
            (0, 25, False, "10:00:00:00"),
            (1, 25, False, "10:00:00:01"),
            (30, 30, False, "10:00:01:00"),
            (0, 30, True, "10:00:00;00"),
            (1800, 30, True, "10:01:00;02"),
            (17982, 30, True, "10:10:00;00"),
        ]
        for frames, nominal, drop_frame, label in cases:
            self.assertEqual(timecode_label(frames, nominal, drop_frame), label, (frames, nominal, drop_frame))


if __name__ == "__main__":
    BINARY = os.path.abspath(sys.argv.pop(1))
    if shutil.which(ARDOUR_LUA) is None:
        print("SKIPPED: %s is not installed (Debian package ardour); no DAW to write the LTC" % ARDOUR_LUA)
        sys.exit(SKIPPED)
    unittest.main(verbosity=2)
