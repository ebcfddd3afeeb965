#!/usr/bin/env bash
# Type-checks the Windows side of the platform layer, and the code that calls it, with mingw-w64.
# A full Windows link needs libraries Debian does not package for mingw; this keeps the Windows
# implementation compiling against the same interfaces as the Linux one.
set -euo pipefail
cd "$(dirname "$0")/.."
cxx=x86_64-w64-mingw32-g++-posix   # the plain driver's win32 thread model has no <thread>/<mutex>
files=(backend/platform/windows/*.cpp backend/selfupdate/apply.cpp)
for f in "${files[@]}"; do
  "$cxx" -std=c++20 -Wall -Wextra -Werror -fsyntax-only -DUNICODE -D_UNICODE \
    -DWIN32_LEAN_AND_MEAN -DNOMINMAX -I backend "$f"
done
echo "windows type-check: ${#files[@]} files OK"
