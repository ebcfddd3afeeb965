#!/usr/bin/env bash
# `cmake --install` of the build tree puts the launcher, its desktop entry and its icons where a
# desktop finds them: staged for the system prefix (as the package is made) and straight into a
# per-user prefix, whose entry then names the program under that prefix.
set -euo pipefail
build=$1
here=$(dirname "$0")
source "$here/layout.sh"
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT

DESTDIR=$dest/staged cmake --install "$build" --prefix /usr >/dev/null
check_layout "$dest/staged"
cmake --install "$build" --prefix "$dest/home/.local" >/dev/null
check_layout "" "$dest/home/.local"
echo "install layout OK"
