#!/usr/bin/env python3
"""Counts, note by note, the notes the page pipeline read correctly and the score lost afterwards
(in the formatting pass or the converter).

usage: notes-lost.py BENCH_DIR CORPUS_DIR RESULTS_DIR [--label TEXT] [--json FILE] [--pages]

RESULTS_DIR is a results folder of the benchmark kit whose command kept the page results beside
each MusicXML file ('recognize ... -o {out} --page-results {out}.sxb', so out/NAME.musicxml and
out/NAME.musicxml.sxb); BENCH_DIR holds the kit's evaluator (omr_eval.py), whose reading of a
score is used for the truth and the output.

Per page and per staff stream (staff k of every system is score staff k, as in the score): the
notes of the page results become the evaluator's events (pitch from the staff's clef, key and the
accidentals met earlier in the measure; duration from head, flags or beams, dots and tuplet), the
longest common subsequence of (pitch, duration) with the truth marks the truth notes the page read
correctly, the same with the output marks those the score holds; a note read correctly and missing
from the score is lost after the page pipeline. Also counted: rests of the output against the truth,
and the opening time of the output against the truth."""
import json
import os
import re
import sys
from fractions import Fraction

STEPS = "CDEFGAB"
SHARP_ORDER = [3, 0, 4, 1, 5, 2, 6]  # F C G D A E B
FLAT_ORDER = [6, 2, 5, 1, 4, 0, 3]   # B E A D G C F
CLEF_WORDS = {"Sol": 1, "SolOctava": 2, "SolOctavaBassa": 3, "Fa": 4, "FaOctava": 5, "FaOctavaBassa": 6, "Ut": 7}
HEADS = {"Ronde": (Fraction(4), False), "Blanche": (Fraction(2), False), "Noire": (Fraction(1), False),
         "Pause": (Fraction(4), True), "DemiPause": (Fraction(2), True), "Soupir": (Fraction(1), True),
         "DemiSoupir": (Fraction(1, 2), True), "QuartSoupir": (Fraction(1, 4), True),
         "HuitiemeSoupir": (Fraction(1, 8), True), "SeiziemeSoupir": (Fraction(1, 16), True)}
# Normal count of a tuplet of t notes, as the formatting reads it.
TUPLET_NORMAL = {2: 3, 3: 2, 4: 6, 5: 4, 6: 4, 7: 8, 8: 12, 9: 6, 10: 8, 11: 12}
ALTER = {"Becarre": 0, "Diese": 1, "Bemol": -1, "DoubleDiese": 2, "DoubleBemol": -2}


def tokens(path):
    with open(path, encoding="latin-1") as f:
        text = f.read()
    return re.findall(r'"[^"]*"|\S+', text)


class PageNote:
    def __init__(self):
        self.head = None
        self.rest = False
        self.pos = 0
        self.div = 0
        self.dots = 0
        self.tuplet = 0
        self.alter = None
        self.measure = 0
        self.x = 0
        self.space = 0
        self.grace = False


def read_page_results(path):
    """Staff index -> list of (measure index, clef type, key fifths, note), in page order."""
    toks = tokens(path)
    staves = {}
    i = 0
    staff = None
    clef_type, fifths = 1, 0
    staff_state = {}
    pending = None
    measure_changes = {}
    base = 0
    page_measures = 0

    def read_clef(j):
        c = {"type": 0, "sharps": 0, "flats": 0, "naturals": 0}
        while j < len(toks) and toks[j] != "FinClef":
            t = toks[j]
            if t == "Type":
                c["type"] = CLEF_WORDS.get(toks[j + 1], 1)
            elif t == "NbDiese":
                c["sharps"] = int(toks[j + 1])
            elif t == "NbBemol":
                c["flats"] = int(toks[j + 1])
            elif t == "NbBecarre":
                c["naturals"] = int(toks[j + 1])
            j += 1
        return c, j

    while i < len(toks):
        t = toks[i]
        if t == "DebutPage":
            base += page_measures
            page_measures = 0
        elif t == "NumPortee":
            staff = int(toks[i + 1]) - 1
            staves.setdefault(staff, [])
            measure_changes.setdefault(staff, {})
        elif t == "DebutClef" and staff is not None:
            c, i = read_clef(i + 1)
            if staff not in staff_state:
                staff_state[staff] = c
            else:
                pending = c
        elif t == "DebutTabMesure":
            first = True
            j = i + 1
            while j < len(toks) and toks[j] != "FinTabMesure":
                if toks[j] == "Mesure":
                    m = base + max(int(toks[j + 1]), 0)
                    page_measures = max(page_measures, m - base + 1)
                    if first and pending is not None:
                        measure_changes[staff][m] = pending
                        pending = None
                    first = False
                    cur = m
                elif toks[j] == "DebutClef":
                    c, j = read_clef(j + 1)
                    if c["type"] or c["sharps"] or c["flats"] or c["naturals"]:
                        old = measure_changes[staff].get(cur, {})
                        merged = dict(old)
                        for k, v in c.items():
                            if v:
                                merged[k] = v
                        if c["sharps"] or c["flats"] or c["naturals"]:
                            merged["sharps"], merged["flats"] = c["sharps"], c["flats"]
                        measure_changes[staff][cur] = merged
                j += 1
            i = j
        elif t == "DebutNote" and staff is not None:
            n = PageNote()
            j = i + 1
            while j < len(toks) and toks[j] != "FinNote":
                w = toks[j]
                if w in HEADS:
                    n.head, n.rest = HEADS[w]
                elif w == "Appogiature":
                    n.grace = True
                elif w == "PointeSimple":
                    n.dots = 1
                elif w == "PointeDouble":
                    n.dots = 2
                elif w == "Tuplet":
                    n.tuplet = int(toks[j + 1])
                elif w == "Interligne":
                    n.pos = int(toks[j + 1])
                elif w in ALTER:
                    n.alter = ALTER[w]
                elif w == "DivDuree":
                    n.div = int(toks[j + 1])
                elif w == "PosXY":
                    n.x = int(toks[j + 1])
                elif w == "Mesure":
                    n.measure = base + max(int(toks[j + 1]), 0)
                elif w == "TaillePixInterligne":
                    n.space = int(toks[j + 1])
                j += 1
            i = j
            if n.head is not None and not n.grace:
                staves[staff].append(n)
        i += 1
    return staves, staff_state, measure_changes


def fifths_of(c):
    if 1 <= c.get("sharps", 0) <= 7:
        return c["sharps"]
    if 1 <= c.get("flats", 0) <= 7:
        return -c["flats"]
    return 0


def page_stream(notes, opening, changes):
    """Measures of evaluator events for one staff of the page results."""
    by_measure = {}
    for n in notes:
        by_measure.setdefault(n.measure, []).append(n)
    count = max(list(by_measure) + list(changes) + [-1]) + 1
    clef = opening.get("type", 1) or 1
    fifths = fifths_of(opening)
    measures = []
    for m in range(count):
        ch = changes.get(m)
        if ch:
            if ch.get("type"):
                clef = ch["type"]
            if ch.get("sharps") or ch.get("flats") or ch.get("naturals"):
                fifths = fifths_of(ch)
        base = 45 if clef <= 3 else (33 if clef <= 6 else 39)
        key_alter = {}
        for k in range(abs(fifths)):
            key_alter[(SHARP_ORDER if fifths > 0 else FLAT_ORDER)[k]] = 1 if fifths > 0 else -1
        ns = sorted(by_measure.get(m, []), key=lambda n: n.x)
        # Chords: heads within 0.6 staff space of the chord's first head.
        chords = []
        for n in ns:
            if chords and n.x - chords[-1][0].x < 0.6 * max(n.space, 1):
                chords[-1].append(n)
            else:
                chords.append([n])
        carried = {}
        events = []
        for ci, chord in enumerate(chords):
            evs = []
            for n in chord:
                d = n.head / (2 ** n.div)
                add = d
                for _ in range(n.dots):
                    add /= 2
                    d += add
                if n.tuplet > 1:
                    d = d * TUPLET_NORMAL.get(n.tuplet, 2) / n.tuplet
                if n.rest:
                    evs.append(((-1, 0), ("R", "", str(d), False)))
                    continue
                p = base - n.pos - 7
                if p < 0:
                    continue
                step, octave = p % 7, p // 7
                if n.alter is not None:
                    carried[(step, octave)] = n.alter
                alter = carried.get((step, octave), key_alter.get(step, 0))
                a = "#" * alter if alter > 0 else "b" * (-alter)
                evs.append(((octave * 7 + step, float(alter)), ("N", "%s%s%d" % (STEPS[step], a, octave), str(d), False)))
            evs.sort(key=lambda e: e[0])
            inchord = sum(1 for _, e in evs if e[0] == "N") > 1
            for _, e in evs:
                events.append((e[0], e[1], e[2], inchord and e[0] == "N"))
        measures.append(events)
    return measures


def notes_of(measures):
    return [(e[1], e[2]) for m in measures for e in m if e[0] == "N"]


def rests_of(measures):
    return [e[2] for m in measures for e in m if e[0] == "R"]


def lcs_matched(a, b):
    """Indices of `a` in one longest common subsequence of a and b."""
    n, m = len(a), len(b)
    if n == 0 or m == 0:
        return set()
    table = [[0] * (m + 1) for _ in range(n + 1)]
    for i in range(n - 1, -1, -1):
        row, below = table[i], table[i + 1]
        ai = a[i]
        for j in range(m - 1, -1, -1):
            row[j] = below[j + 1] + 1 if ai == b[j] else max(below[j], row[j + 1])
    out = set()
    i = j = 0
    while i < n and j < m:
        if a[i] == b[j]:
            out.add(i)
            i += 1
            j += 1
        elif table[i + 1][j] >= table[i][j + 1]:
            i += 1
        else:
            j += 1
    return out


def page_counts(omr_eval, truth_path, out_path, sxb_path):
    truth = omr_eval.parse_score(truth_path)
    try:
        output = omr_eval.parse_score(out_path) if os.path.exists(out_path) else []
    except Exception:
        output = []
    staves, opening, changes = read_page_results(sxb_path) if os.path.exists(sxb_path) else ({}, {}, {})
    r = {"truth": 0, "read": 0, "kept": 0, "lost": 0, "gained": 0, "output_notes": 0, "read_notes": 0,
         "rests_truth": 0, "rests_output": 0, "time_ok": None}
    times = []
    for k, ts in enumerate(truth):
        tn = notes_of(ts.measures)
        r["truth"] += len(tn)
        r["rests_truth"] += len(rests_of(ts.measures))
        pn = notes_of(page_stream(staves.get(k, []), opening.get(k, {}), changes.get(k, {}))) if k in staves else []
        on = notes_of(output[k].measures) if k < len(output) else []
        if k < len(output):
            r["rests_output"] += len(rests_of(output[k].measures))
            times.append(ts.time == output[k].time)
        read = lcs_matched(tn, pn)
        kept = lcs_matched(tn, on)
        r["read"] += len(read)
        r["kept"] += len(read & kept)
        r["lost"] += len(read - kept)
        r["gained"] += len(kept - read)
        r["output_notes"] += len(on)
        r["read_notes"] += len(pn)
    for k in range(len(truth), len(output)):
        r["rests_output"] += len(rests_of(output[k].measures))
    r["time_ok"] = bool(times) and all(times)
    return r


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    opts = {}
    it = iter(argv[1:])
    for a in it:
        if a in ("--label", "--json"):
            opts[a] = next(it, "")
        elif a == "--pages":
            opts[a] = True
    args = [a for a in args if a not in opts.values()]
    if len(args) != 3:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    bench, corpus, results = args
    sys.path.insert(0, bench)
    import omr_eval  # noqa: E402
    with open(os.path.join(corpus, "manifest.tsv"), encoding="utf-8") as f:
        lines = [l.rstrip("\n").split("\t") for l in f if l.strip()]
    head = lines[0]
    items = [dict(zip(head, l)) for l in lines[1:]]
    total = {}
    pages = {}
    for item in items:
        stem = os.path.splitext(item["image"])[0]
        out = os.path.join(results, "out", stem + ".musicxml")
        if not os.path.exists(out + ".sxb") and not os.path.exists(out):
            continue
        r = page_counts(omr_eval, os.path.join(corpus, item["truth"]), out, out + ".sxb")
        pages[stem] = r
        for k, v in r.items():
            if k == "time_ok":
                total["time_ok"] = total.get("time_ok", 0) + (1 if v else 0)
            else:
                total[k] = total.get(k, 0) + v
        if "--pages" in opts:
            print("%-50s truth %4d read %4d lost %4d gained %4d rests %3d/%3d time %s" % (
                stem, r["truth"], r["read"], r["lost"], r["gained"], r["rests_output"], r["rests_truth"],
                "ok" if r["time_ok"] else "WRONG"))
    n = len(pages)
    share = total.get("lost", 0) / total["read"] if total.get("read") else 0.0
    rests = total.get("rests_output", 0) / total["rests_truth"] if total.get("rests_truth") else 0.0
    print("%s pages %d: truth notes %d, read correctly %d (%.3f), lost after the page %d (%.1f %% of read), "
          "gained %d; rests output/truth %d/%d (%.2f); time right %d/%d (%.2f)" % (
              opts.get("--label", os.path.basename(os.path.normpath(results))), n, total.get("truth", 0),
              total.get("read", 0), total.get("read", 0) / max(total.get("truth", 1), 1), total.get("lost", 0),
              100 * share, total.get("gained", 0), total.get("rests_output", 0), total.get("rests_truth", 0), rests,
              total.get("time_ok", 0), n, total.get("time_ok", 0) / max(n, 1)))
    if opts.get("--json"):
        with open(opts["--json"], "w", encoding="utf-8") as f:
            json.dump({"totals": total, "pages": pages}, f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
