#!/usr/bin/env bash
# Sets up, builds the demo build (build-demo: the launcher pointed at the local release service on
# loopback), starts the release service and the launcher, and stops the service when the launcher
# closes. Without a display the launcher runs under Xvfb and a screenshot is saved to
# artifacts/launcher.png after a few seconds; QUORVALIX_RUN_SECONDS=N stops it after N seconds
# (otherwise it runs until the window is closed or Ctrl-C). Options after the command go to the
# service (tools/release-service/main.mjs), e.g. --throttle=0 for downloads at full speed (by
# default they run at 1 MB/s, so that the progress can be followed) or --offer-launcher-update to
# be offered a newer, signed launcher.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

tools/setup.sh
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVALIX_DEMO=ON -DQUORVALIX_TEST_HOOKS=ON -DQUORVALIX_BUILD_TESTS=OFF >/dev/null
ninja -C build-demo

# The launcher runs from a copy: a self-update replaces the executable it runs from, and the build's
# own must stay what the build made.
demo=$root/build-demo/demo
mkdir -p "$demo" artifacts
launcher=$demo/quorvalix-launcher
cp build-demo/quorvalix-launcher "$launcher.new" && mv -f "$launcher.new" "$launcher"

log=$demo/release-service.log
node tools/release-service/main.mjs build-demo/release-service.json --throttle=1000000 "$@" >"$log" 2>&1 &
service=$!
stop_service() { kill "$service" 2>/dev/null || true; wait "$service" 2>/dev/null || true; }
trap stop_service EXIT
for _ in $(seq 100); do
  grep -q 'listening on' "$log" && break
  if ! kill -0 "$service" 2>/dev/null; then
    echo "run: the release service did not start:" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.2
done
grep -q 'listening on' "$log" || { echo "run: the release service did not answer; see $log" >&2; exit 1; }
echo "run: $(grep -m1 'listening on' "$log") (requests logged in $log)"

seconds=${QUORVALIX_RUN_SECONDS:-}
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  ${seconds:+timeout "$seconds"} "$launcher" || true
  exit 0
fi

export NO_AT_BRIDGE=1
xvfb-run -a -s "-screen 0 1600x900x24" bash -c '
  "$1" & pid=$!
  sleep 8
  import -window root "$2" && echo "screenshot: $2"
  if [[ -n "$3" ]]; then sleep "$3"; kill "$pid" 2>/dev/null || true; fi
  wait "$pid" || true
' run "$launcher" "$root/artifacts/launcher.png" "$seconds"
