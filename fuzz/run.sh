#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time, several at
# once, from its seed corpus and dictionary. Prints the executions per target
# and fails when any target finds a crash, a leak, a hang or a broken
# property; the input that shows it is kept in the target's artifacts folder.
#
# Settings (environment):
#   FUZZ_SECONDS  seconds per target (default 60)
#   FUZZ_JOBS     targets run at the same time (default: the processor count)
#   FUZZ_BUILD    build folder (default build-fuzz)
#   FUZZ_TARGETS  names to run, e.g. "console options" (default: all)
#   MV_TESTDATA   the shared test data (default ../shared/testdata); its
#                 pngsuite/png seeds the PNG import
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
build=${FUZZ_BUILD:-build-fuzz}
testdata=${MV_TESTDATA:-$(cd .. && pwd)/shared/testdata}
cc=${FUZZ_CC:-clang-14}
cxx=${FUZZ_CXX:-clang++-14}

CC=$cc CXX=$cxx cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMORVENTA_FUZZ=ON -DMORVENTA_SANITIZE=ON -DMORVENTA_TESTS=OFF >/dev/null
cmake --build "$build" --target fuzz_all -j "$jobs"

if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<<"$FUZZ_TARGETS"
else
  targets=()
  for src in fuzz/fuzz_*.cpp; do
    n=$(basename "$src" .cpp)
    targets+=("${n#fuzz_}")
  done
fi

work=$build/fuzz-work
mkdir -p "$work"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_one() {  # run_one NAME: one target, its log in $work/NAME.log
  local name=$1 dir=$work/$1
  mkdir -p "$dir/corpus" "$dir/artifacts"
  local args=(-max_total_time="$seconds" -print_final_stats=1 -timeout=20 -rss_limit_mb=2048
              -artifact_prefix="$dir/artifacts/")
  [ -f "fuzz/dict/$name.dict" ] && args+=(-dict="fuzz/dict/$name.dict")
  local seeds=("$dir/corpus" "fuzz/corpus/$name")
  if [ "$name" = png_import ] && [ -d "$testdata/pngsuite/png" ]; then
    seeds+=("$testdata/pngsuite/png")
  fi
  # The target's scratch files, on tmpfs when there is one; gone afterwards.
  local scratch
  scratch=$(mktemp -d "$( [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/morventa-fuzz-$name-XXXXXX")
  local status=0
  MORVENTA_FUZZ_DIR=$scratch "$build/fuzz/fuzz_$name" "${args[@]}" "${seeds[@]}" >"$work/$name.log" 2>&1 || status=$?
  rm -rf "$scratch"
  return "$status"
}

start=$(date +%s)
declare -A pid_of
for name in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  echo "fuzzing $name for ${seconds}s"
  run_one "$name" &
  pid_of[$name]=$!
done

failed=0
summary=$work/summary.txt
: >"$summary"
for name in "${targets[@]}"; do
  status=0
  wait "${pid_of[$name]}" || status=$?
  log=$work/$name.log
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  corpus=$(find "$work/$name/corpus" -type f | wc -l)
  if [ "$status" -eq 0 ]; then
    result=ok
  else
    result="FAILED (status $status)"
    failed=1
  fi
  printf '%-14s %12s executions  %5s corpus files  %s\n' "$name" "${execs:-?}" "$corpus" "$result" | tee -a "$summary"
  if [ "$status" -ne 0 ]; then
    echo "---- $log (end) ----"
    tail -n 60 "$log"
    echo "---- kept inputs: $(ls "$work/$name/artifacts" 2>/dev/null | tr '\n' ' ')"
  fi
done
echo "fuzzing took $(( $(date +%s) - start ))s; summary in $summary"
exit "$failed"
