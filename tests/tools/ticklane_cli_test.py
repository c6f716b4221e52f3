"""Runs ticklane-cli as a user would and checks what a user sees: output, exit codes, files.

    python3 ticklane_cli_test.py path/to/ticklane-cli path/to/ltc_reference_decode [unittest arguments...]

Python standard library, and Debian's midicsv where it is installed, as an independent reader of
the MIDI files. Every test works in a temporary folder, with HOME inside it.
"""

import json
import os
import pty
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import wave

BINARY = None
REFERENCE_DECODER = None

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
# A small Standard MIDI File reader, written from the file format: a track holds channel
# messages (with running status), meta events (FF), System Exclusive events (F0) and escape
# events (F7) and nothing else, so a bare system common message such as F1 is an error here, as
# it throws any other reader off.

def read_vlq(data, i):
    value = 0
    while True:
        byte = data[i]
        i += 1
        value = (value << 7) | (byte & 0x7F)
        if byte < 0x80:
            return value, i


CHANNEL_DATA_BYTES = {0x8: 2, 0x9: 2, 0xA: 2, 0xB: 2, 0xC: 1, 0xD: 1, 0xE: 2}


def parse_smf(data):
    """Returns (format, division, tracks); a track is a list of (tick, kind, payload) with kind
    "meta" (payload (type, bytes)), "sysex" (F0 and what follows), "escape" (the bytes after F7's
    length) or "channel" (the message)."""
    assert data[:4] == b"MThd", "no MIDI file header"
    length = struct.unpack(">I", data[4:8])[0]
    file_format, num_tracks, division = struct.unpack(">HHH", data[8:14])
    pos = 8 + length
    tracks = []
    while pos < len(data):
        chunk, size = data[pos:pos + 4], struct.unpack(">I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        assert len(body) == size, "track cut short"
        pos += 8 + size
        if chunk != b"MTrk":
            continue
        events, i, tick, running = [], 0, 0, None
        ended = False
        while i < len(body):
            assert not ended, "events after the end of the track"
            delta, i = read_vlq(body, i)
            tick += delta
            status = body[i]
            if status == 0xFF:
                size, j = read_vlq(body, i + 2)
                events.append((tick, "meta", (body[i + 1], bytes(body[j:j + size]))))
                ended = body[i + 1] == 0x2F
                i = j + size
                running = None
            elif status == 0xF0:
                size, j = read_vlq(body, i + 1)
                events.append((tick, "sysex", bytes([0xF0]) + body[j:j + size]))
                i = j + size
                running = None
            elif status == 0xF7:
                size, j = read_vlq(body, i + 1)
                events.append((tick, "escape", bytes(body[j:j + size])))
                i = j + size
                running = None
            elif status >= 0xF0:
                raise AssertionError("bare system message %02X at tick %d" % (status, tick))
            else:
                if status & 0x80:
                    running, i = status, i + 1
                assert running is not None, "data byte without a status at tick %d" % tick
                n = CHANNEL_DATA_BYTES[running >> 4]
                events.append((tick, "channel", bytes([running]) + body[i:i + n]))
                i += n
        assert ended, "no end-of-track event"
        tracks.append(events)
    assert len(tracks) == num_tracks
    return file_format, division, tracks


def midicsv_events(path):
    """What Debian's midicsv makes of the file: (tick, type, fields) per event of track 1."""
    result = subprocess.run(["midicsv", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True)
    events = []
    for line in result.stdout.decode("latin-1").splitlines():
        fields = [f.strip() for f in line.split(",")]
        if fields[0] == "1" and fields[2] not in ("Start_track", "End_track"):
            events.append((int(fields[1]), fields[2], fields[3:]))
    return events


def bext_time_reference(path):
    """The TimeReference of a WAV file's bext chunk, or None."""
    chunks = wav_chunks(path)
    for cid, body in chunks:
        if cid == b"bext":
            return struct.unpack("<Q", body[338:346])[0]
    return None


def wav_chunks(path):
    with open(path, "rb") as f:
        data = f.read()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE"
    assert struct.unpack("<I", data[4:8])[0] == len(data) - 8, "RIFF size does not match the file"
    chunks, pos = [], 12
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        chunks.append((cid, data[pos + 8:pos + 8 + size]))
        pos += 8 + size + (size & 1)
    return chunks


def write_wav_chunks(path, chunks):
    body = b"".join(cid + struct.pack("<I", len(data)) + data + (b"\0" if len(data) & 1 else b"")
                    for cid, data in chunks)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + len(body)) + b"WAVE" + body)


def reference_decode(path, fps):
    """Frames as libltc alone decodes them: (start, timecode, user bits, date, zone, direction)."""
    result = subprocess.run([REFERENCE_DECODER, path, str(fps)], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            check=True)
    frames = []
    for line in result.stdout.decode().splitlines():
        start, tc, bits, date, zone, direction, *_ = line.split()
        frames.append((int(start), tc, bits, date, zone, direction))
    return frames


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
        self.assertEqual(lines[0].split(), ["sample", "timecode", "rate", "level", "userbits", "date"])
        frame_lines = lines[1:lines.index("")]
        self.assertIn(len(frame_lines), (49, 50))
        sample, timecode, rate, level, userbits = frame_lines[0].split()
        self.assertEqual(userbits, "00000000")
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


class Regen(ToolTest):
    def test_regen_fills_the_dropout_keeps_the_cut_and_lists_both(self):
        a = self.generate("a.wav", "25", "01:00:00:00", "00:00:04:00")
        b = self.generate("b.wav", "25", "02:00:00:00", "00:00:02:00")
        params, fa = read_wav(a)
        _, fb = read_wav(b)
        # 10 frames of LTC lost 2 s in, then a cut to 02:00:00:00 at 4 s.
        frame = 1920 * params.nchannels * params.sampwidth
        damaged = fa[:50 * frame] + bytes(10 * frame) + fa[60 * frame:] + fb
        write_wav(self.path("worn.wav"), params, damaged)

        report = json.loads(self.ok("regen", "worn.wav", "clean.wav", "--json"))
        self.assertEqual([r["kind"] for r in report["repairs"]], ["dropout", "jump"], report)
        dropout, jump = report["repairs"]
        self.assertEqual((dropout["first"], dropout["last"], dropout["frames"]), ("01:00:02:00", "01:00:02:09", 10))
        self.assertEqual(dropout["time"], "00:00:02.000")
        self.assertEqual(jump["to"][:9], "02:00:00:")
        self.assertEqual(jump["expected"][:9], "01:00:04:")

        out_params, clean = read_wav(self.path("clean.wav"))
        self.assertEqual((out_params.nchannels, out_params.framerate, len(clean)),
                         (params.nchannels, params.framerate, len(damaged)))
        events = self.read_json("clean.wav")["summary"]["events"]
        self.assertEqual([e["type"] for e in events], ["jump"], events)

        lines = self.ok("regen", "worn.wav", "clean.wav").splitlines()
        self.assertEqual(lines[0], "00:00:02.000  dropout 01:00:02:00\u201301:00:02:09 filled (10 frames)")
        self.assertRegex(lines[1], "^00:00:04\\.[0-9]{3}  jump 01:00:04:[0-9]{2} \u2192 02:00:00:[0-9]{2} kept \\(confirmed\\)$")
        self.assertTrue(lines[2].startswith("clean.wav: 25 fps LTC, 150 frames written"), lines[2])


class MidiTimeCode(ToolTest):
    def file_with_tail(self, rate, start, lead_in=0):
        # A second of silence after the LTC lets the last cycle finish, as it would on tape;
        # cutting samples off the front starts the recording part-way into a frame.
        a = self.generate("ltc.wav", rate, start, "00:00:04:00")
        params, frames = read_wav(a)
        size = params.nchannels * params.sampwidth
        write_wav(self.path("take.wav"), params, frames[lead_in * size:] + silence(params, 1.0))
        return "take.wav"

    def check_with_midicsv(self, name, events):
        """Debian's midicsv must read the same messages at the same ticks as the parser above."""
        if shutil.which("midicsv") is None:
            self.fail("midicsv is not installed (scripts/setup installs it)")
        theirs = midicsv_events(self.path(name))
        ours = []
        for tick, kind, payload in events:
            if kind == "meta" and payload[0] == 0x51:
                ours.append((tick, "Tempo", [str(int.from_bytes(payload[1], "big"))]))
            elif kind == "meta" and payload[0] == 0x54:
                ours.append((tick, "SMPTE_offset", [str(b) for b in payload[1]]))
            elif kind == "meta" and payload[0] == 0x2F:
                continue
            elif kind == "sysex":
                ours.append((tick, "System_exclusive", [str(len(payload) - 1)] + [str(b) for b in payload[1:]]))
            elif kind == "escape":
                ours.append((tick, "System_exclusive_packet", [str(len(payload))] + [str(b) for b in payload]))
            else:
                self.fail(f"unexpected event {kind} at {tick}")
        self.assertEqual(theirs, ours)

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
                self.assertEqual(tracks[0][0], (0, "meta", (0x51, (500000).to_bytes(3, "big"))))
                # The SMPTE offset names the timecode at the recording's first sample: the start.
                h, m, sec, f = parse_tc(start)
                self.assertEqual(tracks[0][1], (0, "meta", (0x54, bytes([rate_code << 5 | h, m, sec, f, 0]))))

                escapes = [e for e in tracks[0] if e[1] == "escape"]
                self.assertTrue(all(len(p) == 2 and p[0] == 0xF1 for _, _, p in escapes), escapes[:3])
                self.assertEqual([e for e in tracks[0] if e[1] not in ("escape", "sysex", "meta")], [])
                pieces = [(t, p[1]) for t, _, p in escapes]
                full = [(t, p) for t, kind, p in tracks[0] if kind == "sysex"]

                # A full frame where the clock locks, two frames in, with the rate code from the
                # start; then the pieces from the first frame edge that may start a cycle (any at
                # 25, an even frame at the other rates), one every quarter frame without a gap,
                # through the four seconds and on for the freewheel second after them.
                self.assertEqual(len(full), 1)
                self.assertLess(full[0][0], 3 * period + 512)
                self.assertEqual(full[0][1][5] >> 5, rate_code)
                wait = pieces[0][0] - full[0][0]
                self.assertTrue(wait == 0 or (rate != "25" and abs(wait - period) <= 2), f"first piece {wait} ticks on")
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
                announced = (full[0][1][5] & 0x1F, *full[0][1][6:9])
                self.assertEqual(timecodes[0], announced if pieces[0][0] == full[0][0] else next_tc(announced, fps, drop))
                if rate != "25":
                    self.assertEqual([tc for tc in timecodes if tc[3] % 2], [])
                for before, after in zip(timecodes, timecodes[1:]):
                    self.assertEqual(after, next_tc(next_tc(before, fps, drop), fps, drop))

                # The hex listing holds the same messages at the same sample times.
                hex_lines = self.ok("mtc", take, "--hex").splitlines()
                self.assertEqual(hex_lines[0].split()[1], "F0")
                self.assertEqual([(int(l.split()[0]), int(l.split()[2], 16)) for l in hex_lines[1:]], pieces)

                self.check_with_midicsv("take.mid", tracks[0])

                # Without a freewheel the stream stops as soon as the signal does.
                self.ok("mtc", take, "stop.mid", "--freewheel", "0")
                _, _, tracks = parse_smf(self.read_bytes("stop.mid"))
                self.assertLess(max(e[0] for e in tracks[0] if e[1] == "escape"), 48000 * 4 + period)

    def test_offset_is_added_to_every_message(self):
        take = self.file_with_tail("25", "23:59:59:00")
        plain = self.ok("mtc", take, "--hex", "--full-frame").splitlines()
        moved = self.ok("mtc", take, "--hex", "--full-frame", "--offset", "-23:59:59:00").splitlines()
        self.assertEqual(len(plain), len(moved))
        first = [int(b, 16) for b in moved[0].split()[1:]]
        self.assertEqual(first[5:9], [1 << 5, 0, 0, first[8]])
        self.assertLess(first[8], 4)
        self.assertIn("00:00:00:", self.ok("read", take, "--offset", "-23:59:59:00"))

    def test_smpte_offset_names_the_first_sample_part_way_into_a_frame(self):
        # 1000 samples cut off: the recording starts 1000/1920 of the way into 10:00:00:00.
        take = self.file_with_tail("25", "10:00:00:00", lead_in=1000)
        self.ok("mtc", take, "take.mid")
        _, _, tracks = parse_smf(self.read_bytes("take.mid"))
        offset = [p for _, kind, p in tracks[0] if kind == "meta" and p[0] == 0x54]
        self.assertEqual(len(offset), 1)
        hr, mn, se, fr, ff = offset[0][1]
        self.assertEqual((hr, mn, se, fr), (1 << 5 | 10, 0, 0, 0))
        self.assertAlmostEqual(ff, 100 * 1000 / 1920, delta=1.5)

    def test_full_frames_and_hex_listing_match_the_file(self):
        take = self.file_with_tail("25", "10:00:00:00")
        self.ok("mtc", take, "full.mid", "--full-frame")
        _, _, tracks = parse_smf(self.read_bytes("full.mid"))
        full = [e for e in tracks[0] if e[1] == "sysex"]
        self.assertEqual([e for e in tracks[0] if e[1] not in ("sysex", "meta")], [])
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

        self.check_with_midicsv("full.mid", tracks[0])

    def test_user_bits_go_into_the_file_only_when_asked_for(self):
        self.generate("bits.wav", "25", "01:00:00:00", "00:00:03:00", "--userbits", "a1b2C3d4")
        nibbles = [0x4, 0xD, 0x3, 0xC, 0x2, 0xB, 0x1, 0xA]
        for asked in (True, False):
            with self.subTest(asked=asked):
                self.ok("mtc", "bits.wav", "bits.mid", *(["--userbits"] if asked else []))
                _, _, tracks = parse_smf(self.read_bytes("bits.mid"))
                sysex = [data for _, kind, data in tracks[0] if kind == "sysex"]
                user = [data for data in sysex if data[:5] == bytes([0xF0, 0x7F, 0x7F, 0x01, 0x02])]
                # The user bits stay the same through the file: one message, with the lock.
                self.assertEqual(user, [bytes([0xF0, 0x7F, 0x7F, 0x01, 0x02, *nibbles, 0, 0xF7])] if asked else [])
                self.assertEqual(len(sysex) - len(user), 1)
                self.check_with_midicsv("bits.mid", tracks[0])


class UserBitsAndDates(ToolTest):
    def frames_of(self, name, *extra):
        return self.read_json(name, *extra)["frames"]

    def test_user_bits_come_back_from_the_tool_and_from_libltc(self):
        for rate in ("24", "25", "30", "30df"):
            with self.subTest(rate=rate):
                self.generate("bits.wav", rate, "01:00:00:00", "00:00:02:00", "--userbits", "a1b2C3d4")
                frames = self.frames_of("bits.wav")
                self.assertGreater(len(frames), 40)
                self.assertEqual({f["userBits"] for f in frames}, {"A1B2C3D4"})
                self.assertEqual({f["date"] for f in frames}, {None})
                theirs = reference_decode(self.path("bits.wav"), RATES[rate][0])
                self.assertGreater(len(theirs), 40)
                self.assertEqual({f[2] for f in theirs}, {"A1B2C3D4"})
                self.assertEqual({f[3] for f in theirs}, {"-"}, "user bits flagged as a date")

        lines = self.ok("read", "bits.wav").splitlines()
        self.assertEqual(lines[1].split()[4], "A1B2C3D4")

    def test_date_moves_on_at_midnight_at_every_rate(self):
        for rate in ("24", "25", "30", "30df"):
            with self.subTest(rate=rate):
                self.generate("day.wav", rate, "23:59:59:00", "00:00:03:00", "--date", "2026-12-31",
                              "--timezone", "+0100")
                frames = self.frames_of("day.wav")
                dates = {}
                for f in frames:
                    self.assertEqual(f["timezone"], "+0100", f)
                    dates.setdefault(f["date"], []).append(f["timecode"])
                self.assertEqual(sorted(dates), ["2026-12-31", "2027-01-01"])
                self.assertTrue(all(t.startswith("23:59:59") for t in dates["2026-12-31"]))
                self.assertTrue(all(t.startswith("00:00:0") for t in dates["2027-01-01"]))

                # libltc's own decoder and date functions agree, and so do the flags.
                theirs = reference_decode(self.path("day.wav"), RATES[rate][0])
                for start, tc, bits, date, zone, direction in theirs:
                    self.assertEqual(zone, "+0100")
                    self.assertEqual(date, "26-12-31" if tc.startswith("23") else "27-01-01", tc)

        text = self.ok("read", "day.wav").splitlines()
        first = text[1].split()
        self.assertEqual(first[5:], ["2026-12-31", "+0100"])

    def test_level_sets_the_peak_and_reads_back(self):
        self.generate("app.wav", "25", "0", "00:00:01:00")
        self.generate("quiet.wav", "25", "0", "00:00:01:00", "--level", "-30")
        self.generate("loud.wav", "25", "0", "00:00:01:00", "--level", "0", "--bits", "32f")
        for name, peak in (("app.wav", 10 ** (-9.046 / 20)), ("quiet.wav", 10 ** (-30 / 20))):
            params, frames = read_wav(self.path(name))
            samples = struct.unpack("<%dh" % (len(frames) // 2), frames)
            self.assertAlmostEqual(max(samples) / 32768, peak, delta=0.002, msg=name)
            self.assertAlmostEqual(-min(samples) / 32768, peak, delta=0.002, msg=name)
        for name in ("app.wav", "quiet.wav", "loud.wav"):
            frames = self.frames_of(name)
            self.assertIn(len(frames), (24, 25), name)
            self.assertEqual(frames[0]["timecode"], "00:00:00:00")
        levels = [self.frames_of(n)[5]["level"] for n in ("quiet.wav", "app.wav")]
        self.assertLess(levels[0], levels[1] - 15)

    def test_reverse_counts_down_from_the_start(self):
        for rate in ("25", "30df"):
            with self.subTest(rate=rate):
                self.generate("back.wav", rate, "01:00:00:10", "00:00:02:00", "--reverse", "--userbits", "12345678")
                fps, drop = RATES[rate]
                report = self.read_json("back.wav")
                frames = [parse_tc(f["timecode"]) for f in report["frames"]]
                self.assertGreater(len(frames), 2 * fps - 4)
                for later, earlier in zip(frames, frames[1:]):
                    self.assertEqual(next_tc(earlier, fps, drop), later)
                # The first frame the reader takes is the start, played backwards.
                self.assertIn(fmt_tc(frames[0]), ("01:00:00:10", "01:00:00:09"))
                self.assertEqual({f["userBits"] for f in report["frames"]}, {"12345678"})
                theirs = reference_decode(self.path("back.wav"), fps)
                self.assertEqual({f[5] for f in theirs}, {"rev"})
                self.assertEqual(theirs[0][1], "01:00:00:10")


class BroadcastWave(ToolTest):
    def test_generate_writes_the_start_as_time_reference_and_read_agrees(self):
        for rate, start, expected in (("25", "01:00:00:00", 3600 * 48000),
                                      ("24", "10:00:00:12", 36000 * 48000 + 12 * 2000),
                                      ("30df", "00:10:00:00", 17982 * 48000 * 1001 // 30000)):
            with self.subTest(rate=rate):
                self.generate("stamped.wav", rate, start, "00:00:03:00")
                self.assertEqual(bext_time_reference(self.path("stamped.wav")), expected)
                summary = self.read_json("stamped.wav")["summary"]
                self.assertEqual(summary["bext"]["samples"], expected)
                self.assertEqual(summary["bext"]["timecode"], start + ".00")
                self.assertAlmostEqual(summary["start"]["samples"], expected, delta=2)
                self.assertLessEqual(abs(summary["bwfOffset"]), 2)

        text = self.ok("read", "stamped.wav").split("\n\n")[1]
        self.assertIn("bext      %d samples  00:10:00:00.00\n" % (17982 * 48000 * 1001 // 30000), text)
        self.assertIn("offset    ", text)

    def make_unstamped(self, cut, extra_chunks=()):
        """A generated 01:00:00:00 stripe with `cut` samples taken off the front, no bext chunk
        and the chunks given, in front of the audio and behind it."""
        self.generate("ltc.wav", "25", "01:00:00:00", "00:00:03:00")
        chunks = dict(wav_chunks(self.path("ltc.wav")))
        data = chunks[b"data"][cut * 4:]
        write_wav_chunks(self.path("take.wav"), [(b"fmt ", chunks[b"fmt "]), *extra_chunks, (b"data", data),
                                                 (b"LIST", b"INFOISFT\x05\x00\x00\x00odd!\x00\x00")])
        return 3600 * 48000 + cut

    def test_stamp_writes_the_time_reference_and_leaves_every_other_byte(self):
        expected = self.make_unstamped(12345, [(b"junk", b"\x01\x02\x03")])
        before = wav_chunks(self.path("take.wav"))
        source = self.read_bytes("take.wav")
        self.assertIsNone(bext_time_reference(self.path("take.wav")))
        self.assertIsNone(self.read_json("take.wav")["summary"]["bwfOffset"])

        out = self.ok("stamp", "take.wav", "out.wav")
        self.assertIn("out.wav: TimeReference", out)
        after = wav_chunks(self.path("out.wav"))
        self.assertEqual(self.read_bytes("take.wav"), source)
        self.assertEqual([c for c in after if c[0] != b"bext"], before)
        self.assertEqual([c[0] for c in after], [b"fmt ", b"junk", b"bext", b"data", b"LIST"])
        stamped = bext_time_reference(self.path("out.wav"))
        self.assertAlmostEqual(stamped, expected, delta=2)
        self.assertLessEqual(abs(self.read_json("out.wav")["summary"]["bwfOffset"]), 0)

        # A bext chunk already there keeps everything but its eight bytes; --in-place replaces
        # the file itself.
        with open(self.path("out.wav"), "r+b") as f:
            pos = self.read_bytes("out.wav").index(b"bext") + 8
            f.seek(pos)
            f.write(b"A description the stamp must keep")
            f.seek(pos + 338)
            f.write(struct.pack("<Q", 99))
        edited = self.read_bytes("out.wav")
        self.ok("stamp", "--in-place", "out.wav")
        final = self.read_bytes("out.wav")
        self.assertEqual(len(final), len(edited))
        changed = [i for i in range(len(final)) if final[i] != edited[i]]
        self.assertTrue(all(pos + 338 <= i < pos + 346 for i in changed), changed[:10])
        self.assertEqual(bext_time_reference(self.path("out.wav")), stamped)
        self.assertEqual(self.user_files(), ["ltc.wav", "out.wav", "take.wav"])

    def test_stamp_refuses_a_file_without_ltc_or_whose_ltc_jumps_early(self):
        self.generate("a.wav", "25", "01:00:00:10", "00:00:00:10")
        self.generate("b.wav", "25", "05:00:00:05", "00:00:02:00")
        params, fa = read_wav(self.path("a.wav"))
        _, fb = read_wav(self.path("b.wav"))
        write_wav(self.path("jumps.wav"), params, fa + fb)
        write_wav(self.path("quiet.wav"), params, silence(params, 1.0))
        before = {f: self.read_bytes(f) for f in self.user_files()}

        for name, reason in (("jumps.wav", "its LTC jumps before its first whole second"),
                             ("quiet.wav", "holds no LTC")):
            with self.subTest(name=name):
                code, out, err = self.run_tool("stamp", "--in-place", name)
                self.assertEqual((code, out), (1, ""))
                self.assertEqual(err, f"ticklane-cli: {name}: not stamped: {reason}")
                code, out, err = self.run_tool("stamp", name, "new.wav")
                self.assertEqual(code, 1)
        self.assertEqual({f: self.read_bytes(f) for f in self.user_files()}, before)


class Batches(ToolTest):
    def make_files(self):
        names = []
        for i, (rate, start) in enumerate((("25", "01:00:00:00"), ("24", "02:00:00:00"), ("30df", "03:00:00:00"))):
            self.generate(f"f{i}.wav", rate, start, "00:00:02:00")
            names.append(f"f{i}.wav")
        with open(self.path("bad.wav"), "w") as f:
            f.write("not audio\n")
        return names

    def test_reports_come_in_the_order_given_and_a_bad_file_does_not_stop_the_rest(self):
        names = self.make_files()
        order = [names[2], "bad.wav", names[0], names[1]]
        code, out, err = self.run_tool("read", *order, "--jobs", "3")
        self.assertEqual(code, 1, err)
        self.assertEqual(err, "ticklane-cli: %s: not a WAV or AIFF audio file" % self.path("bad.wav"))
        firsts = [l.split()[1] for l in out.splitlines() if l.startswith("first ")]
        self.assertEqual(firsts, ["03:00:00:00", "01:00:00:00", "02:00:00:00"])
        # Each file's report is the one it gets on its own.
        self.assertEqual(out, "".join(self.ok("read", n) for n in (names[2], names[0], names[1])))

        code, out, err = self.run_tool("read", "--summary", *order)
        self.assertEqual(code, 1)
        lines = out.splitlines()
        self.assertEqual(lines[0].split(), ["first", "last", "rate", "events", "bwf-offset", "file"])
        rows = [l.split() for l in lines[1:]]
        self.assertEqual([r[-1] for r in rows], [names[2], names[0], names[1]])
        self.assertEqual([r[0] for r in rows], ["03:00:00:00", "01:00:00:00", "02:00:00:00"])
        self.assertEqual([r[2] for r in rows], ["30df", "25", "24"])
        self.assertEqual([r[4] for r in rows], ["0", "0", "0"])

        code, out, err = self.run_tool("read", "--summary", "--json", "--jobs", "2", *order)
        self.assertEqual(code, 1)
        objects = [json.loads(l) for l in out.splitlines()]
        self.assertEqual([o["file"] for o in objects], [names[2], names[0], names[1]])
        self.assertEqual([o["rate"] for o in objects], [{"fps": 30, "dropFrame": True}, {"fps": 25, "dropFrame": False},
                                                        {"fps": 24, "dropFrame": False}])
        self.assertTrue(all(o["events"] == 0 and abs(o["bwfOffset"]) <= 2 for o in objects), objects)

    def test_stamp_in_place_takes_several_files(self):
        names = self.make_files()
        for n in names:
            chunks = [c for c in wav_chunks(self.path(n)) if c[0] != b"bext"]
            write_wav_chunks(self.path(n), chunks)
        code, out, err = self.run_tool("stamp", "--in-place", *names, "bad.wav", "--jobs", "2")
        self.assertEqual(code, 1)
        self.assertEqual([l.split(":")[0] for l in out.splitlines()], names)
        self.assertIn("bad.wav: not a WAV or AIFF audio file", err)
        # 30df labels run slow: three hours of them are 3 * 107892 frames of 1001/30000 s.
        for n, expected in zip(names, (3600 * 48000, 7200 * 48000, 3 * 107892 * 48000 * 1001 / 30000)):
            self.assertAlmostEqual(bext_time_reference(self.path(n)), expected, delta=3, msg=n)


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
        # Headers that declare what no audio has: no channels, or a rate outside the range.
        fmt = dict(wav_chunks(self.path("good.wav")))[b"fmt "]
        audio = bytes(4 * 4800)
        for name, channels, rate in (("nochannels.wav", 0, 48000), ("rate0.wav", 2, 0), ("rate4k.wav", 2, 4000),
                                     ("rate400k.wav", 2, 400000)):
            header = struct.pack("<HHIIHH", 1, channels, rate, rate * channels * 2, channels * 2, 16) + fmt[16:]
            write_wav_chunks(self.path(name), [(b"fmt ", header), (b"data", audio)])
        params, _ = read_wav(self.path("good.wav"))
        write_wav(self.path("silent.wav"), params, silence(params, 1))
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
        (["read"], 2, "read needs an input file", True),
        (["read", "nochannels.wav"], 1, "nochannels.wav: holds no audio", False),
        (["read", "rate0.wav"], 1, "rate0.wav: sample rate 0 Hz is outside 8000 to 384000 Hz", False),
        (["read", "rate4k.wav"], 1, "rate4k.wav: sample rate 4000 Hz is outside 8000 to 384000 Hz", False),
        (["read", "rate400k.wav"], 1, "rate400k.wav: sample rate 400000 Hz is outside 8000 to 384000 Hz", False),
        (["read", "good.wav", "--jobs", "0"], 2, "--jobs takes a number of files to read at once", True),
        (["stamp", "good.wav"], 2, "stamp needs an input and an output file, or --in-place", True),
        (["stamp", "missing.wav", "new.wav"], 1, "missing.wav: no such file", False),
        (["stamp", "good.wav", "nowhere/new.wav"], 1, "the folder does not exist", False),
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
        (["generate", "existing.wav", "--rate", "25", "--start", "00:00:10:27", "--duration", "1:00"], 2,
         "--start 00:00:10:27 is no frame at 25 fps (frames run from 00 to 24)", True),
        (["generate", "existing.wav", "--rate", "24", "--start", "10.24", "--duration", "1:00"], 2,
         "--start 00:00:10:24 is no frame at 24 fps", True),
        (["generate", "existing.wav", "--rate", "30df", "--start", "00:01:00:01", "--duration", "1:00"], 2,
         "--start 00:01:00:01 is no frame at 30df fps (drop-frame numbering leaves out", True),
        (["generate", "existing.wav", "--rate", "25", "--start", "0", "--duration", "1:00", "--userbits", "123456789"], 2,
         "--userbits takes up to eight hexadecimal digits", True),
        (["generate", "existing.wav", "--rate", "25", "--start", "0", "--duration", "1:00", "--userbits", "1", "--date",
          "2026-01-01"], 2, "--userbits and --date both fill the user bits", True),
        (["generate", "existing.wav", "--rate", "25", "--start", "0", "--duration", "1:00", "--date", "2026-02-29"], 2,
         "--date takes a date from 1970-01-01 to 2069-12-31 as YYYY-MM-DD, not '2026-02-29'", True),
        (["generate", "existing.wav", "--rate", "25", "--start", "0", "--duration", "1:00", "--date", "2026-02-28",
          "--timezone", "0100"], 2, "--timezone takes +HHMM or -HHMM", True),
        (["generate", "existing.wav", "--rate", "25", "--start", "0", "--duration", "1:00", "--date", "2026-02-28",
          "--timezone", "+0517"], 2, "--timezone +0517 is not among the time zones SMPTE 309M can carry", True),
        (["generate", "existing.wav", "--rate", "25", "--start", "0", "--duration", "1:00", "--timezone", "+0100"], 2,
         "--timezone goes with --date", True),
        (["generate", "existing.wav", "--rate", "25", "--start", "0", "--duration", "1:00", "--level", "3"], 2,
         "--level takes a peak level from -60 to 0 dBFS", True),
        (["regen", "good.wav"], 2, "regen needs an input and an output file", True),
        (["regen", "good.wav", "good.wav"], 2, "OUT must not be IN", True),
        (["regen", "good.wav", "new.wav", "--level", "3"], 2, "--level takes a peak level from -60 to 0 dBFS", True),
        (["regen", "missing.wav", "new.wav"], 1, "missing.wav: no such file", False),
        (["regen", "silent.wav", "new.wav"], 1, "silent.wav: no LTC found", False),
        (["regen", "good.wav", "nowhere/new.wav"], 1, "the folder does not exist", False),
        (["regen", "good.wav", "folder"], 1, "folder: is a folder", False),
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
            for command in ("generate", "read", "mtc", "stamp", "regen"):
                self.assertIn(f"Example: ticklane-cli {command} ", text)
            for word in ("dropout", "jump", "repeat", "reverse", "--hex", "--json", "ticks per quarter note",
                         "--userbits", "--date", "--timezone", "--level", "--reverse", "--summary", "--jobs",
                         "--in-place", "TimeReference", "F7 02 F1", "SMPTE offset"):
                self.assertIn(word, text)

    def run_on_terminal(self, *args):
        """Runs the tool with standard error on a pseudo-terminal and returns what it showed there."""
        master, slave = pty.openpty()
        # Standard output is not read while the terminal is: a pipe would fill up and stall the tool.
        process = subprocess.Popen([BINARY, *args], env=self.env, cwd=self.dir, stdout=subprocess.DEVNULL,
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


# ------------------------------------------------------------------------------------------
# Art-Net TimeCode, written from the packet's definition. Everything goes to and from 127.0.0.1.

ART_NET_RATES = {0: (24, False), 1: (25, False), 2: (30, True), 3: (30, False)}


def artnet_packet(tc, kind, stream=0, version=14, opcode=0x9700):
    h, m, s, f = tc
    return b"Art-Net\0" + struct.pack("<H", opcode) + struct.pack(">H", version) + bytes([0, stream, f, s, m, h, kind])


def parse_artnet(data):
    """(stream, timecode, type) of an ArtTimeCode packet."""
    assert data[:8] == b"Art-Net\0" and data[8:10] == b"\x00\x97" and data[10:12] == b"\x00\x0e", data
    assert len(data) == 19, len(data)
    return data[13], (data[17], data[16], data[15], data[14]), data[18]


def loopback_socket():
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", 0))
    return sock


class ArtNet(ToolTest):
    def start_dump(self, *args):
        """Starts artnet-dump on 127.0.0.1 and a port the system picks; returns it and the port."""
        process = subprocess.Popen([BINARY, "artnet-dump", "--bind", "127.0.0.1", "--port", "0", *args], env=self.env,
                                   cwd=self.dir, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        while True:
            line = process.stderr.readline().decode()
            if not line.startswith("JUCE v"):
                break
        match = re.match(r"listening on 127\.0\.0\.1:(\d+) for Art-Net TimeCode$", line.strip())
        self.assertIsNotNone(match, line)
        return process, int(match.group(1))

    def finish(self, process):
        out, err = process.communicate(timeout=60)
        err = "\n".join(l for l in err.decode().splitlines() if not l.startswith("JUCE v"))
        return process.returncode, out.decode(), err

    def test_dump_prints_each_good_packet_a_line_until_its_count(self):
        process, port = self.start_dump("--count", "3")
        with loopback_socket() as first, loopback_socket() as second:
            first.sendto(b"hello", ("127.0.0.1", port))
            first.sendto(artnet_packet((1, 2, 3, 4), 1), ("127.0.0.1", port))
            first.sendto(artnet_packet((0, 1, 0, 1), 2), ("127.0.0.1", port))  # no such drop-frame label
            second.sendto(artnet_packet((0, 1, 0, 2), 2, stream=7), ("127.0.0.1", port))
            first.sendto(artnet_packet((1, 2, 3, 4), 1, version=13), ("127.0.0.1", port))
            first.sendto(artnet_packet((23, 59, 59, 29), 3), ("127.0.0.1", port))
            sources = ["127.0.0.1:%d" % s.getsockname()[1] for s in (first, second, first)]
            code, out, err = self.finish(process)

        self.assertEqual(code, 0, err)
        lines = out.splitlines()
        self.assertEqual(lines[0].split(), ["seconds", "source", "stream", "timecode", "rate"])
        rows = [l.split() for l in lines[1:]]
        self.assertEqual([r[1:] for r in rows], [
            [sources[0], "0", "01:02:03:04", "25"],
            [sources[1], "7", "00:01:00:02", "29.97df"],
            [sources[2], "0", "23:59:59:29", "30"],
        ])
        times = [float(r[0]) for r in rows]
        self.assertEqual(times, sorted(times))
        self.assertGreaterEqual(times[0], 0.0)
        self.assertEqual(err.splitlines()[-1],
                         "6 packets read, 3 shown; 1 not Art-Net, 1 protocol below 14, 1 no such drop-frame label")

    def test_dump_prints_json_lines(self):
        process, port = self.start_dump("--count", "2", "--json")
        with loopback_socket() as sock:
            sock.sendto(artnet_packet((10, 0, 0, 23), 0, stream=3), ("127.0.0.1", port))
            sock.sendto(artnet_packet((10, 0, 1, 0), 2), ("127.0.0.1", port))
            source = "127.0.0.1:%d" % sock.getsockname()[1]
            code, out, err = self.finish(process)

        self.assertEqual(code, 0, err)
        records = [json.loads(l) for l in out.splitlines()]
        for record in records:
            self.assertGreaterEqual(record.pop("seconds"), 0.0)
        self.assertEqual(records, [
            {"source": source, "stream": 3, "timecode": "10:00:00:23", "type": 0, "fps": 24, "dropFrame": False},
            {"source": source, "stream": 0, "timecode": "10:00:01:00", "type": 2, "fps": 29.97, "dropFrame": True},
        ])

    def test_dump_ends_after_its_time_or_when_interrupted(self):
        process, _ = self.start_dump("--seconds", "0.3")
        code, out, err = self.finish(process)
        self.assertEqual((code, out.splitlines()[1:]), (0, []), err)
        self.assertEqual(err, "0 packets read, 0 shown; nothing dropped")

        process, _ = self.start_dump()
        os.kill(process.pid, signal.SIGINT)
        code, out, err = self.finish(process)
        self.assertEqual(code, 130, err)
        self.assertEqual(err.splitlines()[-1], "ticklane-cli: interrupted")

    def test_read_sends_the_file_at_its_own_pace(self):
        for rate, start, kind in (("25", "01:00:00:00", 1), ("30df", "00:00:59:00", 2)):
            with self.subTest(rate=rate):
                name = f"artnet-{rate}.wav"
                self.generate(name, rate, start, "00:00:02:00")
                frames = [f for f in self.read_json(name)["frames"] if f["fps"] is not None]
                sample_rate = 48000

                with loopback_socket() as listener:
                    listener.settimeout(0.2)
                    began = time.monotonic()
                    process = subprocess.Popen([BINARY, "read", name, "--artnet", "127.0.0.1:%d" % listener.getsockname()[1]],
                                               env=self.env, cwd=self.dir, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                    packets = []
                    while process.poll() is None:
                        try:
                            packets.append(listener.recv(64))
                        except socket.timeout:
                            pass
                    ended = time.monotonic()
                    code, out, err = self.finish(process)
                    listener.setblocking(False)
                    try:
                        while True:
                            packets.append(listener.recv(64))
                    except BlockingIOError:
                        pass

                self.assertEqual(code, 0, err)
                self.assertEqual(err, "")
                summary = {l.split()[0]: l for l in out.splitlines() if l}
                match = re.match(r"artnet +(\d+) sent to 127\.0\.0\.1:\d+, (\d+) dropped late, (\d+) before the rate was known$",
                                 summary["artnet"])
                self.assertIsNotNone(match, summary["artnet"])
                sent, late, unknown = (int(x) for x in match.groups())
                self.assertEqual(sent, len(packets))
                self.assertEqual(sent + late, len(frames))

                # What came is the file's frames in order, at the file's rate, on stream 0; a frame
                # the machine made late is dropped, never sent late.
                decoded = [parse_artnet(p) for p in packets]
                self.assertEqual({(stream, k) for stream, _, k in decoded}, {(0, kind)})
                expected = [parse_tc(f["timecode"]) for f in frames]
                position = 0
                for _, tc, _ in decoded:
                    self.assertIn(tc, expected[position:], "out of order or never read")
                    position = expected.index(tc, position) + 1

                # Nothing leaves before its place in the file: the run lasts at least until the
                # last frame's first sample.
                fps, drop = RATES[rate]
                real_fps = 30000 / 1001 if drop else fps
                last_start = frames[-1]["sample"] - 2 * 512 - sample_rate / real_fps
                self.assertGreaterEqual(ended - began, last_start / sample_rate)

    ERRORS = [
        (["artnet-dump", "--bind", "localhost"], "--bind takes a local IPv4 address"),
        (["artnet-dump", "--port", "65536"], "--port takes a UDP port from 0 to 65535"),
        (["artnet-dump", "--count", "0"], "--count takes a number of packets from 1 on"),
        (["artnet-dump", "--seconds", "-1"], "--seconds takes a time in seconds above 0"),
        (["artnet-dump", "--seconds", "soon"], "--seconds takes a time in seconds above 0"),
        (["artnet-dump", "now"], "artnet-dump takes no file"),
        (["artnet-dump", "--loud"], "unknown option --loud for artnet-dump"),
        (["read", "good.wav", "--artnet", "127.0.0.1:0"], "--artnet: the port in '127.0.0.1:0' must be a number from 1 to 65535"),
        (["read", "good.wav", "--artnet", "::1"], "--artnet: '::1' looks like an IPv6 address"),
        (["read", "good.wav", "--artnet", "127.1.1.300"], "--artnet: '127.1.1.300' is neither an IPv4 address nor a host name"),
        (["read", "good.wav", "good.wav", "--artnet", "127.0.0.1"], "read --artnet takes one file"),
        (["read", "good.wav", "--artnet"], "--artnet needs a value"),
    ]

    def test_each_error_gives_one_line_and_the_usage(self):
        self.generate("good.wav", "25", "0", "00:00:01:00")
        for args, message in self.ERRORS:
            with self.subTest(args=args):
                code, out, err = self.run_tool(*args)
                self.assertEqual((code, out), (2, ""), err)
                lines = err.splitlines()
                self.assertTrue(lines[0].startswith("ticklane-cli: "), err)
                self.assertIn(message, lines[0])
                self.assertTrue(lines[1].startswith("usage: ticklane-cli generate"), err)

    def test_help_explains_both_commands_with_examples(self):
        text = self.ok("--help")
        self.assertIn("Example: ticklane-cli artnet-dump", text)
        self.assertIn("Example: ticklane-cli read take3.wav --artnet", text)
        for word in ("ArtTimeCode", "--bind", "--port", "--count", "--seconds", "6454", "29.97df", "stream"):
            self.assertIn(word, text)


if __name__ == "__main__":
    BINARY = os.path.abspath(sys.argv.pop(1))
    REFERENCE_DECODER = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
