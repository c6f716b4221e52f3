#!/usr/bin/env python3
"""Checks a built Debian package of Ticklane, then installs it on this machine, starts the
installed program under Xvfb on a JACK dummy server, closes it, and removes the package again,
together with any package the installation pulled in. Run by `scripts/package --check`; needs
root or sudo, and refuses to run when a ticklane package is already installed.

    package_test.py PATH/TO/ticklane_VERSION_ARCH.deb [--without-debug-symbols] [unittest arguments,
                    e.g. PackageContentsTest]

--without-debug-symbols leaves out the debug-symbols package made beside it, for a package built
from programs compiled without -g, whose debug package holds nothing.
"""

import os
import re
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import systemd_unit  # noqa: E402

DEB = None
WITH_DEBUG_SYMBOLS = True
APP_ID = "org.example.ticklane.Ticklane"
SUDO = [] if os.geteuid() == 0 else ["sudo"]


def run(args, **kwargs):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, check=True,
                          **kwargs).stdout


def installed_packages():
    out = run(["dpkg-query", "-W", "-f", "${db:Status-Abbrev} ${binary:Package}\n"])
    return {line.split()[1].split(":")[0] for line in out.splitlines() if line.startswith("ii")}


def packages_holding(soname):
    """The installed packages that hold a library of the package's own architecture."""
    multiarch = run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"]).strip()
    result = subprocess.run(["dpkg-query", "-S", f"*/{multiarch}/{soname}"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    holders = set()
    for line in result.stdout.splitlines():
        for package in line.rsplit(": ", 1)[0].split(","):
            holders.add(package.strip().split(":")[0])
    return holders


def depends_alternatives(depends):
    """The Depends field as a list of sets of package names (one set per comma-separated item)."""
    items = []
    for item in depends.split(","):
        items.append({re.sub(r"\s*\(.*\)", "", alt).strip().split(":")[0] for alt in item.split("|")})
    return items


def dbgsym_package():
    """The debug-symbols package that is made beside the package."""
    folder, name = os.path.split(DEB)
    return os.path.join(folder, name.replace("ticklane_", "ticklane-dbgsym_", 1)[:-len(".deb")] + ".ddeb")


class PackageContentsTest(unittest.TestCase):
    """What the package holds and needs, without installing it."""

    def field(self, name):
        return run(["dpkg-deb", "-f", DEB, name]).strip()

    def test_files_are_the_installed_layout_under_usr(self):
        listing = run(["dpkg-deb", "-c", DEB]).splitlines()
        files = sorted(line.split()[-1].lstrip(".") for line in listing if not line.startswith("d"))
        # Besides the program, the plug-in bundles where LV2 and VST3 hosts look for them, and
        # the user unit where systemd does.
        plugin_bundles = ("/usr/lib/lv2/Ticklane.lv2/", "/usr/lib/vst3/Ticklane.vst3/")
        for f in files:
            self.assertTrue(f.startswith(("/usr/bin/", "/usr/share/") + plugin_bundles)
                            or f == "/usr/lib/systemd/user/ticklane.service", f)
        for expected in ["/usr/bin/ticklane", "/usr/share/man/man1/ticklane.1.gz",
                         "/usr/lib/systemd/user/ticklane.service",
                         "/usr/lib/lv2/Ticklane.lv2/libTicklane.so", "/usr/lib/lv2/Ticklane.lv2/manifest.ttl",
                         f"/usr/lib/vst3/Ticklane.vst3/Contents/{os.uname().machine}-linux/Ticklane.so",
                         f"/usr/share/applications/{APP_ID}.desktop",
                         f"/usr/share/metainfo/{APP_ID}.metainfo.xml",
                         f"/usr/share/icons/hicolor/48x48/apps/{APP_ID}.png",
                         "/usr/share/doc/ticklane/copyright"]:
            self.assertIn(expected, files)
        for f in files:
            if f.startswith("/usr/bin/"):
                self.assertIn(f"/usr/share/man/man1/{os.path.basename(f)}.1.gz", files)

    def test_user_unit_runs_the_program_headless_and_verifies(self):
        with tempfile.TemporaryDirectory() as tmp:
            run(["dpkg-deb", "-x", DEB, tmp])
            systemd_unit.check_user_unit(self, tmp)

    def test_lintian_finds_nothing_to_report(self):
        for package in (DEB, dbgsym_package()) if WITH_DEBUG_SYMBOLS else (DEB,):
            with self.subTest(package=os.path.basename(package)):
                result = subprocess.run(["lintian", "--fail-on", "error,warning", package], stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True)
                tags = [line for line in result.stdout.splitlines() if re.match(r"^[EW]: ", line)]
                self.assertEqual(tags, [])
                self.assertEqual(result.returncode, 0, result.stdout)

    def test_debug_symbols_package_holds_each_program_by_build_id(self):
        if not WITH_DEBUG_SYMBOLS:
            self.skipTest("the programs were built without debug symbols")
        ddeb = dbgsym_package()
        with tempfile.TemporaryDirectory() as tmp:
            run(["dpkg-deb", "-x", DEB, os.path.join(tmp, "deb")])
            run(["dpkg-deb", "-x", ddeb, os.path.join(tmp, "ddeb")])
            for name in ("ticklane", "ticklane-cli", "ticklane-layout"):
                with self.subTest(program=name):
                    binary = os.path.join(tmp, "deb", "usr", "bin", name)
                    notes = run(["readelf", "-n", binary])
                    build_id = re.search(r"Build ID: ([0-9a-f]+)", notes).group(1)
                    debug = os.path.join(tmp, "ddeb", "usr", "lib", "debug", ".build-id", build_id[:2],
                                         build_id[2:] + ".debug")
                    self.assertTrue(os.path.isfile(debug), debug)
                    self.assertNotIn(".debug_info", run(["readelf", "-S", "-W", binary]))
                    self.assertIn(".debug_info", run(["readelf", "-S", "-W", debug]))

    def test_depends_on_every_library_the_program_links_or_loads(self):
        self.assertEqual(self.field("Package"), "ticklane")
        depends = depends_alternatives(self.field("Depends"))
        named = set().union(*depends)

        with tempfile.TemporaryDirectory() as tmp:
            run(["dpkg-deb", "-x", DEB, tmp])
            binary = os.path.join(tmp, "usr", "bin", "ticklane")
            needed = re.findall(r"^\s*NEEDED\s+(\S+)", run(["objdump", "-p", binary]), re.M)
            # The framework opens these by name at run time.
            loaded = [s for s in run(["strings", "-a", binary]).split()
                      if re.fullmatch(r"lib[A-Za-z0-9_+-]+\.so\.\d+", s)]

        self.assertIn("libasound.so.2", needed)
        self.assertIn("libjack.so.0", loaded)
        self.assertIn("libX11.so.6", loaded)
        for soname in sorted(set(needed + loaded)):
            with self.subTest(library=soname):
                holders = packages_holding(soname)
                self.assertTrue(holders, f"no installed package holds {soname}")
                self.assertTrue(holders & named, f"{soname} comes from {holders}, none of them a dependency")
        for extra in ("fonts-dejavu-core", "libltc11"):
            self.assertIn(extra, named)


class InstalledPackageTest(unittest.TestCase):
    """Installs the package, uses it and removes it; the machine is left as it was."""

    def test_installs_starts_under_xvfb_and_removes_cleanly(self):
        self.assertNotIn("ticklane", installed_packages(), "a ticklane package is already installed")
        before = installed_packages()
        files = [line.split()[-1].lstrip(".") for line in run(["dpkg-deb", "-c", DEB]).splitlines()
                 if not line.startswith("d")]
        try:
            started = time.monotonic()
            run(SUDO + ["apt-get", "install", "-y", "-q", "--no-install-recommends", os.path.abspath(DEB)],
                env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
            print(f"\n  apt-get install: {time.monotonic() - started:.1f} s", file=sys.stderr)
            self.assertIn("ticklane", installed_packages())
            for f in files:
                self.assertTrue(os.path.exists(f), f)

            self.check_version_without_display()
            self.check_starts_and_closes_under_xvfb()
        finally:
            pulled_in = sorted(installed_packages() - before)
            started = time.monotonic()
            run(SUDO + ["apt-get", "purge", "-y", "-q", *pulled_in],
                env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
            print(f"  apt-get purge {' '.join(pulled_in)}: {time.monotonic() - started:.1f} s", file=sys.stderr)

        self.assertEqual(installed_packages(), before)
        for f in files:
            self.assertFalse(os.path.exists(f), f"{f} is still there")

    def check_version_without_display(self):
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        version = run(["dpkg-deb", "-f", DEB, "Version"]).strip()
        self.assertEqual(run(["/usr/bin/ticklane", "--version"], env=env), f"Ticklane {version}\n")

    def check_starts_and_closes_under_xvfb(self):
        with harness.Xvfb() as x, harness.JackServer() as jack:
            with harness.App("/usr/bin/ticklane", env={**x.env(), **jack.env()}) as app:
                harness.write_properties(harness.settings_path(app.home), {"audioSetup": ET.Element(
                    "DEVICESETUP", deviceType="JACK", audioInputDeviceName="system",
                    audioOutputDeviceName="system")})
                app.start()
                window = app.wait_for_window(x, "Ticklane")
                # The desktop entry's StartupWMClass must match, or docks show a second icon.
                wm_class = harness.run(["xprop", "-display", x.display, "-id", window, "WM_CLASS"])
                self.assertIn('"Ticklane"', wm_class)
                harness.wait_until(lambda: len(jack.client_ports("Ticklane")) == 4,
                                   what="the installed program's JACK ports")
                harness.click_close_button(x, window)
                self.assertEqual(app.wait_for_exit(), 0, app.log())


if __name__ == "__main__":
    DEB = sys.argv[1]
    arguments = sys.argv[2:]
    if "--without-debug-symbols" in arguments:
        arguments.remove("--without-debug-symbols")
        WITH_DEBUG_SYMBOLS = False
    unittest.main(argv=[sys.argv[0], "-v", *arguments])
