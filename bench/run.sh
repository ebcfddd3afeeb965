#!/usr/bin/env bash
# Measures the launcher against Debian's Chromium showing the same built page, in one run under one
# Xvfb: cold start to first paint of the home page, memory of the whole process tree, idle CPU in
# the states a player leaves the launcher in (focused, hidden or minimised, behind the game's
# window; other pages; at rest; Motion Off), the shell harness's event flood, and how soon a
# controller press moves the focus. Prints a table of medians and ratios
# (launcher / Chromium). It reports; it never fails on a figure. See bench/README.md.
#
# Environment: BENCH_RUNS (default 5) runs per program; BENCH_WM_RUNS (default 2) launcher runs
# under a window manager; BENCH_SETTLE_S (default 8) seconds after the window maps before memory
# is read and idle CPU measured; BENCH_WINDOW_S (default 10) seconds per idle-CPU window;
# BENCH_OUT (default bench/out) for logs and results.
set -uo pipefail

bench=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$bench")
runs=${BENCH_RUNS:-5}
wm_runs=${BENCH_WM_RUNS:-2}
settle=${BENCH_SETTLE_S:-8}
export BENCH_WINDOW_S=${BENCH_WINDOW_S:-10}
out=${BENCH_OUT:-$bench/out}
screen=1600x900x24

say() { printf 'bench: %s\n' "$*" >&2; }

# --- Outside Xvfb: install, build, then run the rest again under a fresh virtual display. -------
if [[ -z "${BENCH_IN_XVFB:-}" ]]; then
  packages=(chromium xvfb xauth x11-utils xdotool openbox gcc libc6-dev libx11-dev python3)
  missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if ((${#missing[@]})); then
    say "installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null \
      || { say "package install failed"; exit 0; }
  fi

  if [[ ! -f "$root/build/build.ninja" ]]; then
    [[ -d "$root/frontend/node_modules" ]] || "$root/tools/setup.sh" || { say "setup failed"; exit 0; }
    cmake -S "$root" -B "$root/build" -G Ninja >/dev/null || { say "configure failed"; exit 0; }
  fi
  # A no-op when up to date.
  ninja -C "$root/build" quorvalix-launcher shell_harness >/dev/null \
    || { say "build failed"; exit 0; }

  mkdir -p "$out"
  if [[ ! -x "$out/paintwatch" || "$bench/paintwatch.c" -nt "$out/paintwatch" ]]; then
    gcc -O2 -Wall -Wextra -o "$out/paintwatch" "$bench/paintwatch.c" -lX11 \
      || { say "paintwatch did not compile"; exit 0; }
  fi
  export BENCH_IN_XVFB=1
  xvfb-run -a -s "-screen 0 $screen -nolisten tcp" "$0" "$@"
  exit 0
fi

# --- Under Xvfb. --------------------------------------------------------------------------------
launcher=$root/build/quorvalix-launcher
harness=$root/build/backend/tests/shell_harness
paintwatch=$out/paintwatch
results=$out/results.jsonl
scratch=$(mktemp -d "$out/scratch.XXXXXX")
: >"$results"
load_start=$(cut -d' ' -f1-3 /proc/loadavg)
# No accessibility bus under Xvfb; without this GTK waits for one at start-up.
export NO_AT_BRIDGE=1

server_pid= wm_pid=
cleanup() {
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null
  [[ -n "$wm_pid" ]] && kill "$wm_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

# The peer loads the same built page over loopback HTTP.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$root/build/frontend-dist" \
  >"$out/http.log" 2>&1 &
server_pid=$!
for _ in $(seq 50); do
  python3 -c "import urllib.request as u; u.urlopen('http://127.0.0.1:$port/index.html', timeout=1)" \
    2>/dev/null && break
  sleep 0.1
done

chromium_flags=(--no-sandbox --disable-gpu --disable-quic --no-first-run
  --disable-background-networking --disable-component-update --disable-sync
  --window-size=1280,720 --window-position=0,0)

# One start of one program: first paint, idle CPU, memory; then it is ended.
# Appends a JSON line to $results unless the label is "warm-up".
measure() {
  local program=$1 label=$2
  shift 2
  local states=("$@")
  local home
  home=$(mktemp -d "$scratch/$program.XXXXXX")
  # A fresh profile every time: user data, caches and Mesa's shader cache all in the scratch home.
  local env=(HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
             XDG_DATA_HOME="$home/.local/share" MESA_SHADER_CACHE_DIR="$home/.cache/mesa")
  local cmd
  if [[ $program == launcher ]]; then
    cmd=("$launcher")
  else
    cmd=(chromium "${chromium_flags[@]}" --user-data-dir="$home/profile"
         --app="http://127.0.0.1:$port/index.html")
  fi
  local log=$home/watch.out
  # The first counted run keeps a picture of what was taken for the first paint.
  local shot=()
  [[ $label == 1 ]] && shot=(--shot "$out/$program-first-paint.ppm")
  env "${env[@]}" "$paintwatch" --timeout-ms 30000 "${shot[@]}" -- "${cmd[@]}" \
    >"$log" 2>"$home/stderr.log" &
  local watcher=$!

  local pid= t0= map= paint=
  for _ in $(seq 400); do
    if grep -q '^paint_ms=' "$log" 2>/dev/null; then break; fi
    kill -0 "$watcher" 2>/dev/null || break
    sleep 0.1
  done
  pid=$(sed -n 's/^pid=//p' "$log"); t0=$(sed -n 's/^t0_realtime_ms=//p' "$log")
  map=$(sed -n 's/^map_ms=//p' "$log"); paint=$(sed -n 's/^paint_ms=//p' "$log")

  local sample='{}' idle='{}'
  if [[ -n "$pid" && -n "$map" && "$map" != NA ]]; then
    # Memory at map+settle, then idle CPU in each state over its own window.
    local wait_s
    wait_s=$(python3 -c "import time; print(max(0, ($t0 + $map + $settle * 1000) - time.time() * 1000) / 1000)")
    sleep "$wait_s"
    sample=$(python3 "$bench/proctree.py" sample "$pid" "$home")
    [[ $label != warm-up ]] && idle=$(python3 "$bench/idle_states.py" "$pid" "$home" "${states[@]}")
    [[ -n "$idle" ]] || idle='{}'
  fi
  [[ -n "$pid" ]] && python3 "$bench/proctree.py" kill "$pid" "$home"
  # The watcher leaves once all it reaped is gone; don't hang on a straggler.
  for _ in $(seq 50); do kill -0 "$watcher" 2>/dev/null || break; sleep 0.1; done
  kill "$watcher" 2>/dev/null; wait "$watcher" 2>/dev/null

  if [[ $label != warm-up ]]; then
    python3 - "$program" "$label" "${map:-NA}" "${paint:-NA}" "$sample" "$idle" "$setting" \
      <<'PY' >>"$results"
import json, sys
program, label, map_ms, paint_ms = sys.argv[1:5]
after, idle, setting = json.loads(sys.argv[5]), json.loads(sys.argv[6]), sys.argv[7]
num = lambda v: None if v in ("NA", "") else float(v)
print(json.dumps({"kind": "start", "program": program, "run": label, "setting": setting,
                  "map_ms": num(map_ms), "paint_ms": num(paint_ms),
                  "rss_kib": after.get("rss_kib"), "pss_kib": after.get("pss_kib"),
                  "processes": after.get("count"), "by_name": after.get("by_name"),
                  "outside_sharers": after.get("outside_sharers"),
                  "idle_cpu_pct": idle}))
PY
  fi
  say "$program $label ($setting): map ${map:-NA} ms, paint ${paint:-NA} ms, idle $idle, $(python3 -c '
import json, sys; s = json.loads(sys.argv[1])
print("RSS %.0f MiB, PSS %.0f MiB, %s processes" % (s["rss_kib"] / 1024, s["pss_kib"] / 1024, s["count"])
      if s else "no memory sample")' "$sample")"
  cp "$home/stderr.log" "$out/$program-$label.stderr.log" 2>/dev/null
}

# One unmeasured start of each first, so neither side pays alone for filling the page cache.
# Idle states: bare Xvfb has no window manager, so "hidden" unmaps the window; the runs under
# openbox minimise it instead, and check that focus and visibility reach the page there too.
bare_states=(focused hidden unfocused changelog settings home runner rest motion-off)
setting=bare
say "warm-up (not counted)"
measure launcher warm-up
measure chromium warm-up
for i in $(seq "$runs"); do
  measure launcher "$i" "${bare_states[@]}"
  measure chromium "$i" focused
done
if ((wm_runs > 0)) && command -v openbox >/dev/null; then
  openbox --sm-disable >"$out/openbox.log" 2>&1 &
  wm_pid=$!
  sleep 1
  setting=wm
  for i in $(seq "$wm_runs"); do measure launcher "wm$i" focused minimised unfocused; done
  kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null
  setting=bare
fi

# The event flood, in the real shell with its self-test page.
for i in $(seq "$runs"); do
  home=$(mktemp -d "$scratch/harness.XXXXXX")
  report=$home/report.json
  env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
    XDG_DATA_HOME="$home/.local/share" MESA_SHADER_CACHE_DIR="$home/.cache/mesa" \
    timeout 150 "$harness" >"$report" 2>"$out/harness-$i.stderr.log"
  status=$?
  python3 - "$report" "$status" "$i" <<'PY' >>"$results"
import json, sys
path, status, run = sys.argv[1], int(sys.argv[2]), sys.argv[3]
try:
    text = open(path).read()
    report = json.loads(text[text.index("{"):])
except (OSError, ValueError):
    report = {}
print(json.dumps({"kind": "flood", "run": run, "exit": status, "ok": report.get("ok"),
                  "events_ms": report.get("eventsMs"), "max_frame_gap_ms": report.get("maxFrameGapMs")}))
PY
  say "harness $i: exit $status, $(tail -n 1 "$results")"
done

# A controller press to the focus moving, measured in the page (50 presses).
# It drives the window through WebKitWebDriver with a fresh profile of its own.
pad=$(timeout 180 node "$bench/pad_latency.mjs" "$launcher" 50 2>"$out/pad.stderr.log" | tail -n 1)
[[ $pad == \{* ]] && echo "{\"kind\": \"pad\", ${pad#\{}" >>"$results"
say "pad: ${pad:-no result}"

# Other work on the machine (builds, test runs) moves every timing; say how busy it was.
{ echo "load average at start: $load_start"; echo "load average at end:   $(cut -d' ' -f1-3 /proc/loadavg)"
  python3 "$bench/summarise.py" "$results"; } | tee "$out/summary.txt"
exit 0
