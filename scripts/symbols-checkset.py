#!/usr/bin/env python3
"""Confusion table of the candidate build on the check pages that tools/PagesControle.cpp draws
with the music font (one symbol kind per page, several staff spaces).

usage: symbols-checkset.py PROGRAM PAGES_DIR

For every true symbol of a page (its JSON beside the BMP), the candidates of `symbols --json`
whose point lies inside the symbol's ink box widened by half a staff space are its candidates; the
one with the highest probability is the kind found at its place ("none" without a candidate).
Prints, per true kind, how often each kind was found, and per kind and staff space the share of
symbols whose own kind is the best candidate."""
import collections
import glob
import json
import os
import subprocess
import sys


def candidates(program, image):
    run = subprocess.run([program, "symbols", "--json", image], capture_output=True, text=True)
    if run.returncode != 0:
        raise SystemExit(f"{image}: exit {run.returncode}: {run.stderr.strip()}")
    found = []
    for staff in json.loads(run.stdout)["staves"]:
        found.extend(staff["candidates"])
    return found


def best_at(symbol, found, interline):
    box = symbol["box"]
    margin = interline / 2
    best = None
    for cand in found:
        if (box["left"] - margin <= cand["x"] < box["right"] + margin
                and box["top"] - margin <= cand["y"] < box["bottom"] + margin):
            if best is None or cand["probability"] > best["probability"]:
                best = cand
    return best


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    program, folder = sys.argv[1:]
    confusion = collections.defaultdict(collections.Counter)
    per_space = collections.defaultdict(lambda: [0, 0])
    for truth_path in sorted(glob.glob(os.path.join(folder, "*.json"))):
        with open(truth_path) as f:
            truth = json.load(f)
        found = candidates(program, os.path.join(folder, truth["image"]))
        for symbol in truth["symbols"]:
            best = best_at(symbol, found, truth["interline"])
            got = best["name"] if best else "none"
            confusion[symbol["name"]][got] += 1
            cell = per_space[(symbol["name"], truth["interline"])]
            cell[0] += got == symbol["name"]
            cell[1] += 1
    spaces = sorted({space for _, space in per_space})
    print("kind".ljust(34) + "".join(f"{'i' + str(s):>9}" for s in spaces) + "      all   found instead")
    total_right = total = 0
    for kind in sorted(confusion):
        cells = []
        right = count = 0
        for space in spaces:
            ok, n = per_space.get((kind, space), (0, 0))
            right += ok
            count += n
            cells.append(f"{ok:>4}/{n:<4}" if n else " " * 9)
        total_right += right
        total += count
        others = ", ".join(f"{name} {n}" for name, n in confusion[kind].most_common() if name != kind)
        print(kind.ljust(34) + "".join(cells) + f"  {100 * right / count:5.1f} %  {others}")
    print(f"all kinds: {total_right}/{total} = {100 * total_right / max(1, total):.1f} % best at their place")
    return 0


if __name__ == "__main__":
    sys.exit(main())
