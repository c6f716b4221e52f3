#!/usr/bin/env python3
"""End-to-end test of sources in priority order on a JACK dummy server: a probe plays a show's
LTC into the program's inputs and the same show's MIDI Time Code into its JACK MIDI input,
sources `ltc,mtc`, and records the program's MIDI Time Code output by JACK's frame times and
its Art-Net TimeCode out on 127.0.0.1 by the kernel's arrival times.

- The same show: the LTC stops for six seconds (far past the freewheel time) and comes back;
  the MIDI Time Code out goes on the whole time, every cycle two frames on from the one before
  and two frames' time after it, without a full frame after the first; so does Art-Net out,
  a packet a frame, each the next frame, a frame's time after the one before. The program's counts
  at exit say the clock went over to MIDI Time Code and back to LTC.
- A backup that names another place (ten seconds on): one jump; then both stop: the output
  counts on for the freewheel time and falls silent.

    failover_test.py PATH_TO_TICKLANE PATH_TO_TICKLANE_CLI PATH_TO_PROBE
"""

import array
import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import artnet_out_test  # noqa: E402
import harness  # noqa: E402
import mtc_in_test  # noqa: E402
import mtc_jack_test  # noqa: E402
import mtc_latency_test  # noqa: E402
import product_test  # noqa: E402

BINARY = CLI = PROBE = None
TITLE = "Ticklane"
RATE = 48000
FPS = 25
PERIOD = RATE // FPS
TOLERANCE = RATE // 1000            # samples: a millisecond
PLAY_DELAY = 0.5
FREEWHEEL_SECONDS = 1.0
PROBE_NAME = "ticklane-e2e-failover-probe"
SHOW = (1, 0, 0, 0)


def count_of(tc):
    return mtc_jack_test.frames_of(tc)


def label_of(count):
    f = count % FPS
    s = count // FPS
    return (s // 3600 % 24, s // 60 % 60, s % 60, f)


def ltc_with_gap(folder, frames, gap):
    """The show's LTC as float samples, silent over the frames in [gap[0], gap[1])."""
    path = os.path.join(folder, "show.wav")
    harness.run([CLI, "generate", path, "--rate", str(FPS), "--start", "%02d:%02d:%02d:%02d" % SHOW,
                 "--duration", "00:00:%02d:%02d" % (frames // FPS, frames % FPS)])
    samples = mtc_latency_test.read_wav_channel(path)
    samples[gap[0] * PERIOD:gap[1] * PERIOD] = [0] * (min(gap[1] * PERIOD, len(samples)) - gap[0] * PERIOD)
    return [s / 32768.0 for s in samples]


def mtc_schedule(frames, shift, first=0):
    """Quarter frames naming the show `shift` frames on, [(sample, bytes)], from frame `first`
    (even) to frame `frames` of the show."""
    messages = [(first * PERIOD, mtc_in_test.full_frame(label_of(count_of(SHOW) + shift + first), 1))]
    for k in range(first + 2, frames - 1, 2):
        label = label_of(count_of(SHOW) + shift + k)
        for piece in range(8):
            messages.append((round((k + piece / 4) * PERIOD), mtc_in_test.quarter_frame(piece, label, 1)))
    return messages


class FailoverTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="ticklane-e2e-failover-")
        self.addCleanup(self.folder.cleanup)

    def run_show(self, ltc_frames, ltc_gap, mtc_frames, mtc_shift, mtc_first=0):
        """Plays both and returns (cycles [(piece 0 from the start of play, label)], full frames seen,
        the program's log, xruns); the Art-Net packets [(arrival ns, label)] go to self.packets."""
        play = os.path.join(self.folder.name, "show.f32")
        with open(play, "wb") as f:
            array.array("f", ltc_with_gap(self.folder.name, ltc_frames, ltc_gap)).tofile(f)
        midi = os.path.join(self.folder.name, "mtc.txt")
        with open(midi, "w") as f:
            for sample, data in mtc_schedule(mtc_frames, mtc_shift, mtc_first):
                f.write(f"{sample} " + " ".join(f"{b:02x}" for b in data) + "\n")
        seconds = PLAY_DELAY + max(ltc_frames, mtc_frames) / FPS + FREEWHEEL_SECONDS + 1.5

        receiver = artnet_out_test.Receiver()
        self.addCleanup(receiver.close)
        with harness.Xvfb() as x, harness.JackServer(rate=RATE, period=512) as jack:
            env = {**os.environ, **jack.env()}
            with harness.App(BINARY, env={**x.env(), **jack.env()}) as app:
                harness.write_properties(harness.settings_path(app.home),
                                         {"audioSetup": product_test.jack_device_setup()})
                harness.write_properties(harness.globals_path(app.home),
                                         {"source": "ltc", "sources": "ltc,mtc", "freewheelSeconds": str(FREEWHEEL_SECONDS),
                                          "failoverSeconds": "0.5", "failbackSeconds": "3", "artNetSend": "1",
                                          "artNetDestination": f"{artnet_out_test.LOOPBACK}:{receiver.port}"})
                app.start()
                window = app.wait_for_window(x, TITLE)
                ports = harness.wait_until(lambda: (lambda p: p if len(p) == 4 else None)(jack.audio_ports(TITLE)),
                                           what="the program's four JACK ports")
                inputs = sorted(n for n, p in ports.items() if "input" in p["flags"])
                for name in inputs:
                    for source in jack.ports()[name]["connections"]:
                        harness.run(["jack_disconnect", source, name], env=env)

                def port_ending(suffix, flag):
                    names = [n for n, p in jack.ports(check=False).items() if n.endswith(":" + suffix) and flag in p["flags"]]
                    return names[0] if len(names) == 1 else None

                out_port = harness.wait_until(lambda: port_ending(mtc_jack_test.PORT_SUFFIX, "output"),
                                              what="the program's JACK MIDI output")
                in_port = harness.wait_until(lambda: port_ending(mtc_in_test.INPUT_PORT_SUFFIX, "input"),
                                             what="the program's JACK MIDI input")
                prefix = os.path.join(self.folder.name, "probe")
                harness.run([PROBE, "--name", PROBE_NAME, "--out", prefix, "--seconds", str(seconds),
                             "--play", play, "--play-delay", str(PLAY_DELAY), "--play-midi", midi,
                             "--play-midi-to", in_port, "--record-midi-from", out_port]
                            + sum((["--play-to", name] for name in inputs), []),
                            env=env, timeout=seconds + 40)
                harness.click_close_button(x, window)
                self.assertEqual(app.wait_for_exit(), 0, "the program's exit status")
                log = app.log()
                server_xruns = jack.xruns()

        self.packets = []
        for arrival, data, _ in receiver.take():
            parsed = artnet_out_test.parse_packet(data)
            self.assertNotIsInstance(parsed, str, parsed)
            self.packets.append((arrival, parsed[1]))
        recording = mtc_latency_test.Recording(prefix)
        play_start = recording.info["play_start"]
        xruns = max(recording.info["xruns"], log.count(harness.XRUN_NOTICE), server_xruns)
        cycles = [(piece0 - play_start, tc) for piece0, tc, _ in mtc_jack_test.assemble_cycles(recording.pieces())]
        self.assertTrue(cycles, f"no MIDI Time Code came out; the program's log:\n{log[-2000:]}")
        full_frames = sum(1 for _, data in recording.midi if len(data) == 10 and data[0] == 0xf0)
        for line in log.splitlines():
            if line.startswith("Source "):
                print(line, file=sys.stderr)
        return cycles, full_frames, log, xruns

    @staticmethod
    def breaks(cycles):
        """Where a cycle does not follow on from the one before: not two frames on, or not two
        frames' time after it. The first cycle of a lock or a jump goes out at the start of the
        block when its edge fell up to a sixteenth of a frame before it, so the step from it
        to the next is judged with that much more room."""
        def starts_phase(k):
            return k == 0 or count_of(cycles[k][1]) - count_of(cycles[k - 1][1]) != 2

        return [i for i in range(1, len(cycles))
                if count_of(cycles[i][1]) - count_of(cycles[i - 1][1]) != 2
                or abs(cycles[i][0] - cycles[i - 1][0] - 2 * PERIOD)
                > TOLERANCE + (PERIOD // 16 if starts_phase(i - 1) else 0)]

    def test_the_same_shows_backup_carries_the_output_through_a_long_dropout(self):
        frames = 16 * FPS
        cycles, full_frames, log, xruns = self.run_show(frames, (4 * FPS, 10 * FPS), frames, 0)
        breaks = self.breaks(cycles)
        self.assertLessEqual(len(breaks), 2 * xruns,
                             f"{len(breaks)} breaks with {xruns} xruns, the first at "
                             f"{[(cycles[i - 1], cycles[i]) for i in breaks[:3]]}")
        # From the lock, within the first second, to the end of the show, across the dropout.
        self.assertLess(cycles[0][0], RATE)
        self.assertGreater(cycles[-1][0], (frames - 8) * PERIOD)
        # Each on the show's frame edge: piece 0 where the frame it names starts in what was played.
        late = [c for c in cycles if abs(c[0] - (count_of(c[1]) - count_of(SHOW)) * PERIOD) > 4 * TOLERANCE]
        self.assertLessEqual(len(late), 4 * xruns, f"cycles off the show's edges: {late[:3]}")
        self.assertLessEqual(full_frames, 1 + xruns, "full frames: one at the lock, no locate after it")
        # Art-Net out the same way: each packet the next frame, a frame's time after the last.
        packets = self.packets
        self.assertGreater(len(packets), frames - 40, "Art-Net packets")
        period_ns = 1e9 / FPS
        faults = [(a, b) for a, b in zip(packets, packets[1:])
                  if count_of(b[1]) - count_of(a[1]) != 1 or abs(b[0] - a[0] - period_ns) > 5e6]
        self.assertLessEqual(len(faults), 2 * xruns, f"Art-Net faults: {faults[:3]}")
        self.assertIn("Source LTC in: ", log)
        ltc_line = next(ln for ln in log.splitlines() if ln.startswith("Source LTC in: "))
        mtc_line = next(ln for ln in log.splitlines() if ln.startswith("Source MIDI Time Code in: "))
        self.assertTrue(ltc_line.endswith("followed 2 times"), ltc_line)
        self.assertNotIn("followed 0 times", mtc_line)

    def test_a_backup_elsewhere_is_one_jump_and_both_stopped_fall_silent(self):
        # The backup comes in half a second after the LTC, which the clock has locked to by then.
        cycles, _, log, xruns = self.run_show(4 * FPS, (4 * FPS, 4 * FPS), 8 * FPS, 10 * FPS, mtc_first=12)
        breaks = self.breaks(cycles)
        jumps = [i for i in breaks if count_of(cycles[i][1]) - count_of(cycles[i - 1][1]) > 100]
        self.assertEqual(len(jumps), 1, f"jumps at {[(cycles[i - 1], cycles[i]) for i in jumps]}")
        self.assertLessEqual(len(breaks) - 1, 2 * xruns,
                             f"{len(breaks)} breaks with {xruns} xruns: {[(cycles[i - 1], cycles[i]) for i in breaks]}")
        # After MIDI Time Code stops at 8 s the clock counts on for the freewheel time, then nothing.
        self.assertGreater(cycles[-1][0], (8 + FREEWHEEL_SECONDS - 0.2) * RATE)
        self.assertLess(cycles[-1][0], (8 + FREEWHEEL_SECONDS + 0.2) * RATE)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    BINARY, CLI, PROBE = (os.path.abspath(p) for p in sys.argv[1:4])
    unittest.main(argv=[sys.argv[0], "-v"])
