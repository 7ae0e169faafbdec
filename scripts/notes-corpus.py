#!/usr/bin/env python3
"""Runs `orvella-scan staves --json` over the pages of an image corpus and compares the notes,
rests and measures the page pipeline assembles with the page's true MusicXML.

usage: notes-corpus.py PROGRAM CORPUS_DIR [CORPUS_DIR ...]

Per page: valid notes and rests found against the printed notes and rests of the truth (notes the
score does not print are left out), measures found summed over the staves against the truth's
measures times the staves of a system, and the first staff's clef, key and time against the
truth's first attributes. Then, per staff index of a system (staff k of every system pooled), the
multisets of pitch positions (half staff spaces from the top line, from the truth's pitch and the
clef in force), of durations (the notated value as head, flags or beams and dots) and of both are
compared: a found value counts when the truth holds it too (the truth has no positions, so order
and placement are not compared)."""
import csv
import json
import os
import subprocess
import sys
import xml.etree.ElementTree as ET
from collections import Counter

CLEFS = {38: "G", 160: "G", 86: "G", 63: "F", 114: "F", 116: "F", 66: "C"}
STEPS = "CDEFGAB"
# Diatonic number (octave × 7 + step) of the top line for a clef sign on its usual line.
TOP_LINE = {("G", 2): 38, ("F", 4): 26, ("C", 3): 32, ("C", 4): 30, ("C", 1): 36}
TYPES = {"breve": -1, "whole": 0, "half": 1, "quarter": 2, "eighth": 3, "16th": 4, "32nd": 5, "64th": 6}
# Rest codes of the page pipeline and the value they notate.
REST_CODES = {238: 0, 1017: 1, 206: 2, 228: 3, 197: 4, 168: 5, 229: 6}
HEAD_CODES = {119: 0, 250: 1, 207: 2}


def truth_values(root):
    """Per staff index of a system: Counters of pitch positions, durations and both."""
    staffs = {}
    offset = 0
    for part in root.findall("part"):
        clefs = {}
        n_staves = 1
        for measure in part.findall("measure"):
            for element in measure:
                if element.tag == "attributes":
                    n_staves = int(element.findtext("staves") or n_staves)
                    for clef in element.findall("clef"):
                        number = int(clef.get("number") or 1)
                        sign = clef.findtext("sign")
                        line = int(clef.findtext("line") or {"G": 2, "F": 4, "C": 3}.get(sign, 2))
                        octave = int(clef.findtext("clef-octave-change") or 0)
                        clefs[number] = TOP_LINE.get((sign, line), 38) + 7 * octave
                if element.tag != "note" or element.get("print-object") == "no":
                    continue
                if element.find("grace") is not None or element.find("cue") is not None:
                    continue
                k = offset + int(element.findtext("staff") or 1) - 1
                values = staffs.setdefault(k, {"pitch": Counter(), "duration": Counter(), "both": Counter()})
                kind = TYPES.get(element.findtext("type"))
                if kind is None and element.find("rest") is not None:
                    kind = 0  # a whole-measure rest is written without a type, and printed as a whole rest
                duration = None if kind is None else (kind, len(element.findall("dot")), element.find("rest") is not None)
                if duration is not None:
                    values["duration"][duration] += 1
                pitch = element.find("pitch")
                if pitch is not None:
                    number = int(pitch.findtext("octave")) * 7 + STEPS.index(pitch.findtext("step"))
                    position = clefs.get(int(element.findtext("staff") or 1), 38) - number
                    values["pitch"][position] += 1
                    if duration is not None:
                        values["both"][(position, duration)] += 1
        offset += n_staves
    return staffs


def found_values(page):
    staffs = {}
    index_in_system = {}
    for system in page.get("systems", []):
        for s, k in zip(system["staves"], system["index_in_group"]):
            index_in_system[s] = k
    for staff in page["staves"]:
        k = index_in_system.get(staff["index"], 0)
        values = staffs.setdefault(k, {"pitch": Counter(), "duration": Counter(), "both": Counter()})
        for note in staff.get("notes", []):
            if not note["valid"]:
                continue
            if note["rest"]:
                kind = REST_CODES.get(note["code"])
            else:
                kind = HEAD_CODES.get(note["code"])
                if kind is not None and kind == 2:
                    kind += note["beams"]
            duration = None if kind is None else (kind, note["dots"], bool(note["rest"]))
            if duration is not None:
                values["duration"][duration] += 1
            if not note["rest"]:
                values["pitch"][note["pitch_position"]] += 1
                if duration is not None:
                    values["both"][(note["pitch_position"], duration)] += 1
    return staffs


def matches(got, want, key):
    """Values found that the truth also holds, and the truth's count, over the staff indexes."""
    hit = total = 0
    for k, values in want.items():
        total += sum(values[key].values())
        if k in got:
            hit += sum((got[k][key] & values[key]).values())
    return hit, total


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
            "systems": systems, "clef": clef, "fifths": fifths, "time": time, "values": truth_values(root)}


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
            "time": time, "exit": run.returncode, "values": found_values(page)}


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    program = sys.argv[1]
    totals = {"notes": [0, 0], "rests": [0, 0], "measures": [0, 0], "clef": [0, 0], "key": [0, 0],
              "time": [0, 0], "pitch": [0, 0], "duration": [0, 0], "both": [0, 0]}
    print(f"{'page':48}{'notes':>12}{'rests':>10}{'measures':>10}{'pitch':>10}{'dur':>10}{'both':>10}  clef  key   time")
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
            ratios = []
            for key in ("pitch", "duration", "both"):
                hit, total = matches(got["values"], want["values"], key)
                totals[key][0] += hit
                totals[key][1] += total
                ratios.append(f"{hit:>5}/{total:<4}")
            marks = []
            for label, g, w in (("clef", got["clef"], want["clef"]), ("key", got["fifths"], want["fifths"]),
                                ("time", got["time"], want["time"])):
                totals[label][0] += g == w
                totals[label][1] += 1
                marks.append(f"{'ok' if g == w else str(g) + '≠' + str(w)}")
            print(f"{row['image'][:48]:48}{got['notes']:>6}/{want['notes']:<5}{got['rests']:>5}/{want['rests']:<4}"
                  f"{got['measures']:>5}/{want['measures']:<4}" + "".join(ratios) + "  " + "  ".join(marks))
    print("total".ljust(48) + f"{totals['notes'][0]:>6}/{totals['notes'][1]:<5}{totals['rests'][0]:>5}/"
          f"{totals['rests'][1]:<4}{totals['measures'][0]:>5}/{totals['measures'][1]:<4}"
          + "".join(f"{totals[k][0]:>5}/{totals[k][1]:<4}" for k in ("pitch", "duration", "both")) + "  "
          f"clef {totals['clef'][0]}/{totals['clef'][1]}, key {totals['key'][0]}/{totals['key'][1]}, "
          f"time {totals['time'][0]}/{totals['time'][1]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
