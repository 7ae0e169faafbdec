#!/usr/bin/env python3
"""Runs `orvella-scan symbols --json` over the pages of an image corpus and counts the active
candidates of each family against what the page's true MusicXML prints.

usage: symbols-corpus.py PROGRAM CORPUS_DIR [CORPUS_DIR ...] [--tsv FILE]

Families and what they are counted against (counts only: the truth has no positions):
  black   black heads (207) + grace heads (59)  vs notes shorter than a half (grace notes included)
  half    hollow heads with a stem (250)        vs half notes
  whole   whole notes (119)                      vs whole notes
  clef    clefs (38 160 86 63 114 116 66)        vs staves on the page + clef changes inside it
  acc     sharps, flats, naturals (35 98 110, small 73 105 3100)
                                                 vs note accidentals + key-signature signs printed
                                                   at each staff start and at key changes
  rest    rests (206 228 197 168 229 238 1017)   vs rests (whole-measure rests included)
Only candidates above the minimum the music assembly passes for their family count (the
recognition parameters' defaults: note heads and rests 400, clefs 500, accidentals 400), and
candidates of one family at the same point count once (a G clef is reported as plain, octava and
octava bassa at one point).
A ratio of 1.00 means as many candidates as printed symbols; candidates in excess (two kinds on one
head, a head inside a clef) and misses both move it, so the ratio is a first look, not a score."""
import csv
import json
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

MINIMUM = {"black": 400, "half": 400, "whole": 400, "clef": 500, "acc": 400, "rest": 400}
FAMILIES = {
    "black": {207, 59},
    "half": {250},
    "whole": {119},
    "clef": {38, 160, 86, 63, 114, 116, 66},
    "acc": {35, 98, 110, 73, 105, 3100},
    "rest": {206, 228, 197, 168, 229, 238, 1017},
}


def truth_counts(path, staves):
    root = ET.parse(path).getroot()
    counts = dict.fromkeys(FAMILIES, 0)
    for note in root.iter("note"):
        if note.get("print-object") == "no":
            continue  # not printed: nothing on the page to find
        if note.find("rest") is not None:
            counts["rest"] += 1
            continue
        kind = note.findtext("type") or ""
        if kind == "whole":
            counts["whole"] += 1
        elif kind == "half":
            counts["half"] += 1
        else:
            counts["black"] += 1
        if note.find("accidental") is not None:
            counts["acc"] += 1
    # Every staff start prints its clef and key signature; a key change prints its signs once on
    # each staff of the part.
    parts = root.findall("part")
    staves_per_part = max(1, staves // max(1, len(parts)))
    for part in parts:
        keys = [abs(int(k.findtext("fifths") or 0)) for k in part.iter("key")]
        counts["acc"] += (keys[0] if keys else 0) * staves_per_part + sum(keys[1:]) * staves_per_part
    initial = sum(len(part.findall("measure[1]/attributes/clef")) for part in parts)
    counts["clef"] = staves + max(0, len(list(root.iter("clef"))) - initial)
    return counts


def run_page(program, folder, row):
    image = os.path.join(folder, row["image"])
    run = subprocess.run([program, "symbols", "--json", image], capture_output=True, text=True)
    found = dict.fromkeys(FAMILIES, 0)
    try:
        page = json.loads(run.stdout)
    except ValueError:
        return None, f"exit {run.returncode}: {run.stderr.strip()[:80]}"
    # Staff strips overlap: a symbol between two staves is in both strips. A candidate counts only
    # for the staff whose lines are nearest to it.
    bands = {}
    staves = subprocess.run([program, "staves", "--json", image], capture_output=True, text=True)
    try:
        bands = {s["index"]: (s["top"], s["bottom"]) for s in json.loads(staves.stdout)["staves"]}
    except (ValueError, KeyError):
        pass

    def distance(index, y):
        top, bottom = bands[index]
        return max(top - y, 0, y - bottom)

    seen = set()
    for staff in page["staves"]:
        for cand in staff["candidates"]:
            if not cand["active"]:
                continue
            if bands and staff["index"] in bands:
                own = distance(staff["index"], cand["y"])
                if any(distance(i, cand["y"]) < own for i in bands):
                    continue
            for family, codes in FAMILIES.items():
                key = (family, staff["index"], cand["x"], cand["y"])
                if cand["code"] in codes and cand["probability"] > MINIMUM[family] and key not in seen:
                    seen.add(key)
                    found[family] += 1
    return found, ""


def main():
    args = sys.argv[1:]
    tsv = None
    if "--tsv" in args:
        i = args.index("--tsv")
        tsv = args[i + 1]
        del args[i:i + 2]
    if len(args) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    program = args[0]
    totals_found = dict.fromkeys(FAMILIES, 0)
    totals_truth = dict.fromkeys(FAMILIES, 0)
    rows_out = []
    header = "page".ljust(48) + "".join(f"{f:>14}" for f in FAMILIES)
    print(header)
    for folder in args[1:]:
        with open(os.path.join(folder, "manifest.tsv"), newline="") as f:
            rows = list(csv.DictReader(f, delimiter="\t"))
        for row in rows:
            truth = truth_counts(os.path.join(folder, row["truth"]), int(row["staves"]))
            found, problem = run_page(program, folder, row)
            if found is None:
                print(row["image"][:48].ljust(48), problem)
                continue
            cells = []
            for family in FAMILIES:
                totals_found[family] += found[family]
                totals_truth[family] += truth[family]
                cells.append(f"{found[family]:>6}/{truth[family]:<7}")
            print(row["image"][:48].ljust(48) + "".join(cells))
            rows_out.append([row["image"]] + [f"{found[f]}/{truth[f]}" for f in FAMILIES])
    print("-" * len(header))
    print("total".ljust(48) + "".join(f"{totals_found[f]:>6}/{totals_truth[f]:<7}" for f in FAMILIES))
    print("ratio".ljust(48) + "".join(
        f"{(totals_found[f] / totals_truth[f] if totals_truth[f] else 0):>13.2f} " for f in FAMILIES))
    if tsv:
        with open(tsv, "w", newline="") as f:
            writer = csv.writer(f, delimiter="\t")
            writer.writerow(["image"] + list(FAMILIES))
            writer.writerows(rows_out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
