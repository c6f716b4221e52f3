"""ticklane-layout run as a process: what a layout's author sees of it.

    layout_tool_test.py TICKLANE_LAYOUT GALLERY_FOLDER

Every run points DISPLAY at a socket of our own that plays an X server: the tool must draw
without ever connecting to it. Python standard library only.
"""

import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

TOOL = None
GALLERY = None

GALLERY_PAGES = ["01-panel_buttons.png", "02-panel_sliders.png", "03-panel_more.png"]


# ==============================================================================
def read_png(path):
    """(width, height, set of distinct pixels) of an 8-bit, non-interlaced RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError(f"{path} is not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type not in (2, 6) or interlace:
        raise AssertionError(f"{path}: unexpected PNG format {header}")
    channels = 3 if colour_type == 2 else 4
    stride = width * channels
    raw = zlib.decompress(idat)
    previous = bytearray(stride)
    pixels = set()
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            up_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                row[i] = (row[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else up_left)) & 0xFF
        pixels.update(bytes(row[x:x + channels]) for x in range(0, stride, channels))
        previous = row
    return width, height, pixels


class FakeXServer:
    """A listening TCP socket at 127.0.0.1:6000+n, which is where DISPLAY=127.0.0.1:n leads."""

    def __enter__(self):
        for number in range(600, 700):
            self.socket = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            try:
                self.socket.bind(("127.0.0.1", 6000 + number))
                break
            except OSError:
                self.socket.close()
        else:
            raise AssertionError("no free port for the fake X server")
        self.socket.listen(8)
        self.socket.setblocking(False)
        self.display = f"127.0.0.1:{number}"
        return self

    def was_contacted(self):
        try:
            connection, _ = self.socket.accept()
            connection.close()
            return True
        except BlockingIOError:
            return False

    def __exit__(self, *exc):
        self.socket.close()


def run_tool(*args, display="127.0.0.1:0"):
    env = dict(os.environ, DISPLAY=display)
    result = subprocess.run([TOOL, *args], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, timeout=120)
    # Debug builds of the framework announce their version on standard error at start.
    errors = [line for line in result.stderr.splitlines() if not line.startswith("JUCE v")]
    return result.returncode, result.stdout.splitlines(), errors


# ==============================================================================
class LayoutToolTest(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.mkdtemp(prefix="ticklane-layout-test-")
        self.out = os.path.join(self.temp, "out")
        self.x = FakeXServer().__enter__()

    def tearDown(self):
        self.x.__exit__(None, None, None)
        shutil.rmtree(self.temp)

    def write(self, name, text):
        path = os.path.join(self.temp, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def run_headless(self, *args):
        code, out, err = run_tool(*args, display=self.x.display)
        self.assertFalse(self.x.was_contacted(), "the tool connected to the X server named in DISPLAY")
        return code, out, err

    def test_help_explains_with_an_example(self):
        code, out, err = self.run_headless("--help")
        self.assertEqual(code, 0)
        self.assertEqual(err, [])
        self.assertTrue(out[0].startswith("Usage: ticklane-layout LAYOUT.xml OUTDIR"))
        self.assertIn("Example:", out)

    def test_gallery_gives_one_picture_a_page_and_skips_nothing(self):
        code, out, err = self.run_headless(os.path.join(GALLERY, "GalleryLayout.xml"), self.out)
        self.assertEqual((code, err), (0, []))
        self.assertEqual(out, ["wrote " + os.path.join(self.out, name) for name in GALLERY_PAGES])
        self.assertEqual(sorted(os.listdir(self.out)), GALLERY_PAGES)
        for name in GALLERY_PAGES:
            width, height, pixels = read_png(os.path.join(self.out, name))
            self.assertEqual((width, height), (1024, 512), name)
            # A blank page has one colour; controls, text and pictures bring hundreds.
            self.assertGreater(len(pixels), 100, name)

    def test_without_any_display_at_all(self):
        layout = self.write("one.xml", '<Product Width="320" Height="200"><MainWindow>'
                                       '<Panel ID="p" Name="Page" Color="0xFF204060"/></MainWindow></Product>')
        code, out, err = run_tool(layout, self.out, "--scale", "2", display="")
        self.assertEqual((code, err), (0, []))
        width, height, pixels = read_png(os.path.join(self.out, "01-p.png"))
        self.assertEqual((width, height), (640, 400))
        self.assertIn(b"\x20\x40\x60\xff", pixels)

    def test_missing_image_and_unknown_type_are_listed_and_nothing_else(self):
        layout = self.write("broken.xml", """<Product Width="400" Height="300"><MainWindow>
            <Panel ID="main" Name="Main" Color="0xFF303030">
              <Parameter ID="logo" Type="SingleImgButton" Width="100" Height="40">
                <SingleImgButton ButtonImage="not-drawn-yet.png"/></Parameter>
              <Parameter ID="knob" Type="Knobb" Width="40" Height="40"><Knobb/></Parameter>
              <Parameter ID="title" Type="Label" Width="200" Height="30"><Label Color="0xFFFFFFFF"/>Still here</Parameter>
            </Panel></MainWindow></Product>""")
        code, out, err = self.run_headless(layout, self.out)
        self.assertEqual((code, err), (0, []))
        self.assertEqual(out, ['01-main: skipped "logo": missing image "not-drawn-yet.png"',
                               '01-main: skipped "knob": unknown Type "Knobb"',
                               "wrote " + os.path.join(self.out, "01-main.png")])

    def test_a_picture_beside_the_layout_is_used_without_rebuilding(self):
        shutil.copy(os.path.join(GALLERY, "logo.png"), os.path.join(self.temp, "new-logo.png"))
        layout = self.write("new.xml", """<Product Width="200" Height="100"><MainWindow>
            <Panel ID="main" Name="Main" Color="0xFF000000">
              <Parameter ID="logo" Type="SingleImgButton" PosY="40" Width="140" Height="44">
                <SingleImgButton ButtonImage="new-logo.png"/></Parameter>
            </Panel></MainWindow></Product>""")
        code, out, err = self.run_headless(layout, self.out)
        self.assertEqual((code, err), (0, []))
        self.assertEqual(out, ["wrote " + os.path.join(self.out, "01-main.png")])
        _, _, pixels = read_png(os.path.join(self.out, "01-main.png"))
        self.assertGreater(len(pixels), 20)

    def test_layouts_that_cannot_be_shown_fail_and_write_nothing(self):
        cases = {
            "missing": (os.path.join(self.temp, "nowhere.xml"), "cannot read"),
            "folder": (self.temp, "cannot read"),
            "not XML": (self.write("text.xml", "just some text"), "is not a layout"),
            "not a layout": (self.write("page.xml", "<html><body/></html>"), "is not a layout"),
            "no pages": (self.write("empty.xml", "<Product Width='10' Height='10'><MainWindow/></Product>"), "has no pages"),
        }
        os.makedirs(self.out)
        self.write(os.path.join("out", "keep.txt"), "kept")
        fresh = os.path.join(self.temp, "fresh")
        for what, (layout, message) in cases.items():
            for folder in (self.out, fresh):
                with self.subTest(what, folder=folder):
                    code, out, err = self.run_headless(layout, folder)
                    self.assertEqual(code, 1)
                    self.assertEqual(out, [])
                    self.assertEqual(len(err), 1, err)
                    self.assertTrue(err[0].startswith("ticklane-layout: "), err[0])
                    self.assertIn(message, err[0])
                    self.assertEqual(os.listdir(self.out), ["keep.txt"])
                    self.assertFalse(os.path.exists(fresh))

    def test_wrong_arguments_exit_with_two(self):
        for args in ([], ["only-one.xml"], ["a.xml", "out", "--size", "big"], ["a.xml", "out", "--frobnicate"]):
            with self.subTest(args=args):
                code, out, err = self.run_headless(*args)
                self.assertEqual(code, 2)
                self.assertEqual(out, [])
                self.assertEqual(len(err), 1, err)
                self.assertIn("--help", err[0])


if __name__ == "__main__":
    TOOL, GALLERY = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
