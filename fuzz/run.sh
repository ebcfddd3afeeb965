#!/usr/bin/env bash
# Builds the fuzz harnesses with libFuzzer, AddressSanitizer and UBSan (clang-14) and runs each for
# a bounded time over a working copy of its corpus, then reports executions per second and
# findings. New inputs that add coverage stay in build-fuzz/corpus/<harness>; copy the useful ones
# into fuzz/corpus/ by hand. Crashes are written to build-fuzz/findings/<harness>/.
#
#   fuzz/run.sh [seconds per harness, default 60] [harness...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
build=${FUZZ_BUILD_DIR:-build-fuzz}

CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVALIX_FUZZ=ON >/dev/null
harnesses=("$@")
if ((${#harnesses[@]} == 0)); then
  harnesses=($(ls fuzz/corpus))
fi
ninja -C "$build" "${harnesses[@]/#/fuzz_}"

failed=0
printf '%-18s %10s %12s %8s  %s\n' harness runs execs/s corpus findings
for harness in "${harnesses[@]}"; do
  work="$build/corpus/$harness"
  findings="$build/findings/$harness"
  mkdir -p "$work" "$findings"
  log="$build/findings/$harness.log"
  status=0
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/fuzz/fuzz_$harness" -max_total_time="$seconds" -print_final_stats=1 -max_len=4096 \
    -artifact_prefix="$findings/" "$work" "fuzz/corpus/$harness" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  size=$(ls "$work" | wc -l)
  found=$(ls "$findings" | wc -l)
  if ((status != 0 || found > 0)); then
    failed=1
    printf '%-18s %10s %12s %8s  %s (exit %d; %s)\n' "$harness" "${runs:-?}" "${rate:-?}" "$size" "$found" "$status" "$log"
  else
    printf '%-18s %10s %12s %8s  %s\n' "$harness" "${runs:-?}" "${rate:-?}" "$size" none
  fi
done
exit $failed
