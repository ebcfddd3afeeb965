#!/usr/bin/env bash
# Sets up, builds and runs every test: the formatting check, the front end's unit tests, the back end's unit tests (also
# under AddressSanitizer and UBSan; those that run threads also under ThreadSanitizer; the fuzz
# harnesses' stored corpora among them), the shell in the real web view, the apply process, the
# end-to-end test of the real window through WebKitWebDriver, the Windows type-check, the Windows
# unit tests and quorvalix.exe end to end under wine, the Linux installs (per-user, updating itself; the Debian package of a
# release build, without test hooks), and every player flow in the demo build against the local
# release service (screenshots in artifacts/e2e/).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

tools/setup.sh

echo "== formatting"
# Every C++ and front-end file as tools/format.sh writes it.
tools/format.sh --check

# The release build the Debian package is made from: no test hooks. Its package is checked by the
# packaging tests of the test build below.
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVALIX_BUILD_TESTS=OFF \
  -DQUORVALIX_TEST_HOOKS=OFF >/dev/null
ninja -C build-release

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVALIX_TEST_HOOKS=ON \
  -DQUORVALIX_PACKAGE_TREE="$root/build-release" >/dev/null
ninja -C build

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVALIX_SANITIZE=ON \
  -DQUORVALIX_TEST_HOOKS=ON >/dev/null
# Everything the unit label runs: the unit tests, the fuzz corpora's replays and the page contract.
ninja -C build-asan unit_tests page_contract \
  $(ninja -C build-asan -t targets all | grep -o '^fuzz_replay_[a-z0-9_]*' | sort -u)

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVALIX_TSAN=ON >/dev/null
ninja -C build-tsan thread_tests

cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVALIX_DEMO=ON -DQUORVALIX_TEST_HOOKS=ON -DQUORVALIX_BUILD_TESTS=OFF >/dev/null
ninja -C build-demo

# Tests that need a display get a private Xvfb; GTK's accessibility bus is not wanted there.
export NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
echo "== unit tests under AddressSanitizer and UBSan"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan -L unit --output-on-failure
echo "== threaded unit tests under ThreadSanitizer"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan -L tsan --output-on-failure
echo "== Windows unit tests and quorvalix.exe, cross-built with mingw-w64 and run under wine"
# quorvalix.exe runs against the release service of the test build above.
QUORVALIX_LINUX_BUILD="$root/build" tools/test-windows.sh build-windows
echo "== all tests"
# A test that fails once fails the run: it is never run again to hide it.
xvfb-run -a -s "-screen 0 1600x900x24" ctest --test-dir build --output-on-failure
echo "== player flows end to end (the demo build against the local release service)"
xvfb-run -a -s "-screen 0 1600x900x24" ctest --test-dir build-demo -L e2e --output-on-failure
echo "artifacts: $root/build/artifacts, screenshots of the player flows: $root/artifacts/e2e"
