#!/usr/bin/env python3
"""Confusion table of the candidate build on the check pages that tools/PagesControle.cpp draws
with the music font (one symbol kind per page, several staff spaces).

usage: symbols-checkset.py PROGRAM PAGES_DIR

For every true symbol of a page (its JSON beside the BMP), the candidates of `symbols --json`
whose point lies inside the symbol's ink box widened by half a staff space (a staff space and a
half up and down for clefs, whose point is on a staff line) are its candidates; among
those of the symbol's family (the kinds a consumer asks for together: note heads, clefs,
accidentals, rests, digits, ...) the one with the highest probability is the kind found at its
place ("none" without a candidate of the family).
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


# The kinds a consumer asks for together (a note-head search does not weigh heads against digits):
# a symbol counts as recognised when its kind is the best of its family at its place.
FAMILIES = [
    {207, 250, 119, 59},
    {38, 160, 86, 63, 114, 116, 66},
    {35, 98, 110},
    {73, 105, 3100},
    {206, 228, 197, 168, 229, 238, 1017},
    {251, 156, 1000, 1002},
    set(range(48, 58)),
    {188, 193, 170, 163, 162, 176, 164, 166, 165, 187},
    {99, 67},
    {46},
    {253, 254, 255, 212},
]


def family_of(code):
    for family in FAMILIES:
        if code in family:
            return family
    return {code}


def best_at(symbol, found, interline):
    box = symbol["box"]
    margin = interline / 2
    family = family_of(symbol["kind"])
    # A clef's point is on a staff line it marks (an F clef's on the bottom line, below its ink).
    vertical = 1.5 * interline if symbol["kind"] in FAMILIES[1] else margin
    best = None
    for cand in found:
        if cand["code"] not in family:
            continue
        if (box["left"] - margin <= cand["x"] < box["right"] + margin
                and box["top"] - vertical <= cand["y"] < box["bottom"] + vertical):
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
