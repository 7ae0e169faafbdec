#!/usr/bin/env bash
# Installs what is missing, builds Orvella Scan (Release) and recognises the bundled sample page:
# samples/c-major-scale.bmp in, out/c-major-scale.musicxml out.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DORVELLA_TESTS=OFF >/dev/null
cmake --build build-release -j"$(nproc)"
mkdir -p out
set +e
./build-release/orvella-scan recognize samples/c-major-scale.bmp -o out/c-major-scale.musicxml --sxf out/c-major-scale.sxf
status=$?
set -e
if [[ $status -eq 0 ]]; then
  echo "Wrote out/c-major-scale.musicxml"
else
  echo "orvella-scan recognize ended with exit code $status (see the messages above)."
fi
exit $status
