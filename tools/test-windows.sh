#!/usr/bin/env bash
# Cross-builds the back end's Windows half with mingw-w64 (the unit tests and quorvalix.exe, linked
# with libcurl, libzip and libsodium from tools/windows-libraries.sh) and runs under wine, headless,
# in one private wine prefix inside the build folder: the unit tests, and quorvalix.exe end to end
# against the local release service of the Linux build tree QUORVALIX_LINUX_BUILD (default build/).
# Usage: [GTEST_FILTER=pattern] [QUORVALIX_LINUX_BUILD=folder] tools/test-windows.sh
#        [build folder, default build-windows] [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build-windows}
shift || true
[[ $build = /* ]] || build=$root/$build

# libcurl, libzip and libsodium for mingw: built once per machine from Debian's sources, cached.
libraries=$(tools/windows-libraries.sh | paste -sd ';')
# quorvalix.exe's end-to-end test needs a Linux build tree's local release service, and that tree's
# development key built in (it signs the launcher releases there); without the tree it is left out.
linux_build=${QUORVALIX_LINUX_BUILD:-$root/build}
[[ $linux_build = /* ]] || linux_build=$root/$linux_build
end_to_end=()
if [[ -f $linux_build/release-service.json && -f $linux_build/update-key/development.public ]]; then
  end_to_end=(-DQUORVALIX_RELEASE_SERVICE_CONFIG="$linux_build/release-service.json"
              -DQUORVALIX_UPDATE_PUBLIC_KEY="$(cat "$linux_build/update-key/development.public")")
else
  echo "test-windows: no Linux build tree at $linux_build: quorvalix.exe is built, not run end to end" >&2
  end_to_end=(-DQUORVALIX_RELEASE_SERVICE_CONFIG= -DQUORVALIX_UPDATE_PUBLIC_KEY=)
fi
# A test build: the feed's own address is never reached, and the test hooks let the command line
# be pointed at a loopback service.
cmake -S backend/tests/windows -B "$build" -G Ninja \
  --toolchain "$root/cmake/mingw-w64-x86_64.cmake" -DQUORVALIX_WINDOWS_LIBRARIES="$libraries" \
  -DQUORVALIX_API_BASE=http://127.0.0.1:9 -DQUORVALIX_TEST_HOOKS=ON "${end_to_end[@]}" >/dev/null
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
