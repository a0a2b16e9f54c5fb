#!/usr/bin/env python3
"""Drives every shipped level with the autopilot and vehicle 0 and writes its medal times.

The author time is the autopilot's run time; gold, silver and bronze follow from it (the game
computes all four and the track checksum and prints them). The level's time limit follows it
too: 1.5 times the autopilot's driving time (from the end of the countdown, as the time bar
counts), rounded up to 5 s (free mode keeps no time limit); a level whose
limit changes is driven again, as the limit is part of the track its times belong to. Each level file gets one line,
  "medals": {"author": ..., "gold": ..., "silver": ..., "bronze": ..., "track": "..."},
right after its opening brace. The content check fails when a level's track no longer matches
the checksum its times were driven on: run this again after changing a level.

Run from the repository root: tools/medals.py [--binary build/ci/loopline] [-j N] [LEVEL ...]
where LEVEL is ladder/01, megaramp/03 or free (default: all).
"""
import argparse
import concurrent.futures
import math
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
LEVELS = os.path.join(ROOT, "content", "levels")
DRIVEN = re.compile(r"result: finished; (\S+) s driven")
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
    d = DRIVEN.search(run.stdout)
    if run.returncode != 0 or not m or not d:
        return level, None, run.stdout[-600:] + run.stderr[-300:]
    return level, m.groups() + (d.group(1),), ""


def limit_for(author):
    return int(math.ceil(float(author) * 1.5 / 5.0) * 5)


def set_limit(level, author):
    """Sets the time limit from the author time; True when it changed."""
    path = os.path.join(LEVELS, level + ".json")
    with open(path) as f:
        text = f.read()
    m = re.search(r'^  "timeLimit": (\S+),$', text, re.M)
    if not m or float(m.group(1)) == 0:
        return False
    want = limit_for(author)
    if float(m.group(1)) == want:
        return False
    with open(path, "w") as f:
        f.write(text[:m.start(1)] + str(want) + text[m.end(1):])
    return True


def write(level, times):
    path = os.path.join(LEVELS, level + ".json")
    with open(path) as f:
        lines = [l for l in f.read().splitlines(True) if not l.lstrip().startswith('"medals":')]
    author, gold, silver, bronze, track = times[:5]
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
    def drive_and_limit(level):
        level, times, why = drive(a.binary, level)
        if times is not None and set_limit(level, times[5]):
            level, times, why = drive(a.binary, level)
        return level, times, why

    with concurrent.futures.ThreadPoolExecutor(a.j) as pool:
        for level, times, why in pool.map(drive_and_limit, a.levels or all_levels()):
            if times is None:
                failed += 1
                print("%s: the autopilot did not finish; times left as they were\n%s" % (level, why))
                continue
            write(level, times)
            print("%s: author %s gold %s silver %s bronze %s" % ((level,) + times[:4]))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
