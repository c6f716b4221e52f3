#!/usr/bin/env python3
"""Makes the Debian packages from a finished build, as scripts/package does from its release
build, into a temporary folder, and checks what they hold without installing them
(package_test.py's PackageContentsTest: the layout, the dependencies, the debug symbols and
lintian).

    package_contents_test.py BUILD_DIR PROGRAM...

PROGRAM names the build's programs that the package holds. Where none of them has debug
symbols (a build compiled without -g, such as a plain Release one), ticklane-dbgsym has nothing
to carry: lintian rightly warns about its empty debug files, and the package is then checked
without it. scripts/package builds with -g and checks the debug package always.
"""

import glob
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))


def has_debug_symbols(program):
    sections = subprocess.run(["readelf", "-S", "-W", program], stdout=subprocess.PIPE, text=True,
                              check=True).stdout
    return ".debug_info" in sections


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    with_symbols = any(has_debug_symbols(program) for program in sys.argv[2:])
    with tempfile.TemporaryDirectory(prefix="ticklane-package-") as out:
        subprocess.run(["cpack", "--config", os.path.join(build, "CPackConfig.cmake"), "-G", "DEB", "-B", out],
                       stdout=subprocess.DEVNULL, check=True)
        deb, = glob.glob(os.path.join(out, "ticklane_*.deb"))
        checks = [deb, "PackageContentsTest"]
        if with_symbols:
            ddeb, = glob.glob(os.path.join(out, "ticklane-dbgsym_*.ddeb"))
            subprocess.run([os.path.join(SOURCE, "packaging", "debian", "finish-dbgsym"), ddeb], check=True)
        else:
            print("The build has no debug symbols: ticklane-dbgsym is not checked.", file=sys.stderr)
            checks.insert(1, "--without-debug-symbols")
        sys.exit(subprocess.run([sys.executable, os.path.join(HERE, "package_test.py"), *checks]).returncode)
