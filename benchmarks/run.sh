#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds morventa in Release with its benchmarks and prints the figures a
# user feels, each beside its goal: headless key throughput, start-up to the
# first key read, peak memory of a headless session, zqconv's pictures beside
# djpeg, dwebp and vipsthumbnail (whole processes, medians of several runs),
# then the kernel benchmarks (Google Benchmark, medians of repetitions).
# Prints figures; checks nothing.
#
#   benchmarks/run.sh [BUILD_DIR]        default: build-bench beside this folder
#   RUNS=9 KEYS=2000000 benchmarks/run.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
runs=${RUNS:-7}             # whole-process runs per figure (start-up: twice as many)
keys=${KEYS:-1000000}       # level keys in the long session
reps=${REPS:-5}             # benchmark repetitions

KEY_GOAL=200000             # keys per second, at least
START_GOAL_MS=8             # milliseconds, at most
SESSION_RATIO_GOAL=3        # a one-key session against /bin/true, at most
DISPLAYER_GOAL_MS=3         # milliseconds, at most
MEM_GOAL_KIB=16384          # 16 MiB, at most
COMPOSE_GOAL_US=250
TRANSITION_GOAL_MS=5
PICTURE_GOAL_MS=5
QUANTIZE_GOAL_MS=150

# ---- tools ----
if [ ! -x /usr/bin/time ]; then
  if [ "$(id -u)" = 0 ]; then
    echo "installing the Debian package time (GNU time, for peak memory)"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq time >/dev/null
  else
    echo "peak memory needs GNU time: sudo apt-get install -y time" >&2
  fi
fi

# ---- build ----
echo "building in Release: $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DMORVENTA_BENCHMARKS=ON -DMORVENTA_TESTS=OFF >/dev/null
cmake --build "$build" --target morventa zq morventa_window morventa_media zqconv sample_picture morventa_bench fadeview \
  fadeview_window plain_gif >/dev/null

work=$(mktemp -d /tmp/morventa-bench-XXXXXX)
segment=/dev/shm/${work##*/}  # a screen for the displayer runs; not a name the programs sweep
gifwork=  # the GIF comparison's folder, in memory when /dev/shm takes one
trap 'rm -rf "$work" ${gifwork:+"$gifwork"}; rm -f "$segment"' EXIT
cp "$build/sample.zq" "$work/"
cd "$work"
export MORVENTA_VIDEO=headless
unset MORVENTA_SCREENSHOT MORVENTA_TEXT_DUMP MORVENTA_CONSOLE_LOG
prog=$build/morventa

# ---- helpers ----
# Wall clock in microseconds (bash 5), read without starting a subshell.
now_us() { local t=$EPOCHREALTIME; printf -v "$1" '%s' "${t/./}"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
verdict() { awk -v v="$1" -v g="$2" -v d="$3" 'BEGIN { ok = d == "max" ? v <= g : v >= g; print ok ? "ok" : "MISSED" }'; }
row() {  # row LABEL FIGURE [GOAL VERDICT]
  if [ -n "${3:-}" ]; then printf '  %-52s %16s   goal %-14s %s\n' "$1" "$2" "$3" "$4"
  else printf '  %-52s %16s\n' "$1" "$2"; fi
}

# One session: stdin from a file, output dropped; prints its wall time in us.
session_us() {
  local t0 t1
  now_us t0
  "$prog" -msample.zq <"$1" >/dev/null 2>&1 || true
  now_us t1
  echo $(( t1 - t0 ))
}

# Start-up to the first key read: the program starts with its standard input
# on an empty pipe (a FIFO whose writer we hold), and /proc/PID/syscall is
# polled (about every 20 us) until the process blocks in read(0, ...), which
# the headless frontend calls only for the first key. The time runs from
# just before the fork to the first poll that sees it blocked; it covers the
# exec, the dynamic linking, the graphics start, the displayer run on the
# picture (its own exec included), the menu bar and the first readout.
# Closing the pipe then ends the session (status 3).
startup_us() {
  local fifo=$work/keys.fifo t0 t1 pid sc fd
  rm -f "$fifo"
  mkfifo "$fifo"
  now_us t0
  "$prog" -msample.zq <"$fifo" >/dev/null 2>&1 &
  pid=$!
  exec 3>"$fifo"
  while :; do
    if ! read -r sc fd _ <"/proc/$pid/syscall" 2>/dev/null; then
      sc=gone
      break
    fi
    [[ $sc == 0 && $fd == 0x0 ]] && break
    now_us t1
    if (( t1 - t0 > 10000000 )); then  # ended early, or stuck: no figure
      sc=gone
      break
    fi
  done
  now_us t1
  exec 3>&-
  wait "$pid" || true
  if [ "$sc" = gone ]; then echo "failed"; else echo $(( t1 - t0 )); fi
}

# One displayer run as morventa starts it: zq.exe on the sample picture,
# drawing into a screen segment made here (head: "MVSC", version 1, 640 x
# 400; serial, registers and pixels zero). Covers the exec, the dynamic
# linking, reading, decoding and drawing; prints its wall time in us.
displayer_us() {
  local t0 t1
  now_us t0
  MORVENTA_SCREEN_SHM=/${segment##*/} "$build/zq.exe" sample.zq >/dev/null 2>&1 || true
  now_us t1
  echo $(( t1 - t0 ))
}

printf 'Q\r' >one.keys
awk -v n="$keys" 'BEGIN { s = ""; for (i = 0; i < 512; i++) s = s "71"; m = int(n / 1024);
  for (i = 0; i < m; i++) printf "%s", s; for (i = m * 1024; i < n; i++) printf "%s", (i % 2) ? "1" : "7";
  printf "Q\r" }' >many.keys
keys=$(( $(wc -c <many.keys) - 2 ))

echo
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'),"
echo "  load average $(cut -d' ' -f1-3 /proc/loadavg) at the start (other work on the machine widens the spread)"
echo
echo "whole processes (headless, on the sample picture, 640 x 400):"

# ---- key throughput ----
# The two sessions in turn, so that a change of the machine's load falls on both.
session_us one.keys >/dev/null   # warm the page cache
: >one.us
: >many.us
for _ in $(seq "$runs"); do
  session_us one.keys >>one.us
  session_us many.keys >>many.us
done
one=$(median <one.us)
many=$(median <many.us)
rate=$(awk -v k="$keys" -v a="$many" -v b="$one" 'BEGIN { printf "%d", k / ((a - b) / 1e6) }')
row "key throughput ($keys level keys, each refreshed)" "$rate keys/s" ">= $KEY_GOAL" "$(verdict "$rate" "$KEY_GOAL" min)"
row "  session of $keys keys, median of $runs" "$(awk -v v="$many" 'BEGIN { printf "%.1f ms", v / 1000 }')"
row "  session of one key (Q), median of $runs" "$(awk -v v="$one" 'BEGIN { printf "%.1f ms", v / 1000 }')"

# ---- a one-key session against /bin/true ----
# The whole one-key session (start, the displayer's run, the bar, Q, the
# last wait, the end) beside /bin/true started the same way (the same shell
# fork and exec, standard input from the same file, output dropped), in
# turn, so that the machine's load falls on both alike. The ratio of the
# medians, and the median of the pairs' ratios.
true_us() {
  local t0 t1
  now_us t0
  /bin/true <one.keys >/dev/null 2>&1 || true
  now_us t1
  echo $(( t1 - t0 ))
}
: >pair_true.us
: >pair_one.us
: >pair.ratio
for _ in $(seq $(( runs * 6 ))); do
  a=$(true_us)
  b=$(session_us one.keys)
  echo "$a" >>pair_true.us
  echo "$b" >>pair_one.us
  awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f\n", b / a }' >>pair.ratio
done
t_med=$(median <pair_true.us)
o_med=$(median <pair_one.us)
ratio=$(awk -v a="$t_med" -v b="$o_med" 'BEGIN { printf "%.2f", b / a }')
row "one-key session / /bin/true, medians of $(( runs * 6 )) pairs" "$ratio x" "<= $SESSION_RATIO_GOAL x" "$(verdict "$ratio" "$SESSION_RATIO_GOAL" max)"
row "  the session, /bin/true" "$(awk -v a="$o_med" -v b="$t_med" 'BEGIN { printf "%.2f ms, %.2f ms", a / 1000, b / 1000 }')"
row "  median of the pairs' ratios" "$(median <pair.ratio) x"

# ---- start-up ----
starts=$(for _ in $(seq $(( runs * 2 ))); do startup_us; done)
if grep -q failed <<<"$starts"; then
  row "start-up to the first key read" "not measured" "<= $START_GOAL_MS ms" "(no first key read seen)"
else
  s_med=$(median <<<"$starts")
  s_min=$(sort -n <<<"$starts" | head -1)
  s_max=$(sort -n <<<"$starts" | tail -1)
  ms=$(awk -v v="$s_med" 'BEGIN { printf "%.1f", v / 1000 }')
  row "start-up to the first key read, median of $(( runs * 2 ))" "$ms ms" "<= $START_GOAL_MS ms" "$(verdict "$ms" "$START_GOAL_MS" max)"
  row "  fastest, slowest" "$(awk -v a="$s_min" -v b="$s_max" 'BEGIN { printf "%.1f, %.1f ms", a / 1000, b / 1000 }')"
fi

# ---- the displayer run by morventa ----
{ printf 'MVSC\001\000\000\000\200\002\000\000\220\001\000\000'; head -c $(( 256068 - 16 )) /dev/zero; } >"$segment"
displayer_us >/dev/null
runs_d=$(for _ in $(seq $(( runs * 4 ))); do displayer_us; done)
d_ms=$(median <<<"$runs_d" | awk '{ printf "%.1f", $1 / 1000 }')
row "displayer run by morventa (zq.exe into the screen), median of $(( runs * 4 ))" "$d_ms ms" "<= $DISPLAYER_GOAL_MS ms" "$(verdict "$d_ms" "$DISPLAYER_GOAL_MS" max)"
row "  fastest, slowest" "$(sort -n <<<"$runs_d" | awk 'NR == 1 { a = $1 } { b = $1 } END { printf "%.1f, %.1f ms", a / 1000, b / 1000 }')"
rm -f "$segment"

# ---- fadeview's start ----
# Whole processes in turn, so that a change of load falls on all three:
# /bin/true (a dynamically linked C program), fadeview --version, and
# fadeview on a 16-frame black-in of the sample picture to a GIF. fadeview
# maps SDL only when a window opens, from its module.
FADEVIEW_START_GOAL=2       # fadeview --version, at most this many times /bin/true
wall_us() { local t0 t1; now_us t0; "$@" >/dev/null 2>&1 || true; now_us t1; echo $(( t1 - t0 )); }
printf 'b0\r\rq\r' | "$prog" -msample.zq -ofade16.mml >/dev/null 2>&1 || true
: >true.us; : >version.us; : >gif16.us
for _ in $(seq $(( runs * 4 ))); do
  wall_us /bin/true >>true.us
  wall_us "$build/fadeview" --version >>version.us
  wall_us "$build/fadeview" -o fade16.gif fade16.mml >>gif16.us
done
t_true=$(median <true.us); t_version=$(median <version.us); t_gif=$(median <gif16.us)
ratio=$(awk -v a="$t_version" -v b="$t_true" 'BEGIN { printf "%.2f", a / b }')
row "fadeview --version, median of $(( runs * 4 ))" "$(awk -v v="$t_version" 'BEGIN { printf "%.1f ms", v / 1000 }')"
row "  against /bin/true ($(awk -v v="$t_true" 'BEGIN { printf "%.1f ms", v / 1000 }'))" "$ratio x" "<= $FADEVIEW_START_GOAL x" "$(verdict "$ratio" "$FADEVIEW_START_GOAL" max)"
row "fadeview -o, 16-frame fade to GIF (whole run), median" "$(awk -v v="$t_gif" 'BEGIN { printf "%.1f ms", v / 1000 }')"

# ---- zqconv --fit on a large photograph ----
# An 8.3-megapixel PNG (3840 x 2160, plasma hues with noise, made with
# ImageMagick) quantized and fitted: the largest peak memory of the runs
# and the median wall time.
FIT_MEM_GOAL_KIB=16384
if command -v convert >/dev/null 2>&1 && [ -x /usr/bin/time ]; then
  convert -size 960x540 -seed 1 plasma:fractal -resize 400% -seed 2 -attenuate 0.3 +noise Uniform -depth 8 big.png
  for _ in $(seq "$runs"); do
    /usr/bin/time -f '%M %e' -o fit.out "$build/zqconv" --quantize --fit big.png big.zq >/dev/null 2>&1 || true
    tail -1 fit.out
  done >fit.runs
  kib=$(cut -d' ' -f1 fit.runs | sort -n | tail -1)
  row "zqconv --quantize --fit, 3840 x 2160 PNG: peak memory" "$(awk -v v="$kib" 'BEGIN { printf "%.1f MiB", v / 1024 }')" "<= 16 MiB" "$(verdict "$kib" "$FIT_MEM_GOAL_KIB" max)"
  row "  wall time, median of $runs" "$(cut -d' ' -f2 fit.runs | median) s"
else
  row "zqconv --quantize --fit, 3840 x 2160 PNG: peak memory" "not measured" "<= 16 MiB" "(no ImageMagick or GNU time)"
fi

# ---- zqconv's pictures beside the peers ----
# Each format through its own decoder. A 7000 x 4500 photograph (plasma
# hues with noise, made with ImageMagick) as a JPEG (cjpeg -quality 90) and
# a lossy WebP (cwebp -q 80), fitted and quantized by zqconv beside the
# decoders' own tools scaling it (djpeg -scale 1/4, dwebp -scale to the
# fitted size); a 1920 x 1080 JPEG beside vipsthumbnail -s 640x400; the
# start of zqconv -q on a small JPEG beside the same on a small PNG. Whole
# processes in turn, RUNS x 2 each, medians; peaks by GNU time, the largest
# of the runs.
PIC_MEM_GOAL_KIB=32768      # 32 MiB for the 7000 x 4500 fits
PIC_PEER_GOAL=2             # at most this many times djpeg's / dwebp's time
VIPS_GOAL=0.5               # the 1920 x 1080 JPEG, at most this many times vipsthumbnail's
SMALL_GOAL=1.3              # a small JPEG's start, at most this many times a small PNG's
echo
echo "zqconv's pictures beside the peers (whole processes, median of $(( runs * 2 )) each, in turn):"
peer_tools=(convert cjpeg djpeg cwebp dwebp vipsthumbnail)
missing_tools=""
for t in "${peer_tools[@]}"; do command -v "$t" >/dev/null || missing_tools+=" $t"; done
if [ -z "$missing_tools" ] && [ -x /usr/bin/time ]; then
  convert -size 1750x1125 -seed 1 plasma:fractal -resize 400% -seed 2 -attenuate 0.3 +noise Uniform -depth 8 photo.ppm
  cjpeg -quality 90 photo.ppm >photo.jpg
  cwebp -quiet -q 80 photo.ppm -o photo.webp
  convert photo.ppm -resize 1920x1080! -depth 8 hd.ppm
  cjpeg -quality 90 hd.ppm >hd.jpg
  convert -size 64x40 -seed 3 plasma:fractal -depth 8 small.ppm
  cjpeg -quality 90 small.ppm >small.jpg
  convert small.ppm small.png
  rm -f photo.ppm hd.ppm small.ppm
  # pair_us OUT_A OUT_B "A..." "B...": the two commands in turn, their wall times in us.
  pair_us() {
    local a=$1 b=$2 ca=$3 cb=$4 t0 t1 t2
    : >"$a"; : >"$b"
    eval "$ca" >/dev/null 2>&1; eval "$cb" >/dev/null 2>&1  # warm the page cache
    for _ in $(seq $(( runs * 2 ))); do
      now_us t0; eval "$ca" >/dev/null 2>&1; now_us t1; eval "$cb" >/dev/null 2>&1; now_us t2
      echo $(( t1 - t0 )) >>"$a"; echo $(( t2 - t1 )) >>"$b"
    done
  }
  peak_kib() { for _ in $(seq "$runs"); do /usr/bin/time -f '%M' -o mem.out "$@" >/dev/null 2>&1; tail -1 mem.out; done | sort -n | tail -1; }
  ms() { awk -v v="$1" 'BEGIN { printf "%.1f", v / 1000 }'; }
  ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
  fitted=$("$build/zqconv" -q --fit photo.webp fit.zq | sed -n 's/.* to \([0-9]*\) x \([0-9]*\) .*/\1 \2/p')
  for kind in jpg webp; do
    if [ "$kind" = jpg ]; then peer="djpeg -scale 1/4 -outfile /dev/null photo.jpg"; peer_name="djpeg -scale 1/4"
    else peer="dwebp -quiet -scale $fitted -ppm photo.webp -o /dev/null"; peer_name="dwebp -scale"; fi
    pair_us z.us p.us "'$build/zqconv' -q --fit photo.$kind fit.zq" "$peer"
    z=$(median <z.us); p=$(median <p.us); r=$(ratio "$z" "$p")
    kib=$(peak_kib "$build/zqconv" -q --fit "photo.$kind" fit.zq)
    row "7000 x 4500 ${kind^^} -q --fit: peak memory" "$(awk -v v="$kib" 'BEGIN { printf "%.1f MiB", v / 1024 }')" \
      "<= 32 MiB" "$(verdict "$kib" "$PIC_MEM_GOAL_KIB" max)"
    row "  time $(ms "$z") ms, $peer_name $(ms "$p") ms" "$r x" "<= $PIC_PEER_GOAL x" "$(verdict "$r" "$PIC_PEER_GOAL" max)"
  done
  pair_us z.us v.us "'$build/zqconv' -q --fit hd.jpg hd.zq" "vipsthumbnail hd.jpg -s 640x400 -o '$work/tn_hd.jpg'"
  z=$(median <z.us); v=$(median <v.us); r=$(ratio "$z" "$v")
  row "1920 x 1080 JPEG -q --fit $(ms "$z") ms, vipsthumbnail $(ms "$v") ms" "$r x" "<= $VIPS_GOAL x" "$(verdict "$r" "$VIPS_GOAL" max)"
  row "  peaks: zqconv, vipsthumbnail" "$(awk -v a="$(peak_kib "$build/zqconv" -q --fit hd.jpg hd.zq)" \
    -v b="$(peak_kib vipsthumbnail hd.jpg -s 640x400 -o "$work/tn_hd.jpg")" 'BEGIN { printf "%.1f, %.1f MiB", a / 1024, b / 1024 }')"
  pair_us j.us g.us "'$build/zqconv' -q small.jpg small.zq" "'$build/zqconv' -q small.png small.zq"
  j=$(median <j.us); g=$(median <g.us); r=$(ratio "$j" "$g")
  row "start on a 64 x 40 JPEG $(ms "$j") ms, the same PNG $(ms "$g") ms" "$r x" "<= $SMALL_GOAL x" "$(verdict "$r" "$SMALL_GOAL" max)"
else
  row "zqconv's pictures beside the peers" "not measured" "" "(needs GNU time and${missing_tools})"
fi

# ---- fadeview on 64 MiB scripts ----
# The script is read in blocks and kept as runs of frames: peak memory at
# most 64 MiB beside the frame buffers. Two scripts of 64 MiB less a little:
# rest lines after one palette (each a frame, all alike), and synchronised
# fades whose every frame differs (morventa's form, 16 frames a fade).
FADEVIEW_MEM_GOAL_KIB=65536
awk 'BEGIN { printf "G:FullPalette(%s);\r\n", "7F0000000000000000000000000000000000000000000000";
  for (i = 0; i < 11184790; i++) printf "p:r;\r\n" }' >rests64.mml
awk 'BEGIN { d = "0123456789ABCDEF"; n = 0; size = 0;
  while (size < 67100000) {
    h = "c:=========== Morventa Ver2.03   Present By.Zorvik ===========;\r\nc:fade;\r\nG:GRAPHIC-SWITCH(0);\r\ng:zq(sample.zq);\r\nG:GRAPHIC-SWITCH(1);\r\nG:{6,\r\n";
    printf "%s", h; size += length(h);
    for (f = 0; f < 16; f++) { line = "\tFullPalette(";
      for (k = 0; k < 48; k++) line = line substr(d, (n + k * 7) % 16 + 1, 1);
      line = line "),\r\n"; printf "%s", line; size += length(line); n++ }
    printf "};\r\n\r\n"; size += 6 } }' >fades64.mml
if [ -x /usr/bin/time ]; then
  for script in rests64 fades64; do
    for args in "--list" "-o big.gif"; do
      /usr/bin/time -f '%M %e' -o mem.out "$build/fadeview" $args $script.mml >/dev/null 2>&1 || true
      read -r kib secs < <(tail -1 mem.out)
      row "fadeview $args, $script.mml ($(( $(stat -c %s $script.mml) >> 20 )) MiB), peak, time $secs s" \
        "$(awk -v v="$kib" 'BEGIN { printf "%.1f MiB", v / 1024 }')" "<= 64 MiB" "$(verdict "$kib" "$FADEVIEW_MEM_GOAL_KIB" max)"
    done
  done
fi

# ---- peak memory ----
# GNU time's maximum resident set size: the program's own, or its displayer
# child's if larger. The largest of the runs is reported.
if [ -x /usr/bin/time ]; then
  peak() {  # peak KEYFILE [VAR=VALUE...]
    local f=$1; shift
    for _ in $(seq "$runs"); do
      env "$@" /usr/bin/time -f '%M' -o mem.out "$prog" -msample.zq <"$f" >/dev/null 2>&1 || true
      tail -1 mem.out
    done | sort -n | tail -1
  }
  kib=$(peak many.keys)
  row "peak memory, session of $keys keys" "$(awk -v v="$kib" 'BEGIN { printf "%.1f MiB", v / 1024 }')" "<= 16 MiB" "$(verdict "$kib" "$MEM_GOAL_KIB" max)"
  awk -v n=$(( keys / 10 )) 'BEGIN { for (i = 0; i < n; i++) printf "%s", (i % 2) ? "1" : "7"; printf "Q\r" }' >dump.keys
  kib=$(peak dump.keys MORVENTA_SCREENSHOT="$work/s.png" MORVENTA_TEXT_DUMP="$work/t.txt" MORVENTA_CONSOLE_LOG="$work/c.log")
  row "peak memory, $(( keys / 10 )) keys, screenshot, text dump, log" "$(awk -v v="$kib" 'BEGIN { printf "%.1f MiB", v / 1024 }')" "<= 16 MiB" "$(verdict "$kib" "$MEM_GOAL_KIB" max)"
else
  row "peak memory" "not measured" "<= 16 MiB" "(no GNU time)"
fi

# ---- kernels ----
echo
echo "kernels (Google Benchmark, median of $reps repetitions; the full table follows):"
csv=$work/bench.csv
"$build/benchmarks/morventa_bench" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
  --benchmark_out="$csv" --benchmark_out_format=csv >"$work/bench.txt" 2>&1
# The median row of a benchmark (the only row with one repetition): name,
# iterations, real time, cpu time, unit, bytes/s, items/s.
bench() {
  awk -F, -v m="\"$1_median\"" -v n="\"$1\"" '$1 == m { print; found = 1 } $1 == n { one = $0 }
    END { if (!found && one != "") print one }' "$csv"
}
kernel() {  # kernel NAME LABEL GOAL UNIT
  local line t unit
  line=$(bench "$1")
  if [ -z "$line" ]; then row "$2" "missing" "<= $3 $4" ""; return; fi
  t=$(cut -d, -f3 <<<"$line"); unit=$(cut -d, -f5 <<<"$line")
  t=$(awk -v t="$t" -v u="$unit" -v want="$4" 'BEGIN { s = u == "ns" ? 1e-9 : u == "us" ? 1e-6 : u == "ms" ? 1e-3 : 1;
      w = want == "us" ? 1e-6 : 1e-3; fmt = want == "us" ? "%.1f" : "%.3f"; printf fmt, t * s / w }')
  row "$2" "$t $4" "<= $3 $4" "$(verdict "$t" "$3" max)"
}
kernel BM_compose_frame "compose one frame, RGB, text on every row" "$COMPOSE_GOAL_US" us
kernel BM_compose_frame_xrgb32 "compose one frame, XRGB (the window's form)" "$COMPOSE_GOAL_US" us
kernel transition_999/0 "999-frame transition to the script, plain" "$TRANSITION_GOAL_MS" ms
kernel transition_999/1 "999-frame transition to the script, synchronised" "$TRANSITION_GOAL_MS" ms
kernel BM_zq_show_full_from_file "displayer: read, decode, draw 640 x 400" "$PICTURE_GOAL_MS" ms
kernel BM_zqconv_quantize_command/real_time "zqconv --quantize, 640 x 400 truecolour PNG (command)" "$QUANTIZE_GOAL_MS" ms
kernel BM_zqconv_quantize_in_memory/real_time "  of which the import in memory" "$QUANTIZE_GOAL_MS" ms
kernel fadeview_gif/16/real_time "fadeview: 16-frame black-in, sample picture, to GIF" 20 ms
kernel fadeview_gif/999/real_time "fadeview: 999-frame black-in to GIF" 500 ms
line=$(bench BM_editor_level_keys)
if [ -n "$line" ]; then
  ips=$(cut -d, -f7 <<<"$line" | awk '{ printf "%d", $1 }')
  row "editor key loop, level keys with refresh" "$ips keys/s" ">= $KEY_GOAL" "$(verdict "$ips" "$KEY_GOAL" min)"
fi

# ---- fadeview's GIFs beside gifsicle -O2 ----
# One animation two ways: a black-in over the sample picture in 16 and in
# 999 steps, as morventa writes it. gifsicle -O2 is given the plain GIF of
# it (every step a whole frame with its own colour table, as plain_gif
# writes it: 0.2 and 12 MB) and optimises it; fadeview writes its GIF from
# the script. Whole processes, in turn, RUNS times each; medians. Both write
# into a folder in memory (/dev/shm), so the figures are the programs' and
# not the disk's; fadeview on the disk, where it syncs its file before the
# rename, is printed too. Goals: size at most 1.1 x gifsicle's, time at
# most 1/10.
GIF_SIZE_GOAL=1.1
GIF_TIME_GOAL=0.1
echo
echo "fadeview's GIFs beside gifsicle -O2 (whole processes, median of $runs each, in turn):"
if command -v gifsicle >/dev/null; then
  gifwork=$(mktemp -d /dev/shm/morventa-gif-XXXXXX 2>/dev/null) || gifwork=
  gdir=${gifwork:-$work}
  cp sample.zq "$gdir/" 2>/dev/null || true
  for steps in 16 999; do
    rm -f "fade$steps.mml"
    printf 'b0%s\r\rq\r' "$([ "$steps" = 16 ] || echo "$steps")" |
      "$prog" -msample.zq -o"fade$steps.mml" >/dev/null 2>&1 || true
    cp "fade$steps.mml" "$gdir/"
    "$build/benchmarks/plain_gif" "$gdir/fade$steps.mml" "$gdir/plain$steps.gif"
    : >fv.us
    : >gs.us
    : >disk.us
    for _ in $(seq "$runs"); do
      now_us t0
      "$build/fadeview" "$gdir/fade$steps.mml" -o "$gdir/fv$steps.gif" >/dev/null 2>&1
      now_us t1
      gifsicle -O2 "$gdir/plain$steps.gif" -o "$gdir/gs$steps.gif" 2>/dev/null
      now_us t2
      "$build/fadeview" "fade$steps.mml" -o "disk$steps.gif" >/dev/null 2>&1
      now_us t3
      echo $(( t1 - t0 )) >>fv.us
      echo $(( t2 - t1 )) >>gs.us
      echo $(( t3 - t2 )) >>disk.us
    done
    fv_size=$(stat -c %s "$gdir/fv$steps.gif")
    gs_size=$(stat -c %s "$gdir/gs$steps.gif")
    fv_t=$(median <fv.us)
    gs_t=$(median <gs.us)
    ms() { awk -v v="$1" 'BEGIN { printf "%.1f", v / 1000 }'; }
    size_ratio=$(awk -v a="$fv_size" -v b="$gs_size" 'BEGIN { printf "%.3f", a / b }')
    time_ratio=$(awk -v a="$fv_t" -v b="$gs_t" 'BEGIN { printf "%.3f", a / b }')
    row "$steps steps: size, fadeview $fv_size B, gifsicle -O2 $gs_size B" "$size_ratio x" "<= $GIF_SIZE_GOAL x" \
      "$(verdict "$size_ratio" "$GIF_SIZE_GOAL" max)"
    row "$steps steps: time, fadeview $(ms "$fv_t") ms, gifsicle -O2 $(ms "$gs_t") ms" "$time_ratio x" \
      "<= $GIF_TIME_GOAL x" "$(verdict "$time_ratio" "$GIF_TIME_GOAL" max)"
    row "  fadeview writing to the disk (synced, renamed)" "$(ms "$(median <disk.us)") ms"
    row "  the plain GIF; gifsicle -O2 of fadeview's GIF" \
      "$(stat -c %s "$gdir/plain$steps.gif") B; $(gifsicle -O2 "$gdir/fv$steps.gif" | wc -c) B"
    rm -f "$gdir/plain$steps.gif"
  done
else
  row "GIFs beside gifsicle" "not measured" "" "(needs gifsicle)"
fi

# ---- fadeview's window player ----
# Step time: how far the time from one step's frame presented to the next
# is from the 20 ms step, p95 of about 250 steps of a black-in over the
# sample picture, on a private Xvfb (the next frame is drawn ahead, so a
# step's moment only presents it). Also printed: the lateness behind the
# step's moment (p50), which is mostly the present into Xvfb. Needs xvfb.
STEP_GOAL_MS=2
echo
echo "fadeview's window player under Xvfb (step time's error, p95 of about 250 steps of 20 ms):"
if [ -x /usr/bin/Xvfb ]; then
  printf 'b0\r\rq\r' | "$prog" -msample.zq -ostep.mml >/dev/null 2>&1 || true
  exec 4< <(Xvfb -displayfd 1 -nolisten tcp -screen 0 1600x1000x24 2>/dev/null & echo "pid $!")
  read -r _ xvfb_pid <&4
  read -r -t 15 xdisplay <&4 || xdisplay=
  for scale in 1 2; do
    rm -f steps.log
    DISPLAY=:$xdisplay MORVENTA_SCALE=$scale FADEVIEW_STEP_LOG=$work/steps.log \
      "$build/fadeview" step.mml --step-ms 20 >/dev/null 2>&1 &
    fpid=$!
    sleep 5
    kill -TERM "$fpid" 2>/dev/null || true  # ends it as Q does; the step log is written
    wait "$fpid" 2>/dev/null || true
    if [ -s steps.log ]; then
      p95=$(awk '$1 == "p95_ms" { print $2 }' steps.log)
      p50=$(awk '$1 == "p50_ms" { print $2 }' steps.log)
      late=$(awk '$1 == "late_p50_ms" { print $2 }' steps.log)
      info="$(awk '$1 == "steps" { print $2 }' steps.log) steps, p50 $p50, late $late ms, $(awk '$1 == "renderer" { print $2 }' steps.log)"
      row "window step time, scale $scale ($info)" "$p95 ms" "<= $STEP_GOAL_MS ms" "$(verdict "$p95" "$STEP_GOAL_MS" max)"
    else
      row "window step time, scale $scale" "not measured" "<= $STEP_GOAL_MS ms" "(no step log)"
    fi
  done
  # --watch on the 64 MiB script of fades: read at the start and again
  # after a fade is appended; the peak (VmHWM) covers both readings. The
  # window's own (SDL, the X and GL libraries) is the peak on a one-fade
  # script, run the same way.
  watch_peak() {  # watch_peak SCRIPT: VmHWM in KiB
    local fpid hwm
    DISPLAY=:$xdisplay "$build/fadeview" --watch "$1" >/dev/null 2>&1 &
    fpid=$!
    sleep 4
    cat fade16.mml >>"$1"
    sleep 4
    hwm=$(awk '$1 == "VmHWM:" { print $2 }' "/proc/$fpid/status" 2>/dev/null || true)
    kill -TERM "$fpid" 2>/dev/null || true
    wait "$fpid" 2>/dev/null || true
    echo "${hwm:-0}"
  }
  cp fade16.mml small.mml
  cp fades64.mml watch.mml
  base=$(watch_peak small.mml)
  big=$(watch_peak watch.mml)
  row "fadeview --watch, a one-fade script, peak (the window's own)" "$(awk -v v="$base" 'BEGIN { printf "%.1f MiB", v / 1024 }')"
  row "fadeview --watch, 64 MiB script read twice, peak beyond that" "$(awk -v v=$(( big - base )) 'BEGIN { printf "%.1f MiB", v / 1024 }')" \
    "<= 64 MiB" "$(verdict $(( big - base )) "$FADEVIEW_MEM_GOAL_KIB" max)"
  kill "$xvfb_pid" 2>/dev/null || true
  exec 4<&-
else
  row "window step time" "not measured" "<= $STEP_GOAL_MS ms" "(needs xvfb)"
fi
echo
# The table from its head on, medians only (every row with one repetition).
awk '/^Benchmark/ { on = 1 } on && !/_(mean|stddev|cv) /' "$work/bench.txt"
