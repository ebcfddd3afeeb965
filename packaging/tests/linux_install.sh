#!/usr/bin/env bash
# `cmake --install` of the build tree puts the launcher, its desktop entry and its icons where a
# desktop finds them.
set -euo pipefail
build=$1
here=$(dirname "$0")
source "$here/layout.sh"
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT

DESTDIR=$dest cmake --install "$build" --prefix /usr >/dev/null
check_layout "$dest"
echo "install layout OK"
