#!/usr/bin/env bash
# Builds every libFuzzer harness (targets named fuzz_*) with clang into build-fuzz and runs each
# for a short while: a smoke run for CI, not a fuzzing campaign.
#
#   scripts/fuzz-short.sh [SECONDS]     (default 30 seconds per harness)
#
# For a harness fuzz_NAME, the seeds are read from tests/fuzz/corpus/fuzz_NAME when that folder
# exists (it is never written to), and tests/fuzz/fuzz_NAME.dict is passed as its dictionary when
# it exists. New inputs go to build-fuzz/corpus/fuzz_NAME, findings to build-fuzz/findings/.
# Exit status: 0 when no harness found anything, 1 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
bash scripts/setup.sh --fuzz
build="build-fuzz"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVELLA_FUZZ=ON \
  -DORVELLA_TESTS=OFF >/dev/null
mapfile -t targets < <(cmake --build "$build" --target help | grep -oE '\bfuzz_[A-Za-z0-9_]+' | sort -u)
if ((${#targets[@]} == 0)); then
  echo "fuzz-short: no fuzz_* target" >&2
  exit 1
fi
cmake --build "$build" --target "${targets[@]}" -j"$(nproc)"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
failed=()
for name in "${targets[@]}"; do
  program=$(find "$build" -type f -perm -u+x -name "$name" | head -n 1)
  if [[ -z "$program" ]]; then
    echo "fuzz-short: $name was built but not found" >&2
    failed+=("$name")
    continue
  fi
  corpus="$build/corpus/$name"
  findings="$build/findings/$name"
  mkdir -p "$corpus" "$findings"
  arguments=(-max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1
             -artifact_prefix="$findings/" "$corpus")
  [[ -d "tests/fuzz/corpus/$name" ]] && arguments+=("tests/fuzz/corpus/$name")
  [[ -f "tests/fuzz/$name.dict" ]] && arguments=(-dict="tests/fuzz/$name.dict" "${arguments[@]}")
  echo "fuzz-short: $name for ${seconds}s"
  if ! "$program" "${arguments[@]}"; then
    echo "fuzz-short: $name found a problem; see $findings" >&2
    failed+=("$name")
  fi
done
if ((${#failed[@]})); then
  echo "fuzz-short: findings in ${failed[*]}" >&2
  exit 1
fi
echo "fuzz-short: ${#targets[@]} harness(es) ran clean"
