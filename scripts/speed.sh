#!/usr/bin/env bash
# Speed and memory of one recognition: runs `orvella-scan recognize` on a page several times and
# prints the median wall time and the largest peak memory (resident set), with the ratios to one
# pass over the page's pixels (a copy of its 8-bit bytes, timed here) and to the page's 8-bit size.
#
# usage: scripts/speed.sh [PROGRAM] [IMAGE] [RUNS]
#   PROGRAM  default build/orvella-scan;  IMAGE  default ../shared/omr-bench/perf/a4-300dpi.tif
#   RUNS     default 7
# Needs /usr/bin/time (Debian package "time") and a C compiler for the reference pass.
set -euo pipefail
cd "$(dirname "$0")/.."
programme=${1:-build/orvella-scan}
image=${2:-../shared/omr-bench/perf/a4-300dpi.tif}
runs=${3:-7}
dossier=$(mktemp -d)
trap 'rm -rf "$dossier"' EXIT

# The page's size in pixels, from the prepared page's BMP header.
"$programme" prepare "$image" "$dossier/page.bmp" >/dev/null 2>&1 || true
read -r largeur hauteur < <(python3 -c 'import struct,sys
try:
    d=open(sys.argv[1],"rb").read(26); w,h=struct.unpack("<ii",d[18:26]); print(w, abs(h))
except Exception: print(0, 0)' "$dossier/page.bmp")
octets=$((largeur * hauteur))

walls=()
peak=0
for _ in $(seq "$runs"); do
  /usr/bin/time -f "%e %M" -o "$dossier/time" "$programme" recognize --quiet "$image" -o "$dossier/out.musicxml" >/dev/null
  read -r wall kib < "$dossier/time"
  walls+=("$wall")
  ((kib > peak)) && peak=$kib
done
median=$(printf '%s\n' "${walls[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')

# One pass over the page's bytes: reading and writing each byte once, in C, on a buffer of the
# page's size (the cost every full-page step of the recognition pays at least).
passe=0
if ((octets > 0)) && command -v cc >/dev/null; then
  cat > "$dossier/passe.c" <<'C'
#include <stdlib.h>
#include <string.h>
#include <stdio.h>
#include <time.h>
int main(int argc, char** argv) {
  size_t n = strtoul(argv[1], 0, 10);
  unsigned char* a = malloc(n); unsigned char* b = malloc(n);
  memset(a, 1, n); memset(b, 0, n);
  struct timespec t0, t1; double best = 1e9;
  for (int k = 0; k < 9; ++k) {
    clock_gettime(CLOCK_MONOTONIC, &t0);
    for (size_t i = 0; i < n; ++i) b[i] = a[i] == 1 ? 255 : 0;
    clock_gettime(CLOCK_MONOTONIC, &t1);
    double s = (t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) / 1e9;
    if (s < best) best = s;
  }
  printf("%.4f\n", best + b[n / 2] * 0.0);
  return 0;
}
C
  cc -O0 -o "$dossier/passe" "$dossier/passe.c" && passe=$("$dossier/passe" "$octets")
fi

echo "page: $image (${largeur} x ${hauteur}, $((octets / 1024)) KiB at 8 bits)"
echo "recognize: median wall ${median} s over ${runs} runs, peak memory $((peak / 1024)) MiB"
if ((octets > 0)); then
  awk -v w="$median" -v p="$passe" -v k="$peak" -v o="$octets" 'BEGIN {
    if (p > 0) printf "one pass over the page: %.1f ms; recognition = %.1f passes\n", p * 1000, w / p;
    printf "peak memory = %.1f x the page'"'"'s 8-bit bytes\n", k * 1024 / o }'
fi
