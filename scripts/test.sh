#!/usr/bin/env bash
# Installs what is missing, builds Orvella Scan with AddressSanitizer and UndefinedBehaviorSanitizer
# (warnings as errors), runs the whole test suite, then a short fuzzing run of every reader.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --tests
# Keep the suite away from the real home: every test also makes its own folder below this one.
export ORVELLA_HOME="${ORVELLA_HOME:-$(mktemp -d -t orvella-ci-XXXXXX)}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-allocator_may_return_null=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
python3 scripts/check-layers.py
cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVELLA_SANITIZE=ON -DORVELLA_WERROR=ON >/dev/null
cmake --build build-tests -j"$(nproc)"
ctest --test-dir build-tests -j"$(nproc)" --output-on-failure --timeout 300
# The archive command through a real one-node Slurm on loopback: 20 pages as a job array, a task
# cancelled midway, a retry (installs slurm-wlm and munge when missing; about a minute, bounded).
timeout 900 bash scripts/archive-slurm-test.sh build-tests/orvella-scan
# A short fuzzing run of every reader's harness (clang build in build-fuzz), so that a reader that
# crashes on hostile input fails CI too.
bash scripts/fuzz-short.sh "${ORVELLA_FUZZ_SECONDS:-15}"
