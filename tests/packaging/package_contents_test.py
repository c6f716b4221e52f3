#!/usr/bin/env python3
"""Makes the Debian packages from a finished build, as scripts/package does from its release
build, into a temporary folder, and checks what they hold without installing them
(package_test.py's PackageContentsTest: the layout, the dependencies, the debug symbols and
lintian).

    package_contents_test.py BUILD_DIR
"""

import glob
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))

if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="ticklane-package-") as out:
        subprocess.run(["cpack", "--config", os.path.join(build, "CPackConfig.cmake"), "-G", "DEB", "-B", out],
                       stdout=subprocess.DEVNULL, check=True)
        ddeb, = glob.glob(os.path.join(out, "ticklane-dbgsym_*.ddeb"))
        subprocess.run([os.path.join(SOURCE, "packaging", "debian", "finish-dbgsym"), ddeb], check=True)
        deb, = glob.glob(os.path.join(out, "ticklane_*.deb"))
        sys.exit(subprocess.run([sys.executable, os.path.join(HERE, "package_test.py"), deb,
                                 "PackageContentsTest"]).returncode)
