"""Checks of the systemd user unit that runs `ticklane --headless`, shared by the install test
(on a DESTDIR) and the package test (on the unpacked package).

    check_user_unit(test_case, root)   root: the folder that stands for / (holds usr/)
"""

import os
import shutil
import subprocess
import tempfile

UNIT = os.path.join("usr", "lib", "systemd", "user", "ticklane.service")
PROGRAM = "/usr/bin/ticklane"


def parse_unit(path):
    """{section: {key: [values]}} of a unit file, as systemd reads it: comments start with # or
    ;, a key may be given more than once, a line ending in a backslash goes on on the next."""
    sections, current, pending = {}, None, ""
    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = pending + raw.rstrip("\n")
            pending = ""
            if line.endswith("\\"):
                pending = line[:-1] + " "
                continue
            line = line.strip()
            if not line or line[0] in "#;":
                continue
            if line.startswith("[") and line.endswith("]"):
                current = sections.setdefault(line[1:-1], {})
                continue
            if current is None or "=" not in line:
                raise AssertionError(f"{path}: not a unit file line: {line!r}")
            key, _, value = line.partition("=")
            current.setdefault(key.strip(), []).append(value.strip())
    return sections


def check_user_unit(test, root):
    path = os.path.join(root, UNIT)
    test.assertTrue(os.path.isfile(path), f"no user unit at /{UNIT}")
    unit = parse_unit(path)
    test.assertEqual(sorted(unit), ["Install", "Service", "Unit"])
    service = unit["Service"]
    test.assertEqual(service.get("ExecStart"), [f"{PROGRAM} --headless"])
    test.assertEqual(service.get("Restart"), ["on-failure"])
    # A user unit runs as its user, and with no display: nothing may ask for either.
    for key in ("User", "Group", "Environment", "PassEnvironment"):
        test.assertNotIn(key, service)
    test.assertNotIn("graphical-session.target", " ".join(sum(unit["Unit"].values(), [])))
    test.assertEqual(unit["Install"].get("WantedBy"), ["default.target"])
    test.assertTrue(unit["Unit"].get("Description"))
    test.assertEqual(unit["Unit"].get("Documentation"), ["man:ticklane(1)"])
    test.assertTrue(os.access(os.path.join(root, PROGRAM.lstrip("/")), os.X_OK), f"{PROGRAM} is not installed")
    test.assertTrue(os.path.isfile(os.path.join(root, "usr", "share", "man", "man1", "ticklane.1.gz")))

    if shutil.which("systemd-analyze") is None:
        return
    # systemd checks the unit as the user's manager would load it, the program it starts and
    # the manual page it names; both are looked up under the root given here. It exits 0 on
    # settings it ignores, so any word it says is a failure.
    with tempfile.TemporaryDirectory(prefix="ticklane-unit-") as tmp:
        runtime = os.path.join(tmp, "run")
        os.mkdir(runtime, 0o700)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        copy = os.path.join(tmp, "ticklane.service")
        with open(copy, "w", encoding="utf-8") as f:
            f.write(text.replace(f"ExecStart={PROGRAM} ", f"ExecStart={root.rstrip('/')}{PROGRAM} "))
        env = dict(os.environ, XDG_RUNTIME_DIR=runtime, MANPATH=os.path.join(root, "usr", "share", "man"),
                   SYSTEMD_LOG_COLOR="0")
        result = subprocess.run(["systemd-analyze", "verify", "--user", copy], env=env, cwd=tmp,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=60)
        test.assertEqual(result.returncode, 0, result.stdout)
        test.assertEqual(result.stdout.strip(), "", "systemd-analyze verify")
