#!/usr/bin/env bash
# Throughput of `orvella-scan batch` with one and with two worker processes over the same folders of
# page images (every image a document of its own): pages per second, the batch's CPU seconds, the
# peak resident memory of the workers (median and largest, from the batch's JSON report), and
# whether both runs wrote byte-identical MusicXML and Sxf files (SOURCE_DATE_EPOCH is set, so the
# files carry no date of their own).
#
# usage: scripts/batch-speed.sh [PROGRAM] FOLDER...
#   PROGRAM  default build/orvella-scan; FOLDER default ../shared/omr-bench/corpus and corpus-b
#   RUNS     (environment) runs of each job count, default 3; the median wall time is quoted
# A benchmark to run by hand, never by the test suite: on a busy machine the figures say so.
set -euo pipefail
cd "$(dirname "$0")/.."
programme=build/orvella-scan
if [[ $# -gt 0 && -x $1 && ! -d $1 ]]; then programme=$1; shift; fi
programme=$(realpath "$programme")
dossiers=("$@")
[[ ${#dossiers[@]} -gt 0 ]] || dossiers=(../shared/omr-bench/corpus ../shared/omr-bench/corpus-b)
runs=${RUNS:-3}
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT
export SOURCE_DATE_EPOCH=1700000000
export ORVELLA_HOME=$travail/home
mkdir -p "$ORVELLA_HOME"

for jobs in 1 2; do
  walls=()
  for run in $(seq "$runs"); do
    sortie=$travail/out-$jobs
    rm -rf "$sortie"
    /usr/bin/time -f "%e %U %S" -o "$travail/time" \
      "$programme" batch --quiet --each --jobs "$jobs" --json "$travail/report-$jobs.json" -o "$sortie" \
      "${dossiers[@]}" >"$travail/log-$jobs" 2>&1 || true
    read -r wall _ _ <"$travail/time"
    walls+=("$wall")
  done
  python3 - "$travail/report-$jobs.json" "$jobs" "${walls[@]}" <<'EOF'
import json, statistics, sys
report = json.load(open(sys.argv[1]))
jobs = sys.argv[2]
walls = sorted(float(w) for w in sys.argv[3:])
docs = report["documents"]
pages = sum(d["pages"] for d in docs)
mem = sorted(d.get("peak_memory_kib", 0) / 1024 for d in docs if d["result"] == "ok")
cpu = sum(d.get("cpu_seconds", 0) for d in docs)
wall = statistics.median(walls)
print(f"--jobs {jobs}: {len(docs)} documents, {pages} pages, {report['failed']} failed; "
      f"wall median {wall:.1f} s (min {walls[0]:.1f}, max {walls[-1]:.1f}), {pages / wall:.2f} pages/s; "
      f"workers' CPU {cpu:.1f} s; worker peak memory median {statistics.median(mem):.1f} MiB, "
      f"largest {mem[-1]:.1f} MiB")
EOF
done
if diff -r "$travail/out-1" "$travail/out-2" >/dev/null; then
  echo "outputs of --jobs 1 and --jobs 2: byte-identical ($(ls "$travail/out-1" | wc -l) files)"
else
  echo "outputs of --jobs 1 and --jobs 2 differ:"
  diff -rq "$travail/out-1" "$travail/out-2" | head -20
fi
