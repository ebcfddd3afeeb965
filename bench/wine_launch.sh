#!/usr/bin/env bash
# Time from a Launch to the Windows game's window being mapped, under Wine: the launcher's first
# launch (its prefix made on the way), a later one, and the same .exe started with `wine` by hand
# in the same prefix, runs alternating. Prints the medians and the ratio later launch / hand start.
#   bench/wine_launch.sh [build folder, default build]      BENCH_RUNS=5 by default
# Needs the build's `quorvalix` and Windows demo game; runs under its own Xvfb when DISPLAY is unset.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
runs=${BENCH_RUNS:-5}
if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1600x900x24" "$0" "$@"
fi
cli=$build/quorvalix
exe=$build/release-service/windows/Quorvalix.exe
[[ -x $cli && -f $exe ]] || { echo "build $build first (quorvalix, quorvalix-sample-game-windows)" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'WINEPREFIX=$scratch/data/QuorvalixLauncher/wine-prefix wineserver -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
export HOME=$scratch XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data XDG_CACHE_HOME=$scratch/cache
game=$scratch/Game
mkdir -p "$game/Data" "$XDG_CONFIG_HOME/QuorvalixLauncher"
cp "$exe" "$game/Quorvalix.exe"
echo bench > "$game/Data/release.txt"
printf '{\n  "installDir": "%s"\n}' "$game" > "$XDG_CONFIG_HOME/QuorvalixLauncher/config.json"
prefix=$XDG_DATA_HOME/QuorvalixLauncher/wine-prefix

now() { date +%s%N; }
# Milliseconds from $1 (ns) until the game's window is mapped.
until_mapped() {
  local start=$1
  for _ in $(seq 3000); do
    if xdotool search --onlyvisible --name '^Quorvalix bench$' >/dev/null 2>&1; then
      echo $(( ($(now) - start) / 1000000 )); return
    fi
    sleep 0.02
  done
  echo "the game's window never appeared" >&2; exit 1
}
ended() {  # until no window of the game is left
  for _ in $(seq 500); do
    xdotool search --name '^Quorvalix bench$' >/dev/null 2>&1 || return 0
    sleep 0.02
  done
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

first=() later=() hand=()
for ((run = 1; run <= runs; run++)); do
  rm -rf "$XDG_DATA_HOME"
  t=$(now); "$cli" launch >/dev/null; first+=("$(until_mapped "$t")")
  "$cli" stop >/dev/null; ended
  t=$(now); "$cli" launch >/dev/null; later+=("$(until_mapped "$t")")
  "$cli" stop >/dev/null; ended
  t=$(now)
  (cd "$game" && WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
     wine "$game/Quorvalix.exe" </dev/null >/dev/null 2>&1 &)
  hand+=("$(until_mapped "$t")")
  WINEPREFIX=$prefix wineserver -k; ended
  echo "run $run: first ${first[-1]} ms, later ${later[-1]} ms, by hand ${hand[-1]} ms"
done
f=$(printf '%s\n' "${first[@]}" | median)
l=$(printf '%s\n' "${later[@]}" | median)
h=$(printf '%s\n' "${hand[@]}" | median)
echo "medians over $runs runs: first launch $f ms, later launch $l ms, wine by hand $h ms;" \
     "later / by hand = $(awk -v l="$l" -v h="$h" 'BEGIN {printf "%.2f", l / h}') (target <= 1.2)"
