#!/usr/bin/env bash
# Local storage outlives the window: two runs of the shell harness with one data folder; the second
# must find what the first stored. Needs a display.
set -euo pipefail
harness=$1
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
for run in 0 1; do
  report=$(XDG_DATA_HOME="$data" XDG_CACHE_HOME="$data/cache" "$harness" 2>/dev/null)
  grep -q "\"storageRunsBefore\": $run," <<<"$report" || {
    echo "run $run: expected storageRunsBefore $run in:"; echo "$report"; exit 1; }
done
test -d "$data/quorvalix-shell-harness/localstorage" || { echo "no localstorage folder under the data home"; exit 1; }
echo "local storage persisted between runs"
