#!/usr/bin/env bash
# The launcher's window carries the application icon in the sizes a desktop picks from, wherever
# the program lies (here: the build tree, with no icon installed anywhere). Needs a display.
set -euo pipefail
launcher=$1
home=$(mktemp -d)
pid=
cleanup() {
  if [[ -n $pid ]]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  # The web process may still write its cache for a moment after the window has gone; the clean-up
  # never decides the result.
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    rm -rf "$home" 2>/dev/null && return 0
    sleep 0.3
  done
  return 0
}
trap cleanup EXIT

# A home of its own, so the run neither reads nor leaves any of the user's settings.
HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache \
  "$launcher" >"$home/launcher.log" 2>&1 &
pid=$!
window=$(timeout 60 xdotool search --sync --all --onlyvisible --pid "$pid" \
           --name '^Quorvalix Launcher$' | head -1) ||
  { echo "no launcher window within 60 s"; cat "$home/launcher.log"; exit 1; }

sizes=$(xprop -len 100000000 -id "$window" _NET_WM_ICON |  # every picture, not the first bytes
          sed -nE 's/.*Icon \(([0-9]+) x \1\):.*/\1/p' | sort -n | xargs)
[[ $sizes == "16 32 48 256" ]] || { echo "window icon sizes: '$sizes', expected '16 32 48 256'"; exit 1; }
echo "window icon OK: $sizes"
