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
# The Linux build to compare with (setup.sh test has made it already in CI).
cmake -S "$here" -B "$here/build" -G Ninja >/dev/null || exit 1
cmake --build "$here/build" -j "$jobs" --target morventa zq zqconv fadeview sample_picture >/dev/null || exit 1
lin=$here/build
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

echo "== morventa: the same keys, the same bytes"
run_pair level-and-snapshot '7778\x39Xa comment\rQ\r' -msample.zq -oout.mml
run_pair plain-fade 'B1\r\rfade out\rQ\r' -msample.zq -oout.mml -c4
run_pair synchronised-fade 'W0\r8\rwhite in\rP\r\rQ\r' -msample.zq -oout.mml -G -c3
run_pair quit 'Q\r' -msample.zq -oout.mml
run_pair end-of-keys '5' -msample.zq -oout.mml
run_pair usage '' -?
run_pair missing-picture 'Q\r' -mnothing.zq -oout.mml

# English by the locale, from the zip's own catalogue.
en=$work/english
mkdir -p "$en"
(cd "$en" && env -u LC_ALL LANG=en_US.UTF-8 MORVENTA_VIDEO=headless "$lin/morventa" -? </dev/null >linux.out 2>&1
 env -u LC_ALL LANG=en_US.UTF-8 MORVENTA_VIDEO=headless wine "$win/morventa.exe" -? </dev/null >windows.out 2>&1)
if grep -q 'Palette maker' "$en/windows.out" && cmp -s "$en/linux.out" "$en/windows.out"; then
  ok "morventa in English"
else
  bad "morventa in English" "not the same text"
fi
# With no locale variable at all, Windows' own display language decides
# (English in Wine's default prefix).
(cd "$en" && env -u LC_ALL -u LC_MESSAGES -u LANG -u LANGUAGE MORVENTA_VIDEO=headless wine "$win/morventa.exe" -? \
   </dev/null >windows-own.out 2>&1)
if cmp -s "$en/linux.out" "$en/windows-own.out"; then
  ok "morventa in Windows' own language"
else
  bad "morventa in Windows' own language" "not the English text"
fi

echo "== a Japanese picture name"
jp=$work/japanese
mkdir -p "$jp/linux" "$jp/windows"
cp "$lin/sample.zq" "$jp/linux/画像.zq"
cp "$lin/sample.zq" "$jp/windows/画像.zq"
(cd "$jp/linux" && printf 'B1\r\r\rQ\r' | MORVENTA_VIDEO=headless MORVENTA_TEXT_DUMP=dump.txt "$lin/morventa" -m画像.zq -oout.mml >/dev/null 2>&1)
(cd "$jp/windows" && printf 'B1\r\r\rQ\r' | MORVENTA_VIDEO=headless MORVENTA_TEXT_DUMP=dump.txt wine "$win/morventa.exe" -m画像.zq -oout.mml >/dev/null 2>&1)
if LC_ALL=C grep -aq "$(printf 'zq(\x89\xe6\x91\x9c.zq)')" "$jp/windows/out.mml" 2>/dev/null && cmp -s "$jp/linux/out.mml" "$jp/windows/out.mml" &&
   cmp -s "$jp/linux/dump.txt" "$jp/windows/dump.txt" && ! grep -q 'not found' "$jp/windows/dump.txt"; then
  ok "picture 画像.zq found and named in the script"
else
  bad "picture 画像.zq" "not found or not the same script"
fi

echo "== a picture and a script on another drive"
# C: is the test prefix's own drive; the run stands on Z:, where / is.
dv=$WINEPREFIX/drive_c/mvtest
mkdir -p "$dv/pics" "$work/drive"
cp "$lin/sample.zq" "$dv/pics/"
(cd "$work/drive" && printf 'B1\r\r\rQ\r' | MORVENTA_VIDEO=headless MORVENTA_TEXT_DUMP=dump.txt \
   wine "$win/morventa.exe" '-mC:\mvtest\pics\sample.zq' '-oC:\mvtest\pics\out.mml' >/dev/null 2>&1)
if grep -q 'zq(sample.zq)' "$dv/pics/out.mml" 2>/dev/null; then
  ok "picture and script at C:\\mvtest\\pics"
else
  bad "drive path" "C:\\mvtest\\pics\\sample.zq not read or the script not written there"
fi

echo "== zqconv and fadeview: the same pictures and GIFs"
z=$work/tools
mkdir -p "$z"
cp "$lin/sample.zq" "$z/"
conv_pair() {  # conv_pair NAME OUTPUT ARGS... (paths inside $z)
  local name=$1 target=$2; shift 2
  (cd "$z" && "$lin/zqconv" "$@" "linux-$target" >/dev/null 2>"linux-$name.err"; echo $? >"linux-$name.status")
  (cd "$z" && wine "$win/zqconv.exe" "$@" "windows-$target" >/dev/null 2>"windows-$name.err"; echo $? >"windows-$name.status")
  if [ -s "$z/linux-$target" ] && cmp -s "$z/linux-$target" "$z/windows-$target" &&
     cmp -s "$z/linux-$name.status" "$z/windows-$name.status"; then
    ok "zqconv $name"
  else
    bad "zqconv $name" "outputs differ"
  fi
}
conv_pair zq-to-png sample.png sample.zq
(cd "$z" && cp linux-sample.png picture.png)
conv_pair png-to-zq back.zq picture.png
# A photograph-like picture: quantized by libimagequant on either side.
python3 - "$z/photo.png" <<'EOF'
import sys, zlib, struct
w, h = 96, 64
rows = b''.join(b'\0' + bytes(v for x in range(w) for v in ((x * 8) % 256, (y * 4) % 256, ((x + y) * 3) % 256)) for y in range(h))
def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
open(sys.argv[1], 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b''))
EOF
conv_pair quantized photo.zq --quantize photo.png
conv_pair quantized-no-dither photo8.zq --quantize --no-dither -c8 photo.png
# An output that is there already is replaced (not taken for the input).
conv_pair replaces-its-output sample.png sample.zq

# A script with both forms, written by Linux morventa above.
cp "$work/synchronised-fade/linux/out.mml" "$z/sync.mml"
cp "$work/plain-fade/linux/out.mml" "$z/plain.mml"
for s in sync plain; do
  (cd "$z" && "$lin/fadeview" -o "linux-$s.gif" "$s.mml" >/dev/null 2>&1
   "$lin/fadeview" --sheet="linux-$s-sheet.png" "$s.mml" >/dev/null 2>&1
   "$lin/fadeview" --list "$s.mml" >"linux-$s.list" 2>&1)
  (cd "$z" && wine "$win/fadeview.exe" -o "windows-$s.gif" "$s.mml" >/dev/null 2>&1
   wine "$win/fadeview.exe" --sheet="windows-$s-sheet.png" "$s.mml" >/dev/null 2>&1
   wine "$win/fadeview.exe" --list "$s.mml" >"windows-$s.list" 2>&1)
  for f in "$s.gif" "$s-sheet.png" "$s.list"; do
    if [ -s "$z/linux-$f" ] && cmp -s "$z/linux-$f" "$z/windows-$f"; then ok "fadeview $f"; else bad "fadeview $f" "outputs differ"; fi
  done
done
# Written again over the GIF it wrote.
if (cd "$z" && wine "$win/fadeview.exe" -o windows-sync.gif sync.mml >/dev/null 2>&1) && cmp -s "$z/linux-sync.gif" "$z/windows-sync.gif"; then
  ok "fadeview replaces its output"
else
  bad "fadeview replaces its output" "refused or differs"
fi

echo "== the window under Xvfb"
# Wine's desktop process, started by the runs above without a display,
# would keep every window off the X server: a fresh Wine session.
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
for n in $(seq 90 140); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=:$n; break; }; done
Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
# One window run: keys typed into it once it is up; true when the script
# holds what was typed and the program ended with status 0.
window_run() {  # window_run FOLDER
  local wd=$1 runner wid=
  mkdir -p "$wd"
  cp "$lin/sample.zq" "$wd/"
  (cd "$wd" && DISPLAY=$display MORVENTA_TEXT_DUMP=dump.txt wine "$win/morventa.exe" -msample.zq -oout.mml >stdout 2>stderr; echo $? >status) &
  runner=$!
  for _ in $(seq 150); do
    wid=$(DISPLAY=$display xdotool search --onlyvisible --name '^morventa' 2>/dev/null | head -1)
    [ -n "$wid" ] && break
    sleep 0.2
  done
  if [ -n "$wid" ]; then
    echo yes >"$wd/opened"
    sleep 1.5  # the first frames of a Direct3D window under Wine may be black and deaf
    DISPLAY=$display xdotool windowfocus --sync "$wid" 2>/dev/null
    DISPLAY=$display xdotool type --delay 60 --window "$wid" 'X' 2>/dev/null
    DISPLAY=$display xdotool type --delay 60 --window "$wid" 'typed' 2>/dev/null
    DISPLAY=$display xdotool key --delay 60 --window "$wid" Return 2>/dev/null
    DISPLAY=$display xdotool type --delay 60 --window "$wid" 'Q' 2>/dev/null
    DISPLAY=$display xdotool key --delay 60 --window "$wid" Return 2>/dev/null
  fi
  for _ in $(seq 100); do kill -0 "$runner" 2>/dev/null || break; sleep 0.2; done
  if kill -0 "$runner" 2>/dev/null; then
    wineserver -k 2>/dev/null
    wait "$runner" 2>/dev/null
  fi
  [ -n "$wid" ] && grep -q '^c:typed;' "$wd/out.mml" 2>/dev/null && [ "$(cat "$wd/status" 2>/dev/null)" = 0 ]
}
# A second run only when the first lost its keys to a window not yet ready.
if window_run "$work/window" || { wineserver -k 2>/dev/null; wineserver -w 2>/dev/null; window_run "$work/window-again"; }; then
  ok "window opens and takes keys (X with a comment, Q, Enter; status 0)"
elif [ -e "$work/window/opened" ]; then
  bad "window keys" "the keys did not arrive ($(head -3 "$work/window/stderr" 2>/dev/null))"
else
  bad "window" "no window opened ($(head -3 "$work/window/stderr" 2>/dev/null))"
fi

echo "windows: $passed passed, ${#failed[@]} failed"
if [ ${#failed[@]} -gt 0 ]; then
  printf '  %s\n' "${failed[@]}" >&2
  echo "kept for a look: $work" >&2
  trap - EXIT
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  exit 1
fi
