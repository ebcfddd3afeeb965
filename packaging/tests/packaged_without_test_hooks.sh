#!/usr/bin/env bash
# The launcher in the Debian package of a release build tree carries none of the test hooks: not
# the --automation switch, nor the folder dialog's answer file, nor the loopback feed override (their
# names are not even in the program), and started with all three it runs as for a player, asking
# its built-in feed. Needs a display.
#   packaged_without_test_hooks.sh <release build tree>
set -euo pipefail
release=$1
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

grep -q '^QUORVALIX_TEST_HOOKS:BOOL=OFF$' "$release/CMakeCache.txt" ||
  { echo "FAULT: $release is not a release build tree (QUORVALIX_TEST_HOOKS is not OFF)"; exit 1; }
cpack --config "$release/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
dpkg-deb -x "$work"/out/*.deb "$work/root"
launcher=$work/root/usr/bin/quorvalix-launcher

faults=0
for name in --automation QUORVALIX_LOOPBACK_API_BASE QUORVALIX_AUTOMATION_FOLDER_ANSWER; do
  if grep -aqF -- "$name" "$launcher"; then
    echo "FAULT: the packaged launcher contains '$name'"
    faults=$((faults + 1))
  fi
done
# Nor does the command line program take the feed override.
if grep -aqF -- QUORVALIX_LOOPBACK_API_BASE "$work/root/usr/bin/quorvalix"; then
  echo "FAULT: the packaged command line program contains 'QUORVALIX_LOOPBACK_API_BASE'"
  faults=$((faults + 1))
fi
((faults == 0)) || exit 1

# The built-in feed's host and port, as the proxy sees them asked for.
base=$(sed -n 's/^QUORVALIX_API_BASE:STRING=//p' "$release/CMakeCache.txt")
host=${base#*://}; host=${host%%/*}
[[ $host == *:* ]] || host+=$([[ $base == https:* ]] && echo :443 || echo :80)
node "$here/ignores_test_switch.mjs" "$launcher" "$host"
