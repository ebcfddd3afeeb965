#!/usr/bin/env bash
# Sets up, builds and starts the launcher. Without a display it runs under Xvfb and saves a
# screenshot to artifacts/launcher.png after a few seconds; QUORVALIX_RUN_SECONDS=N stops it after
# N seconds (otherwise it runs until the window is closed or Ctrl-C).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build quorvalix-launcher

launcher=$PWD/build/quorvalix-launcher
seconds=${QUORVALIX_RUN_SECONDS:-}
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  exec ${seconds:+timeout "$seconds"} "$launcher"
fi

mkdir -p artifacts
export NO_AT_BRIDGE=1
xvfb-run -a -s "-screen 0 1600x900x24" bash -c '
  "$1" & pid=$!
  sleep 6
  import -window root "$2" && echo "screenshot: $2"
  if [[ -n "$3" ]]; then sleep "$3"; kill "$pid" 2>/dev/null || true; fi
  wait "$pid" || true
' run "$launcher" "$PWD/artifacts/launcher.png" "$seconds"
