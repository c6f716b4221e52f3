"""Runs ticklane-cli as a user would and checks what a user sees: output, exit codes, files.

    python3 ticklane_cli_test.py path/to/ticklane-cli [unittest arguments...]

Python standard library only. Every test works in a temporary folder, with HOME inside it.
"""

import json
import os
import pty
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import wave

BINARY = None

RATES = {"24": (24, False), "25": (25, False), "30": (30, False), "30df": (30, True)}


# ------------------------------------------------------------------------------------------
# Timecode helpers, written from the definitions rather than from the tool's code.

def parse_tc(text):
    return tuple(int(x) for x in text.split(":"))


def fmt_tc(tc):
    return "%02d:%02d:%02d:%02d" % tc


def next_tc(tc, fps, drop):
    h, m, s, f = tc
    f += 1
    if f >= fps:
        f, s = 0, s + 1
        if s >= 60:
            s, m = 0, m + 1
            if m >= 60:
                m, h = 0, h + 1
                if h >= 24:
                    h = 0
        if drop and s == 0 and m % 10 != 0:
            f = 2
    return (h, m, s, f)


def valid_tc(tc, fps, drop):
    h, m, s, f = tc
    lowest = 2 if drop and s == 0 and m % 10 != 0 else 0
    return 0 <= h < 24 and 0 <= m < 60 and 0 <= s < 60 and lowest <= f < fps


# ------------------------------------------------------------------------------------------
# WAV splicing for fixtures made from the tool's own output.

def read_wav(path):
    with wave.open(path, "rb") as w:
        return w.getparams(), w.readframes(w.getnframes())


def write_wav(path, params, frames):
    with wave.open(path, "wb") as w:
        w.setnchannels(params.nchannels)
        w.setsampwidth(params.sampwidth)
        w.setframerate(params.framerate)
        w.writeframes(frames)


def silence(params, seconds):
    return bytes(params.nchannels * params.sampwidth * int(seconds * params.framerate))


# ------------------------------------------------------------------------------------------
# A small Standard MIDI File reader.

def read_vlq(data, i):
    value = 0
    while True:
        byte = data[i]
        i += 1
        value = (value << 7) | (byte & 0x7F)
        if byte < 0x80:
            return value, i


def parse_smf(data):
    assert data[:4] == b"MThd", "no MIDI file header"
    length = struct.unpack(">I", data[4:8])[0]
    file_format, num_tracks, division = struct.unpack(">HHH", data[8:14])
    pos = 8 + length
    tracks = []
    while pos < len(data):
        chunk, size = data[pos:pos + 4], struct.unpack(">I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        pos += 8 + size
        if chunk != b"MTrk":
            continue
        events, i, tick = [], 0, 0
        while i < len(body):
            delta, i = read_vlq(body, i)
            tick += delta
            status = body[i]
            if status == 0xFF:
                size, j = read_vlq(body, i + 2)
                events.append((tick, "meta", body[i + 1], body[j:j + size]))
                i = j + size
            elif status in (0xF0, 0xF7):
                size, j = read_vlq(body, i + 1)
                events.append((tick, "sysex", bytes([status]) + body[j:j + size]))
                i = j + size
            elif status == 0xF1:
                events.append((tick, "qf", body[i + 1]))
                i += 2
            else:
                raise AssertionError("unexpected MIDI status %02X" % status)
        tracks.append(events)
    assert len(tracks) == num_tracks
    return file_format, division, tracks


# ------------------------------------------------------------------------------------------

class ToolTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="ticklane-cli-test-")
        self.dir = self.folder.name
        self.env = dict(os.environ, HOME=os.path.join(self.dir, "home"))
        self.env.pop("XDG_CONFIG_HOME", None)
        os.mkdir(self.env["HOME"])

    def tearDown(self):
        self.folder.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def run_tool(self, *args, timeout=120):
        result = subprocess.run([BINARY, *args], env=self.env, cwd=self.dir, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=timeout)
        # Debug builds of the framework announce their version on standard error.
        err = "\n".join(l for l in result.stderr.decode().splitlines() if not l.startswith("JUCE v"))
        return result.returncode, result.stdout.decode(), err

    def ok(self, *args):
        code, out, err = self.run_tool(*args)
        self.assertEqual(code, 0, f"{args}: {err}")
        self.assertEqual(err, "", f"{args}")
        return out

    def generate(self, name, rate, start, duration, *extra):
        self.ok("generate", name, "--rate", rate, "--start", start, "--duration", duration, *extra)
        return self.path(name)

    def read_json(self, name, *extra):
        return json.loads(self.ok("read", name, "--json", *extra))

    def read_bytes(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def user_files(self):
        return sorted(f for f in os.listdir(self.dir) if f != "home")


class RoundTrip(ToolTest):
    """generate -> read at each rate, across a minute, an hour and midnight."""

    CASES = [
        # rate, start, duration, sample rate, bits, a step that must appear among the frames
        ("24", "23:59:58:00", "00:00:04:00", "48000", "24", ("23:59:59:23", "00:00:00:00")),
        ("25", "0.59.59.0", "00:00:03:00", "44100", "16", ("00:59:59:24", "01:00:00:00")),
        ("30", "23:59:59:00", "00:00:03:00", "48000", "32f", ("23:59:59:29", "00:00:00:00")),
        ("30df", "00:00:58:00", "00:00:04:00", "48000", "16", ("00:00:59:29", "00:01:00:02")),
        ("30df", "00:09:59:00", "00:00:03:00", "96000", "24", ("00:09:59:29", "00:10:00:00")),
        ("30df", "23:59:58:00", "00:00:04:00", "48000", "16", ("23:59:59:29", "00:00:00:00")),
    ]

    def test_every_frame_comes_back_in_order_at_each_rate(self):
        for rate, start, duration, sample_rate, bits, step in self.CASES:
            with self.subTest(rate=rate, start=start):
                name = f"stripe-{rate}-{bits}.wav"
                self.generate(name, rate, start, duration, "--sample-rate", sample_rate, "--bits", bits)
                report = self.read_json(name)
                fps, drop = RATES[rate]

                self.assertEqual(report["sampleRate"], int(sample_rate))
                frames = [parse_tc(f["timecode"]) for f in report["frames"]]
                summary = report["summary"]
                self.assertEqual(summary["events"], [])
                self.assertEqual(summary["rate"], {"fps": fps, "dropFrame": drop})
                self.assertEqual(summary["framesDecoded"], len(frames))

                # From the start offset on, each frame follows the one before.
                self.assertEqual(frames[0], parse_tc("%02d:%02d:%02d:%02d" % tuple(
                    int(x) for x in start.replace(".", ":").split(":"))))
                for before, after in zip(frames, frames[1:]):
                    self.assertEqual(after, next_tc(before, fps, drop), f"after {fmt_tc(before)}")

                # Every frame of the duration but perhaps the last, which nothing follows.
                seconds = sum(int(x) * k for x, k in zip(duration.split(":")[:3], (3600, 60, 1)))
                self.assertIn(len(frames), (seconds * fps - 1, seconds * fps))

                texts = [fmt_tc(f) for f in frames]
                self.assertIn(step[0], texts)
                self.assertEqual(texts[texts.index(step[0]) + 1], step[1])

                # Each frame is reported within two blocks of where it ends in the file.
                real_fps = 30000 / 1001 if drop else fps
                for i, f in enumerate(report["frames"][:-1]):
                    frame_end = (i + 1) * int(sample_rate) / real_fps
                    self.assertGreaterEqual(f["sample"], frame_end - 1)
                    self.assertLessEqual(f["sample"], frame_end + 2 * 512)

    def test_text_output_has_a_line_per_frame_and_a_summary(self):
        self.generate("a.wav", "25", "10:00:00:00", "00:00:02:00")
        lines = self.ok("read", "a.wav").splitlines()
        self.assertEqual(lines[0].split(), ["sample", "timecode", "rate", "level"])
        frame_lines = lines[1:lines.index("")]
        self.assertIn(len(frame_lines), (49, 50))
        sample, timecode, rate, level = frame_lines[0].split()
        self.assertEqual(timecode, "10:00:00:00")
        self.assertEqual(rate, "-")
        self.assertGreater(int(sample), 0)
        self.assertLess(float(level), 0.0)
        self.assertEqual(frame_lines[-1].split()[2], "25")

        summary = {l.split()[0]: l.split()[1:] for l in lines[lines.index("") + 1:]}
        self.assertEqual(summary["first"][0], "10:00:00:00")
        self.assertEqual(summary["last"][0], frame_lines[-1].split()[1])
        self.assertEqual(summary["frames"], [str(len(frame_lines))])
        self.assertEqual(summary["rate"], ["25", "fps", "non-drop"])
        self.assertEqual(summary["events"], ["0"])


class Discontinuities(ToolTest):
    def test_dropout_and_jump_are_reported_where_they_happen(self):
        a = self.generate("a.wav", "25", "01:00:00:00", "00:00:04:00")
        b = self.generate("b.wav", "25", "01:00:05:00", "00:00:03:00")
        c = self.generate("c.wav", "25", "02:00:00:00", "00:00:02:00")
        params, fa = read_wav(a)
        _, fb = read_wav(b)
        _, fc = read_wav(c)
        # 4 s of LTC, 1 s of nothing while the tape runs on, 3 s more, then a cut to 02:00:00:00.
        write_wav(self.path("spliced.wav"), params, fa + silence(params, 1.0) + fb + fc)
        dropout_at, jump_at = 4 * 48000, 8 * 48000

        report = self.read_json("spliced.wav")
        events = report["summary"]["events"]
        self.assertEqual([e["type"] for e in events], ["dropout", "jump"], events)

        dropout, jump = events
        # The last frame before silence may be lost: nothing after it shows where it ends.
        self.assertIn(dropout["timecode"], ("01:00:03:23", "01:00:03:24"))
        last_end = dropout_at - (1920 if dropout["timecode"] == "01:00:03:23" else 0)
        self.assertAlmostEqual(dropout["sample"], last_end, delta=2 * 512)
        # The decoder may need the first frame after silence to find the signal again; the tape
        # ran on through the silence, so the frame after it is where the elapsed time puts it
        # and is taken at once.
        self.assertIn(dropout["resume"]["timecode"], ("01:00:05:00", "01:00:05:01"))
        resume_end = dropout_at + 48000 + (1 + parse_tc(dropout["resume"]["timecode"])[3]) * 1920
        self.assertAlmostEqual(dropout["resume"]["sample"], resume_end, delta=2 * 512)
        self.assertAlmostEqual(dropout["seconds"], (resume_end - last_end) / 48000, delta=0.03)

        self.assertIn(jump["timecode"], ("02:00:00:02", "02:00:00:03"))
        held = parse_tc(jump["timecode"])[3]
        self.assertEqual(jump["expected"], "01:00:08:%02d" % held)
        self.assertAlmostEqual(jump["sample"], jump_at + (1 + held) * 1920, delta=2 * 512)

        # The plain summary names the same places.
        summary = self.ok("read", "spliced.wav").split("\n\n")[1]
        self.assertIn("dropout   %s  sample %d  no frame for %.3f s, resumes at %s  sample %d\n"
                      % (dropout["timecode"], dropout["sample"], dropout["seconds"], dropout["resume"]["timecode"],
                         dropout["resume"]["sample"]), summary)
        self.assertIn("jump      %s  sample %d  expected %s\n" % (jump["timecode"], jump["sample"], jump["expected"]), summary)
        self.assertIn("events    2\n", summary)

    def test_reverse_play_is_reported_where_the_direction_changes(self):
        a = self.generate("a.wav", "25", "00:10:00:00", "00:00:03:00")
        params, frames = read_wav(a)
        size = params.nchannels * params.sampwidth
        backwards = b"".join(frames[i:i + size] for i in range(len(frames) - size, -1, -size))
        # Three seconds forwards, the same played backwards, then forwards again.
        write_wav(self.path("rocking.wav"), params, frames + backwards + frames)
        turn_back, turn_forward = 3 * 48000, 6 * 48000

        events = self.read_json("rocking.wav")["summary"]["events"]
        reverses = [e for e in events if e["type"] == "reverse"]
        self.assertEqual([e["direction"] for e in reverses], ["backward", "forward"], events)
        self.assertAlmostEqual(reverses[0]["sample"], turn_back + 2 * 1920, delta=2 * 1920)
        self.assertIn(reverses[0]["timecode"], ("00:10:02:23", "00:10:02:22"))
        self.assertAlmostEqual(reverses[1]["sample"], turn_forward + 2 * 1920, delta=2 * 1920)
        self.assertIn(reverses[1]["timecode"], ("00:10:00:01", "00:10:00:02"))
        self.assertNotIn("jump", [e["type"] for e in events])

    def test_mono_and_chosen_channels_read_as_the_app_sums_them(self):
        a = self.generate("a.wav", "24", "05:00:00:00", "00:00:02:00")
        params, frames = read_wav(a)
        # Left channel alone as a mono file, and as the third channel of a four-channel file.
        width = params.sampwidth
        left = b"".join(frames[i:i + width] for i in range(0, len(frames), 2 * width))
        write_wav(self.path("mono.wav"), params._replace(nchannels=1), left)
        quiet = bytes(width)
        four = b"".join(quiet + quiet + left[i:i + width] + quiet for i in range(0, len(left), width))
        write_wav(self.path("four.wav"), params._replace(nchannels=4), four)

        for name, extra in (("mono.wav", []), ("four.wav", ["--channels", "3"]), ("four.wav", ["--channels", "4,3"])):
            with self.subTest(name=name, extra=extra):
                summary = self.read_json(name, *extra)["summary"]
                self.assertEqual(summary["first"]["timecode"], "05:00:00:00")
                self.assertEqual(summary["events"], [])
                self.assertEqual(summary["rate"]["fps"], 24)

        self.assertEqual(self.read_json("four.wav", "--channels", "1,2")["summary"]["framesDecoded"], 0)


class MidiTimeCode(ToolTest):
    def file_with_tail(self, rate, start):
        # A second of silence after the LTC lets the last cycle finish, as it would on tape.
        a = self.generate("ltc.wav", rate, start, "00:00:04:00")
        params, frames = read_wav(a)
        write_wav(self.path("take.wav"), params, frames + silence(params, 1.0))
        return "take.wav"

    def test_quarter_frames_run_on_every_frame_edge_from_the_lock(self):
        for rate, start, rate_code in (("25", "00:59:58:00", 1), ("30df", "00:00:58:00", 2), ("24", "23:59:58:00", 0)):
            with self.subTest(rate=rate):
                take = self.file_with_tail(rate, start)
                out = self.ok("mtc", take, "take.mid")
                self.assertIn("take.mid", out)
                fps, drop = RATES[rate]
                period = 48000 / (fps * 1000 / 1001 if drop else fps)

                file_format, division, tracks = parse_smf(self.read_bytes("take.mid"))
                self.assertEqual((file_format, division), (0, 24000))
                tempo = [e for e in tracks[0] if e[1] == "meta" and e[2] == 0x51]
                self.assertEqual(tempo[0][3], (500000).to_bytes(3, "big"))
                pieces = [(e[0], e[2]) for e in tracks[0] if e[1] == "qf"]
                full = [(e[0], e[2]) for e in tracks[0] if e[1] == "sysex"]

                # A full frame where the clock locks, two frames in, with the rate code from the
                # start; then the pieces on the same tick, one every quarter frame without a gap,
                # through the four seconds and on for the freewheel second after them.
                self.assertEqual(len(full), 1)
                self.assertLess(full[0][0], 3 * period + 512)
                self.assertEqual(full[0][1][5] >> 5, rate_code)
                self.assertEqual(pieces[0][0], full[0][0])
                self.assertGreater(pieces[-1][0], 48000 * 5 - 2 * period)
                self.assertLess(pieces[-1][0], 48000 * 5 + period)
                for (t0, d0), (t1, d1) in zip(pieces, pieces[1:]):
                    self.assertLessEqual(abs(t1 - t0 - period / 4), 2, f"tick {t1}")
                    self.assertEqual(d1 >> 4, (d0 >> 4) + 1 & 7, f"tick {t1}")

                # Whole cycles each carry one valid timecode, two frames after the one before,
                # and the first is the one the full frame announced.
                timecodes = []
                for c in range(0, len(pieces) - 7, 8):
                    n = [d & 0x0F for _, d in pieces[c:c + 8]]
                    tc = (n[6] | (n[7] & 1) << 4, n[4] | n[5] << 4, n[2] | n[3] << 4, n[0] | n[1] << 4)
                    self.assertEqual(n[7] >> 1, rate_code)
                    self.assertTrue(valid_tc(tc, fps, drop), fmt_tc(tc))
                    timecodes.append(tc)
                self.assertEqual(timecodes[0], (full[0][1][5] & 0x1F, *full[0][1][6:9]))
                for before, after in zip(timecodes, timecodes[1:]):
                    self.assertEqual(after, next_tc(next_tc(before, fps, drop), fps, drop))

                # Without a freewheel the stream stops as soon as the signal does.
                self.ok("mtc", take, "stop.mid", "--freewheel", "0")
                _, _, tracks = parse_smf(self.read_bytes("stop.mid"))
                self.assertLess(max(e[0] for e in tracks[0] if e[1] == "qf"), 48000 * 4 + period)

    def test_offset_is_added_to_every_message(self):
        take = self.file_with_tail("25", "23:59:59:00")
        plain = self.ok("mtc", take, "--hex", "--full-frame").splitlines()
        moved = self.ok("mtc", take, "--hex", "--full-frame", "--offset", "-23:59:59:00").splitlines()
        self.assertEqual(len(plain), len(moved))
        first = [int(b, 16) for b in moved[0].split()[1:]]
        self.assertEqual(first[5:9], [1 << 5, 0, 0, first[8]])
        self.assertLess(first[8], 4)
        self.assertIn("00:00:00:", self.ok("read", take, "--offset", "-23:59:59:00"))

    def test_full_frames_and_hex_listing_match_the_file(self):
        take = self.file_with_tail("25", "10:00:00:00")
        self.ok("mtc", take, "full.mid", "--full-frame")
        _, _, tracks = parse_smf(self.read_bytes("full.mid"))
        full = [e for e in tracks[0] if e[1] == "sysex"]
        # One on each frame edge from the lock to the end of the freewheel second.
        self.assertIn(len(full), range(120, 125))
        t = (full[0][2][5] & 0x1F, *full[0][2][6:9])
        for (tick, _, data), (next_tick, _, _) in zip(full, full[1:] + [(full[-1][0] + 1920, 0, 0)]):
            # The rate code is 25's from the first message on.
            self.assertEqual(data, bytes([0xF0, 0x7F, 0x7F, 0x01, 0x01, (1 << 5) | t[0], t[1], t[2], t[3], 0xF7]))
            self.assertLessEqual(abs(next_tick - tick - 1920), 2)
            t = next_tc(t, 25, False)

        hex_lines = self.ok("mtc", take, "--hex", "--full-frame").splitlines()
        self.assertEqual(len(hex_lines), len(full))
        for line, (tick, _, data) in zip(hex_lines, full):
            sample, *hex_bytes = line.split()
            self.assertEqual(int(sample), tick)
            self.assertEqual(bytes(int(b, 16) for b in hex_bytes), data)

        quarter = self.ok("mtc", take, "--hex").splitlines()
        self.assertEqual(quarter[0].split()[1], "F0")
        self.assertTrue(all(l.split()[1] == "F1" and len(l.split()) == 3 for l in quarter[1:]))


class Errors(ToolTest):
    def make_inputs(self):
        self.generate("good.wav", "25", "0", "00:00:01:00")
        with open(self.path("text.wav"), "w") as f:
            f.write("not audio at all\n")
        with wave.open(self.path("empty.wav"), "wb") as w:
            w.setnchannels(2)
            w.setsampwidth(2)
            w.setframerate(48000)
        with open(self.path("broken.wav"), "wb") as f:
            f.write(b"RIFF\xff\xff\xff\x7fWAVEfmt \x02\x00\x00\x00\x01")
        os.mkdir(self.path("folder"))
        with open(self.path("existing.mid"), "wb") as f:
            f.write(b"keep me")
        with open(self.path("existing.wav"), "wb") as f:
            f.write(b"keep me")

    # command, expected exit code, words the first line of standard error must hold, usage shown
    CASES = [
        (["read", "missing.wav"], 1, "missing.wav: no such file", False),
        (["read", "folder"], 1, "is a folder", False),
        (["read", "text.wav"], 1, "text.wav: not a WAV or AIFF audio file", False),
        (["read", "broken.wav"], 1, "broken.wav: not a WAV or AIFF audio file", False),
        (["read", "empty.wav"], 1, "empty.wav: holds no audio", False),
        (["mtc", "empty.wav", "new.mid"], 1, "empty.wav: holds no audio", False),
        (["mtc", "missing.wav", "existing.mid"], 1, "no such file", False),
        (["mtc", "good.wav", "nowhere/new.mid"], 1, "the folder does not exist", False),
        (["generate", "nowhere/new.wav", "--rate", "25", "--start", "0", "--duration", "1:00"], 1,
         "the folder does not exist", False),
        ([], 2, "no command given", True),
        (["stripe"], 2, "unknown command 'stripe'", True),
        (["read"], 2, "read needs one input file", True),
        (["read", "good.wav", "--loud"], 2, "unknown option --loud for read", True),
        (["read", "good.wav", "--block"], 2, "--block needs a value", True),
        (["read", "good.wav", "--block", "0"], 2, "--block takes a number of samples", True),
        (["read", "good.wav", "--channels", "1,2,3"], 2, "--channels takes one or two channel numbers", True),
        (["read", "good.wav", "--channels", "3"], 2, "has 2 channel(s); --channels asks for channel 3", True),
        (["mtc", "good.wav"], 2, "mtc needs an input file and an output file", True),
        (["mtc", "good.wav", "existing.mid", "--hex"], 2, "mtc --hex needs one input file", True),
        (["generate", "existing.wav", "--rate", "29.97", "--start", "0", "--duration", "1:00"], 2,
         "--rate takes 24, 25, 30 or 30df, not '29.97'", True),
        (["generate", "existing.wav", "--rate", "24", "--start", "0", "--duration", "00:00:00:24"], 2,
         "--duration takes a timecode at 24 fps", True),
        (["generate", "existing.wav", "--rate", "25", "--start", "0", "--duration", "0"], 2,
         "--duration must be longer than zero", True),
        (["generate", "existing.wav", "--rate", "25", "--start", "0"], 2, "generate needs --duration", True),
        (["generate", "existing.wav", "--rate", "25", "--start", "0", "--duration", "1:00", "--bits", "8"], 2,
         "--bits takes 16, 24 or 32f, not '8'", True),
        (["generate", "existing.wav", "--rate", "25", "--start", "0", "--duration", "1:00", "--sample-rate", "4000"], 2,
         "--sample-rate takes a rate from 8000 to 384000 Hz", True),
    ]

    def test_each_error_gives_one_line_a_non_zero_exit_and_writes_nothing(self):
        self.make_inputs()
        before = {f: self.read_bytes(f) for f in self.user_files() if f != "folder"}

        for args, code, message, usage in self.CASES:
            with self.subTest(args=args):
                got_code, out, err = self.run_tool(*args)
                self.assertEqual(got_code, code, err)
                self.assertEqual(out, "")
                lines = err.splitlines()
                self.assertTrue(lines[0].startswith("ticklane-cli: "), err)
                self.assertIn(message, lines[0])
                if usage:
                    self.assertTrue(lines[1].startswith("usage: ticklane-cli generate"), err)
                else:
                    self.assertEqual(len(lines), 1, err)

                after = {f: self.read_bytes(f) for f in self.user_files() if f != "folder"}
                self.assertEqual(after, before, "a file was written or changed")
                self.assertEqual(os.listdir(self.path("folder")), [])

    def test_unreadable_file(self):
        if os.geteuid() == 0:
            self.skipTest("permissions do not stop root")
        self.generate("locked.wav", "25", "0", "1:00")
        os.chmod(self.path("locked.wav"), 0)
        code, out, err = self.run_tool("read", "locked.wav")
        self.assertEqual((code, out), (1, ""))
        self.assertIn("locked.wav: cannot be opened for reading", err)

    def test_interrupted_run_leaves_no_file_behind(self):
        process = subprocess.Popen([BINARY, "generate", "long.wav", "--rate", "25", "--start", "0",
                                    "--duration", "10:00:00:00"], env=self.env, cwd=self.dir,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        time.sleep(1.5)
        os.kill(process.pid, signal.SIGINT)
        out, err = process.communicate(timeout=30)
        self.assertEqual(process.returncode, 130, err)
        self.assertEqual(out, b"")
        self.assertIn(b"ticklane-cli: interrupted", err)
        self.assertEqual(self.user_files(), [])


class HelpAndProgress(ToolTest):
    def test_help_explains_each_command_with_an_example(self):
        for args in (["--help"], ["read", "--help"]):
            text = self.ok(*args)
            for command in ("generate", "read", "mtc"):
                self.assertIn(f"Example: ticklane-cli {command} ", text)
            for word in ("dropout", "jump", "repeat", "reverse", "--hex", "--json", "ticks per quarter note"):
                self.assertIn(word, text)

    def run_on_terminal(self, *args):
        """Runs the tool with standard error on a pseudo-terminal and returns what it showed there."""
        master, slave = pty.openpty()
        process = subprocess.Popen([BINARY, *args], env=self.env, cwd=self.dir, stdout=subprocess.PIPE,
                                   stderr=slave)
        os.close(slave)
        shown = b""
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                break
            if not chunk:
                break
            shown += chunk
        process.communicate(timeout=120)
        os.close(master)
        self.assertEqual(process.returncode, 0)
        return shown.decode()

    def test_progress_shows_on_a_terminal_for_files_over_a_minute(self):
        self.generate("long.wav", "25", "0", "00:01:01:00", "--sample-rate", "8000")
        self.generate("short.wav", "25", "0", "00:00:59:00", "--sample-rate", "8000")

        shown = self.run_on_terminal("read", "long.wav")
        self.assertIn("reading long.wav: 100%", shown)
        self.assertIn("\r", shown)
        self.assertNotIn("%", self.run_on_terminal("read", "short.wav"))

        # Not on a pipe.
        code, _, err = self.run_tool("read", "long.wav")
        self.assertEqual((code, err), (0, ""))


if __name__ == "__main__":
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
