#!/usr/bin/env bash
# Installs what building (and, with --tests, testing; with --fuzz, the clang fuzzing build) Orvella
# Scan needs, with apt-get, only when something is missing, so that a second run costs a few dpkg
# queries.
set -euo pipefail

# Packages needed to build and run the program.
BUILD_PACKAGES=(
  cmake g++ make pkg-config
  libtiff-dev libfreetype-dev
  libpng-dev libjpeg62-turbo-dev  # PNG and JPEG page images
  libpoppler-cpp-dev libpoppler-private-dev  # PDF pages: rendering, and what a page draws
  libcli11-dev nlohmann-json3-dev
  libssl-dev  # SHA-256 (libcrypto) of the archive command's inputs
  lilypond-fonts  # the music font (Emmentaler) the engine draws and measures characters with
  libsane-dev sane-utils  # scanner acquisition (SANE) and its test device
  qt6-base-dev qt6-qpa-plugins fonts-dejavu-core  # the window program orvella-scan-gui (Qt 6 Widgets, its X11 platform plugin, a text font); the engine never links it
)
# Packages needed only by the test suite.
TEST_PACKAGES=(
  googletest libgtest-dev
  python3
  locales  # locale sources: the tagged-file test builds a decimal-comma locale from them
  musescore3   # real-client test: MuseScore imports the MusicXML we write
  slurm-wlm munge  # the archive command's test through a one-node Slurm on loopback
  xvfb xauth   # the window program's tests run in a real window on a virtual X server
)

# Packages needed only by the optional fuzzing build (CXX=clang++, -DORVELLA_FUZZ=ON).
FUZZ_PACKAGES=(
  clang libclang-rt-14-dev
)

packages=("${BUILD_PACKAGES[@]}")
for argument in "$@"; do
  case "$argument" in
    --tests) packages+=("${TEST_PACKAGES[@]}") ;;
    --fuzz) packages+=("${FUZZ_PACKAGES[@]}") ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# SANE's virtual "test" scanner, which the scan tests and a machine without hardware acquire from.
SANE_DLL_CONF=/etc/sane.d/dll.conf
if [[ -f $SANE_DLL_CONF ]] && ! grep -qx "test" "$SANE_DLL_CONF"; then
  echo "setup: enabling SANE's test device in $SANE_DLL_CONF"
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  echo "test" | $SUDO tee -a "$SANE_DLL_CONF" >/dev/null
fi
