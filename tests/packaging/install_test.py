#!/usr/bin/env python3
"""Installs a build into a temporary DESTDIR with prefix /usr and checks the layout a Linux
desktop and a Debian package rely on: programs and their manual pages, the desktop entry, the
systemd user unit, the AppStream metadata, the icons and the copyright notes.

    install_test.py --build-dir DIR --version X.Y.Z --app-id ID --icon-sizes "16;32;..."
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import systemd_unit  # noqa: E402

ARGS = None
PREFIX = "/usr"


def png_size(path):
    """(width, height) from a PNG's header chunk."""
    with open(path, "rb") as f:
        header = f.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n" or header[12:16] != b"IHDR":
        raise AssertionError(f"{path} is not a PNG file")
    return struct.unpack(">II", header[16:24])


def desktop_entry(path):
    """{key: value} of the [Desktop Entry] group."""
    values, group = {}, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
                key, _, value = line.partition("=")
                values[key.strip()] = value.strip()
    return values


class InstallLayoutTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.destdir = tempfile.mkdtemp(prefix="ticklane-install-")
        env = dict(os.environ, DESTDIR=cls.destdir)
        result = subprocess.run(["cmake", "--install", ARGS.build_dir, "--prefix", PREFIX],
                                env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if result.returncode != 0:
            shutil.rmtree(cls.destdir, ignore_errors=True)
            raise AssertionError(f"cmake --install failed:\n{result.stdout}")
        cls.root = cls.destdir + PREFIX
        cls.share = os.path.join(cls.root, "share")
        cls.programs = sorted(os.listdir(os.path.join(cls.root, "bin")))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.destdir, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def desktop_file(self):
        return self.path("share", "applications", ARGS.app_id + ".desktop")

    def metainfo_file(self):
        return self.path("share", "metainfo", ARGS.app_id + ".metainfo.xml")

    # --------------------------------------------------------------------------
    def test_installs_only_under_bin_share_and_the_plug_in_folders(self):
        self.assertEqual(sorted(os.listdir(self.destdir)), [PREFIX.strip("/")])
        self.assertEqual(sorted(os.listdir(self.root)), ["bin", "lib", "share"])
        # Under lib only the plug-in bundles, where LV2 and VST3 hosts look for them, and the
        # user unit, where systemd looks for it.
        self.assertEqual(sorted(os.listdir(self.path("lib"))), ["lv2", "systemd", "vst3"])
        self.assertEqual(os.listdir(self.path("lib", "lv2")), ["Ticklane.lv2"])
        self.assertEqual(os.listdir(self.path("lib", "vst3")), ["Ticklane.vst3"])
        self.assertEqual(os.listdir(self.path("lib", "systemd")), ["user"])
        self.assertEqual(os.listdir(self.path("lib", "systemd", "user")), ["ticklane.service"])

    def test_user_unit_runs_the_installed_program_headless_and_verifies(self):
        systemd_unit.check_user_unit(self, self.destdir)

    def test_the_program_is_ticklane_and_every_program_is_executable_with_a_manual_page(self):
        self.assertIn("ticklane", self.programs)
        for name in self.programs:
            with self.subTest(program=name):
                self.assertTrue(os.access(self.path("bin", name), os.X_OK))
                self.assertTrue(os.path.isfile(self.path("share", "man", "man1", name + ".1.gz")),
                                f"bin/{name} has no manual page")

    def test_every_manual_page_renders_without_warnings(self):
        pages = []
        for folder, _, files in os.walk(self.path("share", "man")):
            pages += [os.path.join(folder, f) for f in files]
        self.assertTrue(pages)
        env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
        env.pop("MANPAGER", None)
        env.pop("PAGER", None)
        for page in sorted(pages):
            with self.subTest(page=os.path.basename(page)):
                result = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", page], env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "")
                self.assertIn("NAME", result.stdout)
                self.assertIn("SYNOPSIS", result.stdout)

    def test_desktop_entry_validates_and_starts_the_installed_program(self):
        result = subprocess.run(["desktop-file-validate", self.desktop_file()],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.assertEqual(result.returncode, 0, result.stdout)
        # It also exits 0 on warnings; hints about category style are all it may print.
        complaints = [line for line in result.stdout.splitlines() if "hint:" not in line]
        self.assertEqual(complaints, [])

        entry = desktop_entry(self.desktop_file())
        self.assertEqual(entry["Type"], "Application")
        self.assertEqual(entry["Exec"].split()[0], "ticklane")
        self.assertEqual(entry["Icon"], ARGS.app_id)
        self.assertEqual(entry.get("Terminal"), "false")
        self.assertEqual([c for c in entry["Categories"].split(";") if c], ["AudioVideo", "Audio", "Midi"])
        described = " ".join([entry["Name"], entry.get("GenericName", ""), entry["Comment"], entry["Keywords"]])
        for word in ("LTC", "timecode", "generat", "read", "MIDI Time Code"):
            self.assertIn(word.lower(), described.lower(), word)

    def test_metainfo_validates_and_names_what_was_installed(self):
        result = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", self.metainfo_file()],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.assertEqual(result.returncode, 0, result.stdout)

        component = ET.parse(self.metainfo_file()).getroot()
        self.assertEqual(component.get("type"), "desktop-application")
        self.assertEqual(component.findtext("id"), ARGS.app_id)
        self.assertEqual(component.findtext("launchable"), os.path.basename(self.desktop_file()))
        self.assertTrue(component.findtext("project_license"))
        self.assertTrue(component.findtext("metadata_license"))
        for binary in component.iterfind("provides/binary"):
            self.assertIn(binary.text, self.programs)
        captions = [c.text for c in component.iterfind("screenshots/screenshot/caption")]
        self.assertTrue(captions and all(c and c.strip() for c in captions), captions)
        self.assertNotIn("@TICKLANE", ET.tostring(component, encoding="unicode"), "an unconfigured placeholder")
        newest = component.find("releases/release")
        self.assertEqual(newest.get("version"), ARGS.version, "the newest release is not this version")

    def test_icons_are_the_promised_sizes_scaled_from_the_large_icon(self):
        hicolor = self.path("share", "icons", "hicolor")
        expected = sorted(f"{n}x{n}" for n in ARGS.icon_sizes)
        self.assertEqual(sorted(os.listdir(hicolor)), expected)
        for n in ARGS.icon_sizes:
            with self.subTest(size=n):
                folder = os.path.join(hicolor, f"{n}x{n}", "apps")
                self.assertEqual(os.listdir(folder), [ARGS.app_id + ".png"])
                self.assertEqual(png_size(os.path.join(folder, ARGS.app_id + ".png")), (n, n))

    def test_copyright_notes_come_with_the_program(self):
        docs = self.path("share", "doc", "ticklane")
        self.assertTrue(os.path.isfile(os.path.join(docs, "copyright")))
        with open(os.path.join(docs, "copyright"), encoding="utf-8") as f:
            text = f.read()
        self.assertIn("GPL-3.0-or-later", text)
        self.assertNotIn("@TICKLANE", text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--app-id", required=True)
    parser.add_argument("--icon-sizes", required=True, help="sizes separated by ';' or spaces")
    global ARGS
    ARGS, rest = parser.parse_known_args()
    ARGS.icon_sizes = [int(s) for s in ARGS.icon_sizes.replace(";", " ").split()]
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
