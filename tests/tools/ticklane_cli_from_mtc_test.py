"""Runs `ticklane-cli generate --from-mtc` as a user would: output, exit codes and files.

    python3 ticklane_cli_from_mtc_test.py path/to/ticklane-cli path/to/ltc_reference_decode [unittest arguments...]

It shares the helpers of ticklane_cli_test.py: the tool's own reader gives the timecodes, and
libltc alone (ltc_reference_decode) the sample each frame starts at.
"""

import os
import struct
import sys
import unittest

import ticklane_cli_test as base
from ticklane_cli_test import ToolTest, parse_smf


def write_smf(path, division, events):
    """A format 0 file of (tick, bytes stored after the delta time), a tempo of 120 bpm first."""
    body = bytearray(b"\x00\xff\x51\x03\x07\xa1\x20")
    last = 0
    for tick, data in sorted(events, key=lambda e: e[0]):
        delta = tick - last
        last = tick
        groups = [delta & 0x7F]
        while delta > 0x7F:
            delta >>= 7
            groups.insert(0, 0x80 | (delta & 0x7F))
        body += bytes(groups) + data
    body += b"\x00\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, division) + b"MTrk" + struct.pack(">I", len(body)) + body)


def stored(kind, payload):
    """An event's bytes as a MIDI file stores them after the delta time."""
    if kind == "escape":
        return bytes([0xF7, len(payload)]) + payload
    if kind == "sysex":
        return bytes([0xF0, len(payload) - 1]) + payload[1:]
    raise AssertionError(kind)


class FromMtc(ToolTest):
    CASES = [
        # rate, start, extra generate options
        ("25", "01:00:00:00", ()),
        ("30df", "00:00:58:00", ()),
        ("25", "01:00:10:00", ("--reverse",)),
        ("30df", "00:01:02:00", ("--reverse",)),
    ]

    def starts(self, name, fps):
        """timecode -> (start sample, direction), as libltc alone decodes the file."""
        return {tc: (start, direction) for start, tc, _, _, _, direction in base.reference_decode(self.path(name), fps)}

    def check_round_trip(self, original, regenerated, fps, tolerance):
        ours = [f["timecode"] for f in self.read_json(original)["frames"]]
        report = self.read_json(regenerated)
        theirs = [f["timecode"] for f in report["frames"]]

        # Frame for frame: the regenerated run is the original's from the MIDI Time Code's
        # first whole cycle on, with nothing between. The original's last frame, which no
        # edge closes, is not read from it; full-frame messages name it, so it may be read
        # from the regenerated file as one more.
        self.assertGreater(len(theirs), len(ours) - 8)
        first = ours.index(theirs[0])
        self.assertEqual(theirs[:len(ours) - first], ours[first:first + len(theirs)])
        self.assertLessEqual(len(theirs), len(ours) - first + 1)
        self.assertEqual([e for e in report["summary"]["events"] if e["type"] != "reverse"], [])

        # Each frame where the original's was. libltc places the first frame after silence by
        # its own estimate, so that one is left out.
        a, b = self.starts(original, fps), self.starts(regenerated, fps)
        common = sorted(set(a) & set(b), key=lambda tc: b[tc][0])[1:]
        self.assertGreater(len(common), len(theirs) - 4)
        for tc in common:
            self.assertLessEqual(abs(a[tc][0] - b[tc][0]), tolerance, tc)
            self.assertEqual(a[tc][1], b[tc][1], tc)

    def test_the_tools_own_export_comes_back_frame_for_frame(self):
        # The mtc command's files have a tick a sample, so what remains is where the engine
        # put the MIDI Time Code against the LTC it read: within 1 ms, as its own tests hold it.
        for rate, start, extra in self.CASES:
            for full_frame in ((), ("--full-frame",)):
                with self.subTest(rate=rate, start=start, extra=extra, full_frame=full_frame):
                    self.generate("stripe.wav", rate, start, "00:00:04:00", *extra)
                    self.ok("mtc", "stripe.wav", "stripe.mid", "--freewheel", "0", *full_frame)
                    out = self.ok("generate", "--from-mtc", "stripe.mid", "ltc.wav")
                    self.assertRegex(out, rf"^ltc\.wav: {rate} fps LTC from stripe\.mid, \d\d:\d\d:\d\d:\d\d to "
                                          rf"\d\d:\d\d:\d\d:\d\d \(\d+ frames, 0 stops, \d+ samples at 48000 Hz, 16-bit\)\n$")
                    self.check_round_trip("stripe.wav", "ltc.wav", base.RATES[rate][0], 48)

    def test_a_coarse_division_moves_edges_by_half_a_tick_at_most(self):
        # The same MIDI Time Code at 480 ticks a quarter note and 120 bpm: a tick is 50 samples,
        # and every message moves to the nearest one.
        for rate, start, extra in self.CASES[:2]:
            with self.subTest(rate=rate):
                self.generate("stripe.wav", rate, start, "00:00:04:00", *extra)
                self.ok("mtc", "stripe.wav", "stripe.mid", "--freewheel", "0")
                with open(self.path("stripe.mid"), "rb") as f:
                    _, division, tracks = parse_smf(f.read())
                self.assertEqual(division, 24000)
                events = [(round(tick * 480 / 24000), stored(kind, payload))
                          for tick, kind, payload in tracks[0] if kind in ("escape", "sysex")]
                write_smf(self.path("coarse.mid"), 480, events)
                self.ok("generate", "--from-mtc", "coarse.mid", "ltc.wav")
                self.check_round_trip("stripe.wav", "ltc.wav", base.RATES[rate][0], 48 + 25)

    def test_where_the_midi_time_code_stops_the_ltc_stops(self):
        self.generate("stripe.wav", "25", "01:00:00:00", "00:00:04:00")
        self.ok("mtc", "stripe.wav", "stripe.mid", "--freewheel", "0")
        with open(self.path("stripe.mid"), "rb") as f:
            _, _, tracks = parse_smf(f.read())
        # A second with no messages from 1 s on (a tick is a sample): the LTC runs its frame
        # out and stops, and starts again with the first whole cycle after the gap.
        events = [(tick, stored(kind, payload)) for tick, kind, payload in tracks[0]
                  if kind in ("escape", "sysex") and not 48000 <= tick < 96000]
        write_smf(self.path("gap.mid"), 24000, events)
        out = self.ok("generate", "--from-mtc", "gap.mid", "ltc.wav")
        self.assertIn(", 1 stop,", out)

        frames = base.reference_decode(self.path("ltc.wav"), 25)
        starts = [start for start, *_ in frames]
        self.assertTrue(all(s < 48000 or s >= 96000 for s in starts), starts)
        self.assertGreater(len([s for s in starts if s >= 96000]), 40)
        params, data = base.read_wav(self.path("ltc.wav"))
        size = params.nchannels * params.sampwidth
        last_before = max(s for s in starts if s < 48000)
        quiet = data[(last_before + 2 * 1920) * size:94000 * size]
        self.assertGreater(len(quiet), 20000 * size)
        self.assertEqual(quiet, bytes(len(quiet)))

    def test_each_error_gives_one_line_a_non_zero_exit_and_writes_nothing(self):
        write_smf(self.path("notes.mid"), 96, [(0, b"\x90\x40\x7f"), (96, b"\x80\x40\x00")])
        self.generate("stripe.wav", "25", "01:00:00:00", "00:00:01:00")
        cases = [
            (("generate", "--from-mtc", "notes.mid", "out.wav"), 1, "no MIDI Time Code", False),
            (("generate", "--from-mtc", "missing.mid", "out.wav"), 1, "no such file", False),
            (("generate", "--from-mtc", "stripe.wav", "out.wav"), 1, "not a Standard MIDI File", False),
            (("generate", "--from-mtc", "notes.mid", "out.wav", "--rate", "25"), 2, "--rate", True),
            (("generate", "--from-mtc", "notes.mid"), 2, "one output file", True),
            (("generate", "--from-mtc", "notes.mid", "out.wav", "--bits", "8"), 2, "--bits", True),
        ]
        before = sorted(os.listdir(self.dir))
        for args, code, message, usage in cases:
            with self.subTest(args=args):
                got, out, err = self.run_tool(*args)
                self.assertEqual(got, code, err)
                self.assertEqual(out, "")
                lines = err.splitlines()
                self.assertTrue(lines[0].startswith("ticklane-cli: "), err)
                self.assertIn(message, lines[0])
                if usage:
                    self.assertTrue(lines[1].startswith("usage: ticklane-cli generate"), err)
                else:
                    self.assertEqual(len(lines), 1, err)
                self.assertEqual(sorted(os.listdir(self.dir)), before)

    def test_help_explains_it_with_an_example(self):
        text = self.ok("--help")
        self.assertIn("ticklane-cli generate --from-mtc IN.mid OUT.wav", text)
        self.assertIn("Example: ticklane-cli generate --from-mtc", text)


if __name__ == "__main__":
    base.BINARY = os.path.abspath(sys.argv.pop(1))
    base.REFERENCE_DECODER = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
