#!/usr/bin/env bash
# Installs what is missing, builds Orvella Scan (Release) and recognises the bundled sample page:
# samples/clementi-sonatina.bmp in, out/clementi-sonatina.musicxml out.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DORVELLA_TESTS=OFF >/dev/null
cmake --build build-release -j"$(nproc)"
mkdir -p out
set +e
./build-release/orvella-scan recognize samples/clementi-sonatina.bmp -o out/clementi-sonatina.musicxml --sxf out/clementi-sonatina.sxf
status=$?
set -e
if [[ $status -eq 0 ]]; then
  echo "Wrote $(pwd)/out/clementi-sonatina.musicxml (score exchange file: out/clementi-sonatina.sxf)"
else
  echo "orvella-scan recognize ended with exit code $status (see the messages above)."
fi
exit $status
