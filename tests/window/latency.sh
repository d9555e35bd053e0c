#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Key-to-present latency of the window frontend, measured by morventa itself
# (MORVENTA_LATENCY_LOG) under a private Xvfb: level keys typed with xdotool
# into the editor on the sample picture, then Q and Enter for a normal end.
#
#   tests/window/latency.sh [build folder] [keys] [scale]
#
# Prints the figures the program wrote: keys, p50_ms, p95_ms, max_ms.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
keys=${2:-300}
scale=${3:-2}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "latency.sh: $tool is missing (apt-get install xvfb xdotool)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=
prog_pid=
cleanup() {
  [ -n "$prog_pid" ] && kill "$prog_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it when it is ready.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1600x1000x24 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "latency.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

cp "$build/sample.zq" "$work/"
(cd "$work" && exec env -u MORVENTA_VIDEO -u SDL_VIDEODRIVER MORVENTA_SCALE="$scale" \
   MORVENTA_LATENCY_LOG="$work/latency.txt" "$build/morventa" -msample.zq -olatency.mml \
   >/dev/null 2>"$work/stderr") &
prog_pid=$!
win=
for _ in $(seq 100); do
  win=$(xdotool search --onlyvisible --pid "$prog_pid" --name '^morventa' 2>/dev/null | head -n1) && [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "latency.sh: no window" >&2; cat "$work/stderr" >&2; exit 1; }
xdotool windowfocus "$win"

# Red level up and down in turn: every key changes a register and the readout.
args=()
for ((i = 0; i < keys; i++)); do
  if ((i % 2)); then args+=(1); else args+=(7); fi
done
xdotool key --delay 20 "${args[@]}"
xdotool key --delay 100 q Return

for _ in $(seq 100); do kill -0 "$prog_pid" 2>/dev/null || break; sleep 0.1; done
wait "$prog_pid" || true
prog_pid=
cat "$work/latency.txt"
