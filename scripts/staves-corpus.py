#!/usr/bin/env python3
"""Runs `orvella-scan staves --json` over the pages of an image corpus and compares the staves
found with its manifest.tsv (columns image, staves, staff_lines, interline_px).

usage: staves-corpus.py PROGRAM CORPUS_DIR [CORPUS_DIR ...]
A page passes when it gives the manifest's number of staves, each with the manifest's line count,
and every staff's interline lies within 5 % of interline_px. Exit status 1 when a page fails."""
import csv
import json
import os
import subprocess
import sys


def check(program, folder, row):
    image = os.path.join(folder, row["image"])
    run = subprocess.run([program, "staves", "--json", image], capture_output=True, text=True)
    want_staves = int(row["staves"])
    want_lines = [int(n) for n in row["staff_lines"].split("/")]
    want_space = float(row["interline_px"])
    try:
        page = json.loads(run.stdout)
    except ValueError:
        return 0, f"exit {run.returncode}: {run.stderr.strip()[:80]}", None
    staves = page["staves"]
    problems = []
    if len(staves) != want_staves:
        problems.append(f"{len(staves)} staves")
    bad_lines = [s["index"] for s in staves if s["lines"] not in want_lines]
    if bad_lines:
        problems.append("lines " + ",".join(f"{staves[i]['lines']}@{i}" for i in bad_lines))
    worst = max((abs(s["interline"] - want_space) / want_space for s in staves), default=0.0)
    if worst > 0.05:
        problems.append(f"interline off {worst:.1%}")
    return len(staves), "; ".join(problems), worst


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    program = sys.argv[1]
    failures = 0
    total = 0
    print("| page | staves found / true | lines | worst interline error | result |")
    print("|---|---|---|---|---|")
    for folder in sys.argv[2:]:
        with open(os.path.join(folder, "manifest.tsv"), newline="") as manifest:
            for row in csv.DictReader(manifest, delimiter="\t"):
                found, problem, worst = check(program, folder, row)
                total += 1
                failures += bool(problem)
                error = "-" if worst is None else f"{worst:.1%}"
                print(f"| {row['image']} | {found} / {row['staves']} | {row['staff_lines']} | {error} | "
                      f"{problem or 'ok'} |")
    print(f"\n{total - failures} of {total} pages pass, {failures} fail")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
