#!/usr/bin/env bash
# Type-checks the Windows side of the platform layer, and the portable back end that calls it, with
# mingw-w64, in seconds and without the Windows libraries: code that includes libcurl, libzip, zlib,
# libsodium, OpenSSL or the web view is left out; everything else must compile for Windows against
# the same interfaces as on Linux. The whole Windows link, with the libraries cross-built from
# Debian's sources, is tools/test-windows.sh's.
# Usage: tools/check-windows.sh [folder holding the generated core/build_settings.hpp]
set -euo pipefail
cd "$(dirname "$0")/.."
generated=${1:-build/generated}
[[ -f "$generated/core/build_settings.hpp" ]] || {
  echo "no $generated/core/build_settings.hpp: configure the build first" >&2; exit 1; }

cxx=x86_64-w64-mingw32-g++-posix   # the plain driver's win32 thread model has no <thread>/<mutex>
# Header-only nlohmann-json from Debian, without the rest of /usr/include (glibc's headers).
headers=$(mktemp -d)
trap 'rm -rf "$headers"' EXIT
ln -s /usr/include/nlohmann "$headers/nlohmann"

mapfile -t files < <(
  find backend/platform/windows backend/platform backend/app backend/bridge backend/core \
       backend/config backend/jobs backend/feed backend/net \
       backend/game backend/install backend/selfupdate backend/shell -maxdepth 1 -name '*.cpp' | sort |
  xargs grep -L -E '#include [<"](curl|zip|zlib|sodium|openssl|gtk|webkit)')
printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 1 \
  "$cxx" -std=c++20 -Wall -Wextra -Werror -fsyntax-only -DUNICODE -D_UNICODE \
    -DWIN32_LEAN_AND_MEAN -DNOMINMAX -I backend -I "$generated" -isystem "$headers"
echo "windows type-check: ${#files[@]} files OK"
