#!/usr/bin/env bash
# A record member renamed in its C++ declaration without the page following must fail the page's
# type check: the page's types come from the generated contract, not from copies of its own.
# Usage: page_follows_contract.sh <quorvalix-contract> <frontend folder>
set -euo pipefail
generator=$1
frontend=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp -r "$frontend/src" "$frontend/shelltest" "$frontend/tsconfig.app.json" "$work/"
ln -s "$frontend/node_modules" "$work/node_modules"
typecheck() { (cd "$work" && node_modules/.bin/tsc -p tsconfig.app.json --noEmit --incremental false); }

# The contract as it is: the page type-checks.
"$generator" "$work/src/bridge/contract.generated.ts"
typecheck >/dev/null

# A member of a progress record and one of a result record renamed: each must break the build
# where the page reads it.
for rename in DownloadProgress.percent=progress GameVersionCheck.latestVersion=newestVersion; do
  "$generator" --rename "$rename" "$work/src/bridge/contract.generated.ts"
  member=${rename#*.}
  member=${member%%=*}
  if output=$(typecheck 2>&1); then
    echo "renaming $rename left the page type-checking" >&2
    exit 1
  fi
  if ! grep -q "'$member'" <<<"$output"; then
    echo "renaming $rename failed the type check, but not on the member:" >&2
    echo "$output" >&2
    exit 1
  fi
  echo "renaming $rename fails the page's build: $(grep -c 'error TS' <<<"$output") errors"
done
