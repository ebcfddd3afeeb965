#!/usr/bin/env bash
# Formats the tree: C++ with clang-format (.clang-format), the front end with Prettier
# (frontend/.prettierrc.json). With --check it changes nothing and fails, naming the files, when
# one is not formatted.
#   tools/format.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."
check=false
[[ ${1:-} == --check ]] && check=true

mapfile -t sources < <(git ls-files '*.cpp' '*.hpp' '*.c' '*.h')
front=("src/**/*.{ts,tsx,css}" "e2e/**/*.{mjs,js,ts}" "shelltest/**/*.{ts,tsx,css,html}" "*.ts")
if $check; then
  status=0
  unformatted=()
  for file in "${sources[@]}"; do
    clang-format-14 --dry-run -Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
  done
  if ((${#unformatted[@]})); then
    printf 'not formatted (tools/format.sh): %s\n' "${unformatted[@]}" >&2
    status=1
  fi
  (cd frontend && npx prettier --check --log-level warn "${front[@]}") || status=1
  exit $status
fi
clang-format-14 -i "${sources[@]}"
(cd frontend && npx prettier --write --log-level warn "${front[@]}")
