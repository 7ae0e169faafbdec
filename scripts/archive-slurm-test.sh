#!/usr/bin/env bash
# The archive command through a real one-node Slurm (scripts/slurm-local.sh): 20 pages planned in
# 4 chunks and submitted as one job array; one task is cancelled in the middle of its chunk (held
# at its third document by that document's key lock, so the moment does not depend on timing);
# the status then shows what it left pending, the task's temporary folder is gone, a retry submits
# that chunk alone, and every document's MusicXML is byte for byte the one a local recognize writes
# (SOURCE_DATE_EPOCH set). Every wait is bounded; the daemons are stopped whatever happens.
#
#   archive-slurm-test.sh PROGRAM
#
# The pages are the 20 smallest images of ORVELLA_ARCHIVE_TEST_PAGES (a folder), else of the
# benchmark kit's corpus when it is there, else (or when it is "-") 20 copies of the bundled sample
# pages, each with bytes of its own. Needs root (slurmd); without it the test says so and passes.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ $# -eq 1 ]] || { echo "usage: $0 PROGRAM" >&2; exit 2; }
program=$(realpath "$1")
if [[ $(id -u) -ne 0 ]]; then
  echo "archive-slurm-test: skipped (slurmd needs root)"
  exit 0
fi

work=$(mktemp -d -t orvella-slurm-XXXXXX)
holder=""
cleanup() {
  [[ -n $holder ]] && kill "$holder" 2>/dev/null || true
  bash scripts/slurm-local.sh stop "$work/slurm" || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
fail() {
  echo "archive-slurm-test: FAILED: $*" >&2
  tail -n 30 "$work"/plan/slurm/*.out 2>/dev/null >&2 || true
  exit 1
}
# wait_for SECONDS WHAT COMMAND...: polls COMMAND every 0.1 s until it succeeds.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  local end=$((SECONDS + seconds))
  until "$@"; do
    ((SECONDS < end)) || fail "no $what within $seconds s"
    sleep 0.1
  done
}

started=$SECONDS
bash scripts/slurm-local.sh start "$work/slurm"
export SLURM_CONF="$work/slurm/slurm.conf"
export ORVELLA_HOME="$work/home" SOURCE_DATE_EPOCH=1700000000 TMPDIR="$work/tmp"
mkdir -p "$ORVELLA_HOME" "$TMPDIR" "$work/pages"

# ---- The pages ----
source_dir=${ORVELLA_ARCHIVE_TEST_PAGES:-}
[[ -z $source_dir && -d ../shared/omr-bench/corpus ]] && source_dir=../shared/omr-bench/corpus
[[ -z $source_dir && -d /work/shared/omr-bench/corpus ]] && source_dir=/work/shared/omr-bench/corpus
[[ $source_dir == - ]] && source_dir=""
python3 - "$work/pages" "$source_dir" samples <<'EOF'
import os, shutil, sys
out, source, samples = sys.argv[1], sys.argv[2], sys.argv[3]
images = (".bmp", ".tif", ".tiff", ".png", ".jpg", ".jpeg")
if source:
    names = [n for n in os.listdir(source) if n.lower().endswith(images)]
    names.sort(key=lambda n: (os.path.getsize(os.path.join(source, n)), n))
    if len(names) < 20:
        sys.exit("fewer than 20 images in " + source)
    for n in names[:20]:
        shutil.copyfile(os.path.join(source, n), os.path.join(out, n))
else:
    # The BMP header's reserved field takes a number: the picture is the same, the bytes are not.
    pages = [os.path.join(samples, n) for n in ("c-major-scale.bmp", "clementi-sonatina.bmp")]
    for i in range(20):
        data = bytearray(open(pages[i % 2], "rb").read())
        data[6:10] = (i + 1).to_bytes(4, "little")
        open(os.path.join(out, "page-%02d.bmp" % i), "wb").write(bytes(data))
EOF
echo "archive-slurm-test: pages from ${source_dir:-the bundled samples}"
ls "$work/pages" | sort >"$work/manifest.txt"
sed -i "s|^|pages/|" "$work/manifest.txt"

# ---- Plan: 20 pages, 4 chunks ----
plan=$work/plan
out=$(timeout 60 "$program" archive plan "$work/manifest.txt" "$plan" --chunk 5)
[[ $out == "array size 4 "* ]] || fail "plan printed '$out'"

# Chunk 2's third document is held by its key lock (a byte of state/keys.lock, as the program
# takes it), so that its task is in the middle of the chunk when it is cancelled.
held=$(sed -n 3p "$plan/chunks/000002.tsv" | cut -f4)
key=$(sha256sum "$held" | cut -c1-64)
python3 - "$plan/state/keys.lock" "$key" "$work/held" <<'EOF' &
import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR)
fcntl.lockf(fd, fcntl.LOCK_EX, 1, int(sys.argv[2][:10], 16))
open(sys.argv[3], "w").close()
time.sleep(300)
EOF
holder=$!
wait_for 10 "key lock" test -f "$work/held"

# ---- Submit; cancel chunk 2's task in the middle ----
job=$(timeout 30 "$program" archive submit "$plan" --max-running 4)
[[ $job =~ ^[0-9]+$ ]] || fail "submit printed '$job'"
log_lines() { [[ -f $plan/state/000002.log ]] && [[ $(wc -l <"$plan/state/000002.log") -ge 2 ]]; }
wait_for 240 "two documents done in chunk 2" log_lines
timeout 10 scancel "${job}_2"
queue_empty() { [[ -z $(timeout 5 squeue --noheader 2>/dev/null) ]]; }
wait_for 240 "end of job $job" queue_empty
kill "$holder" 2>/dev/null || true
wait "$holder" 2>/dev/null || true
holder=""

status=$(timeout 60 "$program" archive status "$plan")
[[ $status == "done 17, failed 0, pending 3" ]] || fail "status after the cancel: '$status'"
[[ -z $(ls -A "$TMPDIR") ]] || fail "temporary folders left: $(ls -A "$TMPDIR")"

# ---- Retry: chunk 2 alone ----
timeout 30 "$program" archive retry "$plan" >/dev/null
[[ $(tail -n 1 "$plan/state/jobs.tsv" | cut -f2) == 2 ]] || fail "retry submitted '$(tail -n 1 "$plan/state/jobs.tsv")'"
wait_for 240 "end of the retry" queue_empty
status=$(timeout 60 "$program" archive status "$plan")
[[ $status == "done 20, failed 0, pending 0" ]] || fail "status after the retry: '$status'"
[[ -z $(ls -A "$TMPDIR") ]] || fail "temporary folders left: $(ls -A "$TMPDIR")"

# ---- Every document as a local recognize writes it ----
mkdir -p "$work/local"
ls "$work/pages" | timeout 600 xargs -P "$(nproc)" -I{} "$program" recognize --quiet "$work/pages/{}" \
  -o "$work/local/{}.musicxml"
for page in "$work"/pages/*; do
  key=$(sha256sum "$page" | cut -c1-64)
  cmp -s "$work/local/$(basename "$page").musicxml" "$plan/results/${key:0:2}/$key.musicxml" ||
    fail "$(basename "$page"): the archive's MusicXML differs from the local one"
done
echo "archive-slurm-test: passed in $((SECONDS - started)) s (20 pages, 4 chunks, one task cancelled and retried)"
