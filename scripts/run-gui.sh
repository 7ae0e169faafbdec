#!/usr/bin/env bash
# Installs what is missing, builds Orvella Scan (Release) with its window program and starts the
# window on the bundled sample page (samples/clementi-sonatina.bmp as the first page of a new
# project). Needs a display (an X11 or Wayland session; on a machine without one, run it under
# xvfb-run or set QT_QPA_PLATFORM=vnc).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DORVELLA_TESTS=OFF >/dev/null
cmake --build build-release -j"$(nproc)" --target orvella-scan-gui
exec ./build-release/orvella-scan-gui samples/clementi-sonatina.bmp
