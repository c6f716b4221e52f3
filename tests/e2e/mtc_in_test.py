#!/usr/bin/env python3
"""End-to-end test of MIDI Time Code as the program's source on a JACK dummy server: a probe
client plays MIDI Time Code into the program's JACK MIDI input (quarter frames at 25 fps with a
dropout of ten frames, a full frame that locates elsewhere, then 29.97 drop-frame) and records
the program's MIDI Time Code output and its first audio output, where GENERATE chases the
source, with JACK's own frame times.

Each output cycle must name a frame the input named at that frame time, its piece 0 within a
millisecond of that frame's edge in the input once the program has locked; each LTC frame the
same, its edge within a millisecond of the input's; both go on through the dropout without a
break, and follow the locate and the change of rate.

    mtc_in_test.py PATH_TO_TICKLANE PATH_TO_PROBE
"""

import os
import statistics
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import artnet_in_test  # noqa: E402
import artnet_out_test  # noqa: E402
import harness  # noqa: E402
import mtc_jack_test  # noqa: E402
import mtc_latency_test  # noqa: E402
import product_test  # noqa: E402

BINARY = PROBE = None
TITLE = "Ticklane"
RATE = 48000
TOLERANCE = RATE // 1000                 # samples: a millisecond
SETTLE_SECONDS = 1.5                     # for the program to lock (or confirm a locate) in each phase
PROBE_NAME = "ticklane-e2e-mtc-in-probe"
INPUT_PORT_SUFFIX = "mtc_in"
RATE_CODES = {(24, False): 0, (25, False): 1, (30, True): 2, (30, False): 3}

# (fps, drop, start label, seconds played from the phase's start, seconds before it, frames
# left out after this many frames of the phase or None)
PHASES = [
    (25, False, (1, 0, 0, 0), 6.0, 0.5, (100, 10)),
    (25, False, (2, 0, 0, 0), 3.5, 0.5, None),       # a locate: full frame, half a second stopped
    (30, True, (3, 0, 59, 0), 4.0, 0.5, None),       # crosses a minute, where labels are left out
]

count_of = artnet_out_test.count_of
label_of = artnet_in_test.label_of


def quarter_frame(piece, tc, rate_code):
    h, m, s, f = tc
    nibble = [f & 0x0f, f >> 4, s & 0x0f, s >> 4, m & 0x0f, m >> 4, h & 0x0f, (h >> 4) | (rate_code << 1)][piece]
    return [0xf1, (piece << 4) | nibble]


def full_frame(tc, rate_code):
    h, m, s, f = tc
    return [0xf0, 0x7f, 0x7f, 0x01, 0x01, (rate_code << 5) | h, m, s, f, 0xf7]


def schedule():
    """The messages to play, [(sample, bytes)], and each frame's edge in the input as
    {(count, fps, drop): sample}, both counted from the start of play."""
    messages, edges = [], {}
    t = 0.0
    for fps, drop, start, seconds, before, gap in PHASES:
        code = RATE_CODES[(fps, drop)]
        period = RATE * (1001 / 30000 if drop else 1 / fps)
        t += before * RATE
        messages.append((round(t - period), full_frame(start, code)))
        first = count_of(start, fps, drop)
        frames = int(seconds * RATE / period) // 2 * 2
        for k in range(0, frames, 2):
            if gap and gap[0] <= k < gap[0] + gap[1]:
                continue
            # A cycle names the even frame whose edge carries its piece 0; piece 4 marks the next.
            label = label_of(first + k, fps, drop)
            for piece in range(8):
                messages.append((round(t + (k + piece / 4) * period), quarter_frame(piece, label, code)))
        for k in range(frames):
            edges[(first + k, fps, drop)] = round(t + k * period)
        t += frames * period
    return messages, edges, t / RATE


class MtcInTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="ticklane-e2e-mtc-in-")
        self.addCleanup(self.folder.cleanup)

    def test_follows_midi_time_code_on_its_jack_port_to_the_sample(self):
        messages, edges, length = schedule()
        midi_file = os.path.join(self.folder.name, "mtc.txt")
        with open(midi_file, "w") as f:
            for sample, data in messages:
                f.write(f"{sample} " + " ".join(f"{b:02x}" for b in data) + "\n")

        with harness.Xvfb() as x, harness.JackServer(rate=RATE, period=512) as jack:
            with harness.App(BINARY, env={**x.env(), **jack.env()}) as app:
                harness.write_properties(harness.settings_path(app.home),
                                         {"audioSetup": product_test.jack_device_setup()})
                harness.write_properties(harness.globals_path(app.home), {"source": "mtc", "generate": "chase"})
                app.start()
                window = app.wait_for_window(x, TITLE)
                ports = harness.wait_until(lambda: (lambda p: p if len(p) == 4 else None)(jack.audio_ports(TITLE)),
                                           what="the program's four JACK ports")
                outputs = sorted(n for n, p in ports.items() if "output" in p["flags"])
                ltc_out = outputs[0]

                # The probe is the output connector: the program's outputs go to it alone, so the
                # latency the server reports for them is the probe's (none), not the playback
                # ports' the program connects itself to.
                for name in outputs:
                    for destination in jack.ports()[name]["connections"]:
                        harness.run(["jack_disconnect", name, destination], env={**os.environ, **jack.env()})
                product_test.ProductTest.click(type("Target", (), {"x": x, "window": window})(), product_test.GENERATE_BUTTON)

                def port_ending(suffix, flag):
                    names = [n for n, p in jack.ports(check=False).items() if n.endswith(":" + suffix) and flag in p["flags"]]
                    return names[0] if len(names) == 1 else None

                out_port = harness.wait_until(lambda: port_ending(mtc_jack_test.PORT_SUFFIX, "output"),
                                              what="the program's JACK MIDI output")
                in_port = harness.wait_until(lambda: port_ending(INPUT_PORT_SUFFIX, "input"),
                                             what="the program's JACK MIDI input")

                prefix = os.path.join(self.folder.name, "probe")
                harness.run([PROBE, "--name", PROBE_NAME, "--out", prefix, "--seconds", str(length + 1.5),
                             "--play-midi", midi_file, "--play-midi-to", in_port, "--play-delay", "0.2",
                             "--record-midi-from", out_port, "--record-audio-from", ltc_out],
                            env={**os.environ, **jack.env()}, timeout=length + 40)

                harness.click_close_button(x, window)
                self.assertEqual(app.wait_for_exit(), 0, "the program's exit status")
                log = app.log()
                server_xruns = jack.xruns()

        recording = mtc_latency_test.Recording(prefix)
        play_start = recording.info["play_start"]
        # A JACK cycle the machine was too busy to run (an xrun) shifts or cuts what follows it:
        # the MIDI that arrived in it is read a period late, and the clock takes a few frames
        # to settle back onto the edges. Each xrun excuses the faults of half a second of each
        # kind (at least two), a run without one is judged exactly.
        xruns = max(recording.info["xruns"], log.count(harness.XRUN_NOTICE), server_xruns)
        by_frame_time = {}
        for key, sample in edges.items():
            by_frame_time.setdefault(play_start + sample, []).append(key)

        # Every run of pieces 0 to 7 in order, with the rate it names. (Looking the rate up again
        # by piece 0's time could pick up a piece of the cycle before that an xrun put at the
        # same frame time.)
        cycles = [(piece0 - play_start, tc, rate_code)
                  for piece0, tc, rate_code in mtc_jack_test.assemble_cycles(recording.pieces())]
        self.assertTrue(cycles, f"no MIDI Time Code came out; the program's log:\n{log[-2000:]}")
        print(next((ln for ln in log.splitlines() if ln.startswith("MIDI Time Code in")), "no MIDI Time Code in line"),
              file=sys.stderr)

        # The LTC's frames, each by the frame time of its end: the edge of the frame after it.
        ltc = [(recording.frame_time_of(end) - play_start, tc, dropped)
               for end, tc, dropped in product_test.decode_ltc(list(recording.audio))]
        self.assertTrue(ltc, f"no LTC came out; the program's log:\n{log[-2000:]}")

        t = 0.0
        for fps, drop, start, seconds, before, gap in PHASES:
            period = RATE * (1001 / 30000 if drop else 1 / fps)
            t += before * RATE
            played = int(seconds * RATE / period) // 2 * 2 * period
            begin, end = t + SETTLE_SECONDS * RATE, t + played - period
            t += played
            window_cycles = [c for c in cycles if begin <= c[0] < end]
            what = f"{fps}{' drop-frame' if drop else ''} from {start}"
            excused = xruns * max(2, fps // 2)
            self.assertGreater(len(window_cycles), (seconds - SETTLE_SECONDS) * fps / 2 * 0.9,
                               f"{what}: too few cycles: {[(round(a / RATE, 3), tc, c) for a, tc, c in window_cycles[:40]]}")
            # A cycle at the wrong rate or naming a frame the input never reached is a fault, as
            # is a piece off its edge.
            offsets, wrong = [], []
            for at, tc, rate_code in window_cycles:
                edge = edges.get((count_of(tc, fps, drop), fps, drop))
                if rate_code != RATE_CODES[(fps, drop)] or edge is None:
                    wrong.append((tc, rate_code))
                else:
                    offsets.append(at - edge)
            self.assertLessEqual(len(wrong), excused, f"{what}: cycles at another rate or of frames never played: "
                                                      f"{wrong}; {xruns} xruns")
            worst = sorted(zip(offsets, window_cycles), key=lambda o: -abs(o[0]))[:3]
            seen = (f"{what}: piece 0 minus its frame's edge in the input, over {len(offsets)} cycles: median "
                    f"{statistics.median(offsets):+g} samples, from {min(offsets):+d} to {max(offsets):+d}; "
                    f"worst {[(o, tc, round(at / RATE, 3)) for o, (at, tc, _) in worst]}")
            print(seen, file=sys.stderr)
            self.assertLessEqual(sum(1 for o in offsets if abs(o) > TOLERANCE), excused, f"{seen}; {xruns} xruns")
            # Every cycle two frames after the one before: through the dropout too.
            jumps = [(round(a[0] / RATE, 3), a[1], b[1]) for a, b in zip(window_cycles, window_cycles[1:])
                     if count_of(b[1], fps, drop) - count_of(a[1], fps, drop) != 2]
            full_frames = [round((t - play_start) / RATE, 3) for t, data in recording.midi if data[0] == 0xf0]
            self.assertLessEqual(len(jumps), excused, f"{seen}; steps not 2 frames: {jumps}; full frames at {full_frames}")

            # The LTC: every frame of the phase once locked, named as the input names it, its
            # edge on the input's, one frame after the other through the dropout.
            frames = [f for f in ltc if begin <= f[0] < end]
            self.assertGreater(len(frames), (end - begin) / period * 0.9, f"{what}: too few LTC frames: {frames[:5]}")
            # An xrun silences the output for a period, cutting the frame under way: what the
            # test's reader makes of the rest is a garbled frame, a fault the xrun excuses.
            ltc_offsets, garbled = [], []
            for at, tc, dropped in frames:
                edge = edges.get((count_of(tc, fps, drop) + 1, fps, drop))
                if dropped != drop or edge is None:
                    garbled.append((tc, dropped))
                else:
                    ltc_offsets.append(at - edge)
            self.assertLessEqual(len(garbled), excused, f"{what}: LTC frames with the wrong drop-frame flag or "
                                                        f"never played: {garbled}; {xruns} xruns")
            seen = (f"{what}: LTC frame edge minus the input's, over {len(ltc_offsets)} frames: median "
                    f"{statistics.median(ltc_offsets):+g} samples, from {min(ltc_offsets):+d} to {max(ltc_offsets):+d}")
            print(seen, file=sys.stderr)
            self.assertLessEqual(sum(1 for o in ltc_offsets if abs(o) > TOLERANCE), excused, f"{seen}; {xruns} xruns")
            breaks = [(a[1], b[1]) for a, b in zip(frames, frames[1:]) if count_of(b[1], fps, drop) != count_of(a[1], fps, drop) + 1]
            self.assertLessEqual(len(breaks), excused + 2 * len(garbled),
                                 f"{what}: LTC frames that do not follow on: {breaks}; {xruns} xruns")


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    BINARY, PROBE = (os.path.abspath(p) for p in sys.argv[1:3])
    unittest.main(argv=[sys.argv[0], "-v"])
