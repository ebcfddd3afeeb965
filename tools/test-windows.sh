#!/usr/bin/env bash
# Cross-builds the back end's Windows unit tests with mingw-w64 and runs them under wine, headless,
# in a private wine prefix inside the build folder.
# Usage: [GTEST_FILTER=pattern] tools/test-windows.sh [build folder, default build-windows]
#        [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build-windows}
shift || true
[[ $build = /* ]] || build=$root/$build

# libcurl, libzip and libsodium for mingw: built once per machine from Debian's sources, cached.
libraries=$(tools/windows-libraries.sh | paste -sd ';')
# A test build: the feed's own address is never reached, and the test hooks let the command line
# be pointed at a loopback service.
cmake -S backend/tests/windows -B "$build" -G Ninja \
  --toolchain "$root/cmake/mingw-w64-x86_64.cmake" -DQUORVALIX_WINDOWS_LIBRARIES="$libraries" \
  -DQUORVALIX_API_BASE=http://127.0.0.1:9 -DQUORVALIX_TEST_HOOKS=ON >/dev/null
nice -n 15 ninja -C "$build" -j 2 windows_tests

export WINEPREFIX=$build/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
# One wineserver for the whole run, and a prefix made before the first test: otherwise every test
# waits seconds for a server that outlives it on inherited pipes, and ctest may wait for ever.
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k </dev/null >/dev/null 2>&1 || true' EXIT
"$wine" wineboot -i </dev/null >/dev/null 2>&1
"$wine" cmd /c exit 0 </dev/null >/dev/null 2>&1

# Bounded: the whole run gets five minutes.
timeout 300 ctest --test-dir "$build" --output-on-failure "$@" </dev/null
