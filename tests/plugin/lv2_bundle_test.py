#!/usr/bin/env python3
"""What lilv's own tools see of the built LV2 bundle: lv2ls finds the plug-in under its URI,
and lv2info lists its ports: two audio inputs, two audio outputs, an event input for the host's
transport and an event output that carries MIDI. (lv2apply and lv2bench cannot run it: they
take no event ports and no options feature; plugin_tests runs it through lilv instead.)

    lv2_bundle_test.py LV2_FOLDER URI
"""

import os
import re
import subprocess
import sys
import unittest

FOLDER = URI = None


def lilv(*args):
    env = dict(os.environ, LV2_PATH=FOLDER)
    result = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=60)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(args)} failed ({result.returncode}):\n{result.stdout}")
    return result.stdout


def ports(info):
    """{symbol: set of type and property URIs} from lv2info's port listing."""
    found = {}
    for block in re.split(r"\n\s*Port \d+:\n", info)[1:]:
        symbol = re.search(r"Symbol:\s+(\S+)", block).group(1)
        found[symbol] = set(re.findall(r"https?://\S+#(\w+)", block))
    return found


class Lv2BundleTest(unittest.TestCase):
    def test_lv2ls_finds_the_plugin_under_its_uri(self):
        self.assertIn(URI, lilv("lv2ls").split())

    def test_lv2info_lists_stereo_audio_and_a_midi_output(self):
        info = lilv("lv2info", URI)
        self.assertRegex(info, r"Name:\s+Ticklane\n")
        self.assertRegex(info, r"Binary:\s+file://\S+/Ticklane\.lv2/libTicklane\.so")

        found = ports(info)
        for symbol in ("audio_in_1", "audio_in_2"):
            self.assertTrue({"AudioPort", "InputPort"} <= found[symbol], found[symbol])
        for symbol in ("audio_out_1", "audio_out_2"):
            self.assertTrue({"AudioPort", "OutputPort"} <= found[symbol], found[symbol])
        self.assertEqual(sum("AudioPort" in kinds for kinds in found.values()), 4)

        atom_outputs = [s for s, kinds in found.items() if {"AtomPort", "OutputPort"} <= kinds]
        self.assertEqual(len(atom_outputs), 1, found)
        self.assertIn("latency", found)

        # lv2info names no event types; the plug-in's description says what its event ports
        # carry: MIDI out, and the host's transport in.
        with open(os.path.join(FOLDER, "Ticklane.lv2", "dsp.ttl"), encoding="utf-8") as f:
            blocks = f.read().split("] , [")
        atom_inputs = [s for s, kinds in found.items() if {"AtomPort", "InputPort"} <= kinds]
        self.assertEqual(len(atom_inputs), 1, found)
        described = {s: next(b for b in blocks if f'lv2:symbol "{s}"' in b) for s in atom_outputs + atom_inputs}
        self.assertIn("midi:MidiEvent", described[atom_outputs[0]])
        self.assertIn("time:Position", described[atom_inputs[0]])

if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        sys.exit(2)
    FOLDER, URI = os.path.abspath(sys.argv[1]), sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
