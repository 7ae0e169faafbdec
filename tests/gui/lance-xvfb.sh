#!/usr/bin/env bash
# Runs a window test on a virtual X server of its own: Xvfb picks a free display (-displayfd), the
# test runs there under a time limit, and the server is stopped whatever happened.
# usage: lance-xvfb.sh SECONDS PROGRAM [ARGUMENTS...]
set -u
limite=$1
shift
if ! command -v Xvfb >/dev/null; then
  echo "lance-xvfb: Xvfb is missing (Debian package xvfb; bash scripts/setup.sh --tests installs it)" >&2
  exit 1
fi
fifo=$(mktemp -u -t xvfb-display-XXXXXX)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
serveur=$!
# The display number, or nothing when the server ended first (bounded by the same limit).
affichage=$(timeout "$limite" head -n 1 "$fifo")
rm -f "$fifo"
if [[ -z $affichage ]]; then
  kill "$serveur" 2>/dev/null
  wait "$serveur" 2>/dev/null
  echo "lance-xvfb: Xvfb did not start" >&2
  exit 1
fi
DISPLAY=":$affichage" QT_QPA_PLATFORM=xcb timeout --kill-after=10 "$limite" "$@"
code=$?
kill "$serveur" 2>/dev/null
wait "$serveur" 2>/dev/null
exit $code
