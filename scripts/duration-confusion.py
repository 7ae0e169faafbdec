#!/usr/bin/env python3
"""Which durations the recognition gets wrong: over a benchmark results folder, the notes of each
staff of the output are aligned with the truth's on their pitches (longest common subsequence),
and the pairs (true value, value written) of aligned notes whose value differs are counted.

usage: duration-confusion.py CORPUS_DIR RESULTS_DIR"""
import collections
import os
import sys
import xml.etree.ElementTree as ET


def streams(path):
    """Per (part, staff): the notes in order, as (pitch, value) with value = type plus dots."""
    root = ET.parse(path).getroot()
    out = collections.defaultdict(list)
    for p, part in enumerate(root.findall("part")):
        for measure in part.findall("measure"):
            for note in measure.findall("note"):
                if note.find("grace") is not None or note.find("rest") is not None:
                    continue
                pitch = note.find("pitch")
                if pitch is None:
                    continue
                key = (p, note.findtext("staff") or "1")
                name = pitch.findtext("step") + (pitch.findtext("alter") or "") + pitch.findtext("octave")
                value = (note.findtext("type") or "?") + "." * len(note.findall("dot"))
                if note.find("time-modification") is not None:
                    value += "/3"
                out[key].append((name, value))
    # Parts of one staff each and one part of two staves compare alike: staves in order.
    return [out[k] for k in sorted(out)]


def align(a, b):
    n, m = len(a), len(b)
    t = [[0] * (m + 1) for _ in range(n + 1)]
    for i in range(n - 1, -1, -1):
        for j in range(m - 1, -1, -1):
            t[i][j] = t[i + 1][j + 1] + 1 if a[i][0] == b[j][0] else max(t[i + 1][j], t[i][j + 1])
    i = j = 0
    while i < n and j < m:
        if a[i][0] == b[j][0]:
            yield a[i], b[j]
            i += 1
            j += 1
        elif t[i + 1][j] >= t[i][j + 1]:
            i += 1
        else:
            j += 1


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    corpus, results = sys.argv[1:]
    wrong = collections.Counter()
    right = 0
    for name in sorted(os.listdir(os.path.join(results, "out"))):
        truth = os.path.join(corpus, name)
        if not os.path.exists(truth):
            continue
        try:
            got = streams(os.path.join(results, "out", name))
        except ET.ParseError:
            continue
        for t, o in zip(streams(truth), got):
            for a, b in align(t, o):
                if a[1] == b[1]:
                    right += 1
                else:
                    wrong[(a[1], b[1])] += 1
    print(f"aligned notes with the right value: {right}; with another value: {sum(wrong.values())}")
    for (a, b), n in wrong.most_common(15):
        print(f"{n:5}  {a:>10} written as {b}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
