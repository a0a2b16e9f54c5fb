#!/usr/bin/env python3
"""Drives every shipped level with the autopilot and vehicle 0 and writes its medal times.

The author time is the autopilot's run time; gold, silver and bronze follow from it (the game
computes all four and the track checksum and prints them). Each level file gets one line,
  "medals": {"author": ..., "gold": ..., "silver": ..., "bronze": ..., "track": "..."},
right after its opening brace. The content check fails when a level's track no longer matches
the checksum its times were driven on: run this again after changing a level.

Run from the repository root: tools/medals.py [--binary build/ci/loopline] [-j N] [LEVEL ...]
where LEVEL is ladder/01, megaramp/03 or free (default: all).
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
LEVELS = os.path.join(ROOT, "content", "levels")
LINE = re.compile(r"medal times: author (\S+) gold (\S+) silver (\S+) bronze (\S+) track ([0-9a-f]{16})")


def all_levels():
    out = ["ladder/%02d" % n for n in range(1, 21)] + ["megaramp/%02d" % n for n in range(1, 11)]
    return out + ["free"]


def drive(binary, level):
    mode, _, number = level.partition("/")
    with tempfile.TemporaryDirectory() as data:
        cmd = [binary, "--headless", "--data-dir", data, "--autoplay", mode, str(int(number or "1")), "--vehicle", "0"]
        run = subprocess.run(cmd, capture_output=True, text=True)
    m = LINE.search(run.stdout)
    if run.returncode != 0 or not m:
        return level, None, run.stdout[-600:] + run.stderr[-300:]
    return level, m.groups(), ""


def write(level, times):
    path = os.path.join(LEVELS, level + ".json")
    with open(path) as f:
        lines = [l for l in f.read().splitlines(True) if not l.lstrip().startswith('"medals":')]
    author, gold, silver, bronze, track = times
    line = '  "medals": {"author": %s, "gold": %s, "silver": %s, "bronze": %s, "track": "%s"},\n' % (
        author, gold, silver, bronze, track)
    assert lines and lines[0].strip() == "{", path
    with open(path, "w") as f:
        f.write("".join(lines[:1] + [line] + lines[1:]))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", default=os.path.join(ROOT, "build", "ci", "loopline"))
    ap.add_argument("-j", type=int, default=4)
    ap.add_argument("levels", nargs="*")
    a = ap.parse_args()
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(a.j) as pool:
        for level, times, why in pool.map(lambda l: drive(a.binary, l), a.levels or all_levels()):
            if times is None:
                failed += 1
                print("%s: the autopilot did not finish; times left as they were\n%s" % (level, why))
                continue
            write(level, times)
            print("%s: author %s gold %s silver %s bronze %s" % ((level,) + times[:4]))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
