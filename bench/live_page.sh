#!/usr/bin/env bash
# Runs one of the bench's live-page trials (a Node script driving the demo build through WebDriver
# against the local release service) under a fresh Xvfb, after installing and building what it
# needs. It reports; it never fails on a figure.
#
#   bench/live_page.sh install_overlay.mjs | refresh_chain.mjs
set -uo pipefail

bench=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$bench")
say() { printf 'bench: %s\n' "$*" >&2; }

script=${1:?usage: bench/live_page.sh <trial>.mjs}
[[ -f "$bench/$script" ]] || { say "no such trial: $script"; exit 2; }

missing=0
for p in xvfb xauth xdotool imagemagick webkit2gtk-driver; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing=1
done
if ((missing)) || [[ ! -d "$root/frontend/node_modules" ]]; then
  "$root/tools/setup.sh" || { say "setup failed"; exit 0; }
fi
if [[ ! -f "$root/build-demo/build.ninja" ]]; then
  cmake -S "$root" -B "$root/build-demo" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVALIX_DEMO=ON -DQUORVALIX_TEST_HOOKS=ON -DQUORVALIX_BUILD_TESTS=OFF >/dev/null \
    || { say "configure failed"; exit 0; }
fi
ninja -C "$root/build-demo" >/dev/null || { say "build failed"; exit 0; }

export NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
xvfb-run -a -s "-screen 0 1600x900x24 -nolisten tcp" \
  node "$bench/$script" "$root/build-demo/release-service.json"
echo "load average at end:   $(cut -d' ' -f1-3 /proc/loadavg)"
