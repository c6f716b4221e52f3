#!/usr/bin/env python3
"""Fails when an #include runs against the floors of the tree.

Each folder is a floor and includes only its own files and those of lower floors; folders on
the same floor stay apart. A lower floor that needs something from above takes a callback or a
factory handed down instead. Tests follow the floor of the folder they mirror, and share their
helpers through tests/support only. A header named in PRIVATE_HEADERS belongs to its folder
(and that folder's tests) alone.

    include_layers_test.py SOURCE_ROOT
"""

import os
import re
import sys

FLOORS = [
    ["engine", "resources"],
    ["controls"],
    ["textviews"],
    ["layout"],
    ["editor"],
    ["standalone", "offline", "preview"],
    ["app", "tools", "bench", "plugin"],
]

FLOOR_OF = {folder: level for level, folders in enumerate(FLOORS) for folder in folders}

# The helpers every test may use sit just above the engine and the assets.
TEST_SUPPORT = "support"
FLOOR_OF_TEST_SUPPORT = 0.5

# The engine's families are floors of their own inside it, in the same way (for its own files).
ENGINE_FLOORS = [
    ["system", "timecode"],
    ["clock", "crashlog"],
    ["mtc", "artnet", "osc"],
    ["ltc"],
    ["analysis"],
    ["settings"],
    ["routing"],
    ["processor"],
]

ENGINE_FLOOR_OF = {family: level for level, families in enumerate(ENGINE_FLOORS) for family in families}

PRIVATE_HEADERS = {"layout/PluginUIBuildSupport.h", "engine/crashlog/CrashLogPlatform.h"}

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".c", ".inl")


def target_of(root, source, included):
    """The (tree, folder, path) an include names: tree is "program" or "tests"; None for a
    header from outside the project."""
    here = os.path.dirname(source)
    candidates = []

    if included.startswith("."):
        candidates.append(os.path.normpath(os.path.join(here, included)))
    else:
        candidates += [os.path.join(here, included), included, os.path.join("tests", included)]

    for candidate in candidates:
        parts = candidate.split(os.sep)

        if parts[0] == "tests" and len(parts) > 2 and os.path.exists(os.path.join(root, candidate)):
            return "tests", parts[1], candidate

        if parts[0] in FLOOR_OF and len(parts) > 1 and os.path.exists(os.path.join(root, candidate)):
            return "program", parts[0], candidate

    # A project folder that does not hold the file yet still says where the include points.
    first = included.split("/")[0]

    if "/" in included and first in FLOOR_OF:
        return "program", first, included

    return None


def problem(source, target):
    tree, folder, path = target
    parts = source.split(os.sep)
    in_tests = parts[0] == "tests"
    own = parts[1] if in_tests else parts[0]

    if in_tests and own == TEST_SUPPORT:
        own_floor = FLOOR_OF_TEST_SUPPORT
    elif own in FLOOR_OF:
        own_floor = FLOOR_OF[own]
    else:
        return "lies in %s/, which has no floor: give it one in %s" % (own, os.path.basename(__file__))

    if tree == "tests":
        # The benchmarks feed the engine the signals the tests make.
        if not in_tests and not (own == "bench" and folder == TEST_SUPPORT):
            return "reaches into the tests (%s)" % path
        if folder not in (own, TEST_SUPPORT):
            return "uses %s, a helper of tests/%s/; shared helpers belong in tests/%s/" % (path, folder, TEST_SUPPORT)
        return None

    if path.replace(os.sep, "/") in PRIVATE_HEADERS and folder != own:
        return "reaches into %s, which belongs to %s/ alone" % (path, folder)

    if folder == own:
        # A family's tests may drive it through the processor that owns it, so the families'
        # floors bind the engine's own files only.
        return engine_problem(parts[1:], path) if own == "engine" and not in_tests else None

    if folder not in FLOOR_OF:
        return None

    if FLOOR_OF[folder] == own_floor:
        return "ties %s/ to %s/, which sits on the same floor" % (own, folder)

    if FLOOR_OF[folder] > own_floor:
        return "climbs from %s/ up to %s/ (%s)" % (own, folder, path)

    return None


def engine_problem(own_parts, path):
    """What is wrong with an include from one engine family into another, or None."""
    target_parts = path.replace(os.sep, "/").split("/")

    if len(own_parts) < 2 or len(target_parts) < 3:
        return None

    own, family = own_parts[0], target_parts[1]

    if own == family or own not in ENGINE_FLOOR_OF or family not in ENGINE_FLOOR_OF:
        return None

    if ENGINE_FLOOR_OF[family] == ENGINE_FLOOR_OF[own]:
        return "ties engine/%s/ to engine/%s/, which sits on the same floor" % (own, family)

    if ENGINE_FLOOR_OF[family] > ENGINE_FLOOR_OF[own]:
        return "climbs from engine/%s/ up to engine/%s/ (%s)" % (own, family, path)

    return None


def source_files(root):
    for top in sorted(list(FLOOR_OF) + ["tests"]):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root)


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2

    root = sys.argv[1]
    problems = []
    checked = 0

    for source in source_files(root):
        checked += 1

        with open(os.path.join(root, source), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)

                if match is None:
                    continue

                target = target_of(root, source, match.group(1))

                if target is not None:
                    why = problem(source, target)

                    if why is not None:
                        problems.append("%s:%d: %s" % (source, number, why))

    for p in problems:
        print(p)

    print("%d files checked, %d includes against the floors" % (checked, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
