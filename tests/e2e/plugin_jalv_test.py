#!/usr/bin/env python3
"""End-to-end test of the LV2 plug-in hosted by jalv on a JACK dummy server.

- Reading: a probe client plays 25 fps LTC made by ticklane-cli into jalv's two audio inputs
  and records jalv's MIDI output: its quarter-frames assemble into consecutive timecodes of
  the file, each cycle two frames on from the last.
- Generating from the host timeline: jalv loads a saved state that sets Generate to the host
  timeline with 01:00:00:00 at the timeline's zero; JACK's transport (which jalv hands the
  plug-in as its play head) is located to 00:00:10:00 and rolled. The probe records jalv's
  first output: every frame decoded from it is one frame on from the last, 1920 samples later,
  and the first is a few seconds after 01:00:10:00. Once the transport stops, the output is
  silent.

    plugin_jalv_test.py LV2_FOLDER URI PATH_TO_TICKLANE_CLI PATH_TO_PROBE
"""

import ctypes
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
import mtc_jack_test  # noqa: E402
import mtc_latency_test  # noqa: E402
import product_test  # noqa: E402

LV2_FOLDER = URI = CLI = PROBE = None
CLIENT = "ticklane-e2e-lv2"
PROBE_NAME = "ticklane-e2e-lv2-probe"
RATE = 48000
FPS = 25
FRAME = RATE // FPS
LOCATE_SECONDS = 10
JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def juce_base64(data):
    """JUCE's MemoryBlock text form: the size, a dot, then six bits a character, lowest first."""
    number = int.from_bytes(data, "little")
    chars = (len(data) * 8 + 5) // 6
    return f"{len(data)}." + "".join(JUCE_BASE64[(number >> (6 * i)) & 63] for i in range(chars))


def juce_xml_state(xml):
    """What the processor's state is in JUCE's binary XML form: a magic number, the length, the text."""
    text = xml.encode("utf-8")
    return (0x21324356).to_bytes(4, "little") + len(text).to_bytes(4, "little") + text + b"\0"


def write_state(folder, state_xml):
    """An LV2 state folder, as jalv -l reads it, holding the instance state JUCE's wrapper keeps."""
    os.makedirs(folder, exist_ok=True)
    prefixes = ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n")
    with open(os.path.join(folder, "manifest.ttl"), "w") as f:
        f.write(prefixes + f"\n<state.ttl>\n\ta pset:Preset ;\n\tlv2:appliesTo <{URI}> ;\n"
                           "\trdfs:seeAlso <state.ttl> .\n")
    with open(os.path.join(folder, "state.ttl"), "w") as f:
        f.write(prefixes + f"\n<>\n\ta pset:Preset ;\n\tlv2:appliesTo <{URI}> ;\n"
                           f"\tstate:state [\n\t\t<{URI}:StateString> \"{juce_base64(juce_xml_state(state_xml))}\"\n"
                           "\t] .\n")


class Transport:
    """JACK's transport, moved the way a DAW's transport master would, through libjack itself."""

    def __init__(self, server_env):
        # libjack finds the server through the environment of this very process.
        os.environ.update(server_env)
        self.jack = ctypes.CDLL("libjack.so.0")
        self.jack.jack_client_open.restype = ctypes.c_void_p
        self.jack.jack_client_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
        for name in ("jack_activate", "jack_client_close", "jack_transport_start", "jack_transport_stop"):
            getattr(self.jack, name).argtypes = [ctypes.c_void_p]
        self.jack.jack_transport_locate.argtypes = [ctypes.c_void_p, ctypes.c_uint32]
        status = ctypes.c_int(0)
        self.client = self.jack.jack_client_open(b"ticklane-e2e-transport", 1, ctypes.byref(status))  # no server start
        if not self.client:
            raise harness.HarnessError(f"cannot open a JACK client for the transport (status {status.value})")
        self.jack.jack_activate(self.client)

    def locate_and_roll(self, frame):
        self.jack.jack_transport_locate(self.client, frame)
        self.jack.jack_transport_start(self.client)

    def stop(self):
        self.jack.jack_transport_stop(self.client)

    def close(self):
        self.jack.jack_client_close(self.client)


class JalvTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="ticklane-e2e-lv2-")
        self.addCleanup(self.folder.cleanup)
        self.jack = harness.JackServer(rate=RATE, period=512)
        self.jack.__enter__()
        self.addCleanup(self.jack.__exit__, None, None, None)
        self.home = os.path.join(self.folder.name, "home")
        os.makedirs(self.home)

    def env(self):
        return {**os.environ, **self.jack.env(), "LV2_PATH": LV2_FOLDER, "HOME": self.home}

    def start_jalv(self, state_folder=None):
        args = ["jalv", "-x", "-n", CLIENT] + (["-l", state_folder] if state_folder else []) + [URI]
        log = open(os.path.join(self.folder.name, "jalv.log"), "w")
        # jalv reads commands from its standard input and ends at its end, so it is kept open.
        jalv = subprocess.Popen(args, env=self.env(), stdin=subprocess.PIPE, stdout=log, stderr=subprocess.STDOUT)
        log.close()
        self.addCleanup(lambda: (jalv.stdin.close(), harness.stop_process(jalv)))
        harness.wait_until(lambda: f"{CLIENT}:audio_out_1" in self.jack.ports(check=False) or jalv.poll() is not None,
                           what="jalv's ports")
        self.assertIsNone(jalv.poll(), self.jalv_log())
        return jalv

    def jalv_log(self):
        with open(os.path.join(self.folder.name, "jalv.log"), errors="replace") as f:
            return "jalv said:\n" + f.read()

    def probe(self, name, seconds, play=None, play_to=(), audio_from=None, midi_from=None):
        prefix = os.path.join(self.folder.name, name)
        args = [PROBE, "--name", PROBE_NAME, "--out", prefix, "--seconds", str(seconds)]
        if play:
            args += ["--play", play, "--play-delay", "0.5"]
        for port in play_to:
            args += ["--play-to", port]
        if audio_from:
            args += ["--record-audio-from", audio_from]
        if midi_from:
            args += ["--record-midi-from", midi_from]
        xruns_before = self.jack.log().count("XRun")
        harness.run(args, env=self.env(), timeout=seconds + 40)
        recording = mtc_latency_test.Recording(prefix)
        # A loaded machine makes the dummy driver miss cycles now and then; the server logs each.
        recording.xruns = max(recording.info["xruns"], self.jack.log().count("XRun") - xruns_before)
        return recording

    def midi_output(self):
        outputs = [name for name, info in self.jack.client_ports(CLIENT).items()
                   if "output" in info["flags"] and not name.split(":")[1].startswith("audio_")]
        self.assertEqual(len(outputs), 1, self.jack.client_ports(CLIENT))
        return outputs[0]

    # --------------------------------------------------------------------------
    def test_reads_ltc_and_sends_midi_time_code(self):
        ltc = os.path.join(self.folder.name, "ltc.wav")
        harness.run([CLI, "generate", ltc, "--rate", str(FPS), "--start", "01:00:00:00", "--duration", "00:00:08:00"])
        self.start_jalv()

        recording = self.probe("read", 8, play=ltc, play_to=[f"{CLIENT}:audio_in_1", f"{CLIENT}:audio_in_2"],
                               midi_from=self.midi_output())
        pieces = [(t, data[1]) for t, data in recording.midi if len(data) == 2 and data[0] == 0xF1]
        cycles = mtc_jack_test.assemble_cycles(pieces)
        frames = [mtc_jack_test.frames_of(tc) for _, tc, _ in cycles]
        first, last = mtc_jack_test.frames_of((1, 0, 0, 0)), mtc_jack_test.frames_of((1, 0, 8, 0))

        self.assertGreaterEqual(len(cycles), 60, f"{len(pieces)} pieces, {len(cycles)} cycles; " + self.jalv_log())
        self.assertTrue(all(first <= f < last for f in frames), frames)
        # Each cycle names the frame two on from the last; a cycle missed in an xrun, and the
        # relock after it, are excused two steps an xrun.
        steps = [b - a for a, b in zip(frames, frames[1:])]
        uneven = [step for step in steps if step != 2]
        self.assertLessEqual(len(uneven), 2 * recording.xruns, f"steps {steps}, {recording.xruns} xruns")
        self.assertTrue(all(0 < step < 2 * FPS for step in steps), steps)
        self.assertTrue(all(rate == 1 for _, _, rate in cycles))

    def test_generates_ltc_on_the_host_timeline(self):
        state = os.path.join(self.folder.name, "state")
        write_state(state, '<TicklaneInstance generateFrom="hostTimeline" startOffset="01:00:00:00" '
                           'generatorRate="1" mtcFullFrame="0"/>')
        self.start_jalv(state)

        transport = Transport(self.jack.env())
        self.addCleanup(transport.close)
        transport.locate_and_roll(LOCATE_SECONDS * RATE)
        rolling = self.probe("rolling", 4, audio_from=f"{CLIENT}:audio_out_1")
        transport.stop()
        time.sleep(0.5)
        stopped = self.probe("stopped", 1, audio_from=f"{CLIENT}:audio_out_1")

        decoded = product_test.decode_ltc(list(rolling.audio))
        self.assertGreaterEqual(len(decoded), 4 * FPS - 5, f"{len(decoded)} frames; " + self.jalv_log())
        ends = [end for end, _, _ in decoded]
        frames = [mtc_jack_test.frames_of(tc) for _, tc, _ in decoded]
        # Frame after frame, each 1920 samples after the last: the stripe runs at the
        # transport's pace (an xrun may cost a frame or two).
        uneven = [(a, b) for a, b in zip(zip(frames, ends), zip(frames[1:], ends[1:]))
                  if b[0] - a[0] != 1 or b[1] - a[1] != FRAME]
        self.assertLessEqual(len(uneven), 2 * rolling.xruns, f"{uneven}, {rolling.xruns} xruns")
        located = mtc_jack_test.frames_of((1, 0, LOCATE_SECONDS, 0))
        self.assertTrue(located <= frames[0] < located + 5 * FPS, decoded[0])

        self.assertTrue(len(stopped.audio) > 0)
        self.assertEqual(max(abs(s) for s in stopped.audio), 0.0)


if __name__ == "__main__":
    if len(sys.argv) != 5:
        print(__doc__.strip(), file=sys.stderr)
        sys.exit(2)
    LV2_FOLDER, URI, CLI, PROBE = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    if shutil.which("jalv") is None:
        print("jalv is missing: run scripts/setup", file=sys.stderr)
        sys.exit(1)
    unittest.main(argv=sys.argv[:1], verbosity=2)
