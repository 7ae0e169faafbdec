#!/usr/bin/env python3
"""Runs `orvella-scan staves --json` over the pages of an image corpus and compares the notes,
rests and measures the page pipeline assembles with the page's true MusicXML.

usage: notes-corpus.py PROGRAM CORPUS_DIR [CORPUS_DIR ...]

Per page: valid notes and rests found against the printed notes and rests of the truth (notes the
score does not print are left out), measures found summed over the staves against the truth's
measures times the staves of a system, and the first staff's clef, key and time against the
truth's first attributes. Counts only: the truth has no positions."""
import csv
import json
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

CLEFS = {38: "G", 160: "G", 86: "G", 63: "F", 114: "F", 116: "F", 66: "C"}


def truth(path, staves):
    root = ET.parse(path).getroot()
    notes = rests = 0
    for note in root.iter("note"):
        if note.get("print-object") == "no":
            continue
        if note.find("rest") is not None:
            rests += 1
        else:
            notes += 1
    parts = root.findall("part")
    measures = len(parts[0].findall("measure")) if parts else 0
    staves_per_system = sum(int(p.findtext("measure/attributes/staves") or 1) for p in parts)
    systems = max(1, staves // max(1, staves_per_system))
    first = parts[0].find("measure/attributes") if parts else None
    clef = first.findtext("clef/sign") if first is not None else None
    fifths = int(first.findtext("key/fifths") or 0) if first is not None else 0
    beats = first.findtext("time/beats") if first is not None else None
    beat_type = first.findtext("time/beat-type") if first is not None else None
    time = f"{beats}/{beat_type}" if beats else None
    return {"notes": notes, "rests": rests, "measures": measures * staves_per_system,
            "systems": systems, "clef": clef, "fifths": fifths, "time": time}


def found(program, image):
    run = subprocess.run([program, "staves", "--json", image], capture_output=True, text=True)
    try:
        page = json.loads(run.stdout)
    except ValueError:
        return None
    notes = rests = measures = 0
    for staff in page["staves"]:
        for note in staff.get("notes", []):
            if not note["valid"]:
                continue
            if note["rest"]:
                rests += 1
            else:
                notes += 1
        measures += len(staff.get("measures", []))
    clef = key = time = None
    if page["staves"]:
        record = page["staves"][0].get("clef", {})
        clef = CLEFS.get(record.get("code"))
        k = record.get("key") or {}
        key = k.get("sharps", 0) - k.get("flats", 0)
        t = record.get("time")
        time = f"{t['numerator']}/{t['denominator']}" if t else None
    return {"notes": notes, "rests": rests, "measures": measures, "clef": clef, "fifths": key,
            "time": time, "exit": run.returncode}


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    program = sys.argv[1]
    totals = {"notes": [0, 0], "rests": [0, 0], "measures": [0, 0], "clef": [0, 0], "key": [0, 0],
              "time": [0, 0]}
    print(f"{'page':48}{'notes':>12}{'rests':>10}{'measures':>10}  clef  key   time")
    for folder in sys.argv[2:]:
        with open(os.path.join(folder, "manifest.tsv"), newline="") as f:
            rows = list(csv.DictReader(f, delimiter="\t"))
        for row in rows:
            want = truth(os.path.join(folder, row["truth"]), int(row["staves"]))
            got = found(program, os.path.join(folder, row["image"]))
            if got is None:
                print(f"{row['image'][:48]:48}  no output")
                continue
            for key in ("notes", "rests", "measures"):
                totals[key][0] += got[key]
                totals[key][1] += want[key]
            marks = []
            for label, g, w in (("clef", got["clef"], want["clef"]), ("key", got["fifths"], want["fifths"]),
                                ("time", got["time"], want["time"])):
                totals[label][0] += g == w
                totals[label][1] += 1
                marks.append(f"{'ok' if g == w else str(g) + '≠' + str(w)}")
            print(f"{row['image'][:48]:48}{got['notes']:>6}/{want['notes']:<5}{got['rests']:>5}/{want['rests']:<4}"
                  f"{got['measures']:>5}/{want['measures']:<4}  " + "  ".join(marks))
    print("total".ljust(48) + f"{totals['notes'][0]:>6}/{totals['notes'][1]:<5}{totals['rests'][0]:>5}/"
          f"{totals['rests'][1]:<4}{totals['measures'][0]:>5}/{totals['measures'][1]:<4}  "
          f"clef {totals['clef'][0]}/{totals['clef'][1]}, key {totals['key'][0]}/{totals['key'][1]}, "
          f"time {totals['time'][0]}/{totals['time'][1]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
