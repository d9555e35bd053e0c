#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build under Wine, against the Linux build: the same keys and
# files must give the same bytes (scripts, text dumps, console logs,
# screenshots, pictures, GIFs, exit statuses and messages), a window must
# open under Xvfb and take keys, and a Japanese picture name must be found.
# The GoogleTest programs stay Linux's: they fork and use POSIX throughout;
# what they cover in the portable code is the same code here, so these
# tests compare whole runs instead.
#   windows/test.sh OUT
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "$1")
jobs=$(nproc 2>/dev/null || echo 2)

bash "$here/windows/build.sh" "$out" || exit 1
# The Linux build to compare with (setup.sh test has made it already in CI;
# MV_LINUX_BUILD names another folder for it).
lin=${MV_LINUX_BUILD:-$here/build}
cmake -S "$here" -B "$lin" -G Ninja >/dev/null || exit 1
cmake --build "$lin" -j "$jobs" --target morventa morventa_open zq zqconv fadeview sample_picture >/dev/null || exit 1
win=$out/zip/morventa

# A fresh Wine prefix for the tests, in the build folder.
source "$here/windows/wine_env.sh" "$out"
export WINEPREFIX=$out/wine-test
rm -rf "$WINEPREFIX"
wine_prefix_ready

work=$(mktemp -d "${TMPDIR:-/tmp}/mv-wintest-XXXXXX")
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wineserver -k 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

passed=0
failed=()
ok() { passed=$((passed + 1)); echo "ok   $1"; }
bad() { failed+=("$1"); echo "FAIL $1${2:+: $2}"; }

# run_pair NAME KEYS ARGS...: morventa headless in a folder each, Linux and
# Windows, with the sample picture; every output must match.
run_pair() {
  local name=$1 keys=$2; shift 2
  local l=$work/$name/linux w=$work/$name/windows
  mkdir -p "$l" "$w"
  cp "$lin/sample.zq" "$l/"
  cp "$lin/sample.zq" "$w/"
  (cd "$l" && printf '%b' "$keys" | MORVENTA_VIDEO=headless MORVENTA_TEXT_DUMP=dump.txt \
     MORVENTA_CONSOLE_LOG=console.log MORVENTA_SCREENSHOT=shot.png "$lin/morventa" "$@" >stdout 2>stderr
   echo $? >status)
  (cd "$w" && printf '%b' "$keys" | MORVENTA_VIDEO=headless MORVENTA_TEXT_DUMP=dump.txt \
     MORVENTA_CONSOLE_LOG=console.log MORVENTA_SCREENSHOT=shot.png wine "$win/morventa.exe" "$@" >stdout 2>stderr
   echo $? >status)
  local diff=""
  for f in $(cd "$l" && ls); do
    [ "$f" = sample.zq ] && [ ! -e "$l/out.mml" ] && continue
    cmp -s "$l/$f" "$w/$f" || diff+=" $f"
  done
  for f in $(cd "$w" && ls); do [ -e "$l/$f" ] || diff+=" +$f"; done
  if [ -z "$diff" ]; then ok "morventa $name"; else bad "morventa $name" "differs in$diff"; fi
}

# Each part in windows/tests/ checks one side of the build and reports
# through ok and bad; they run in this order (MV_WINDOWS_PARTS picks some,
# for a quicker look at one).
for mv_part in ${MV_WINDOWS_PARTS:-keyed_runs tools pictures text window launcher package scripts placement}; do
  source "$here/windows/tests/$mv_part.sh"
done

echo "windows: $passed passed, ${#failed[@]} failed"
if [ ${#failed[@]} -gt 0 ]; then
  printf '  %s\n' "${failed[@]}" >&2
  echo "kept for a look: $work" >&2
  trap - EXIT
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  exit 1
fi
