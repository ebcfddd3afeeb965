#!/usr/bin/env bash
# Measures the game installation's three heavy steps against Debian's tools in one run: unpacking
# the game archive (ours, bsdtar, unzip), downloading 500 MB from nginx on loopback (ours, a bare
# libcurl loop, the curl command) and moving the unpacked game from /tmp to /dev/shm and back
# (ours, mv). Ours runs with its progress events on, going to a counting sink. Prints medians and
# ratios (ours / peer). It reports; it never fails on a figure. See bench/README.md.
#
# Environment: BENCH_RUNS (default 7) counted runs per case, after one warm-up run;
# BENCH_ONLY (default unzip,download,move,verify) to measure fewer groups; BENCH_OUT (default bench/out)
# for the log and the raw timings; BENCH_RATE (default none) caps nginx's sending rate per
# connection (nginx's limit_rate, e.g. 125m for a 1 Gbit/s line) so that the downloads meet a real
# network's speed instead of loopback's.
set -uo pipefail

bench=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$bench")
build=$root/build-bench
runs=${BENCH_RUNS:-7}
only=${BENCH_ONLY:-unzip,download,move,verify}
rate=${BENCH_RATE:-}
out=${BENCH_OUT:-$bench/out}

say() { printf 'bench: %s\n' "$*" >&2; }

packages=(libarchive-tools unzip curl nginx cmake ninja-build g++ pkg-config libzip-dev
          libcurl4-openssl-dev libssl-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  say "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null \
    || { say "package install failed"; exit 0; }
fi
# Debian starts the packaged nginx as a service; only our own instance below is used.

if [[ ! -f "$build/build.ninja" ]] || ! grep -q 'QUORVALIX_BUILD_BENCH:BOOL=ON' "$build/CMakeCache.txt"; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVALIX_BUILD_BENCH=ON \
    >/dev/null || { say "configure failed"; exit 0; }
fi
ninja -C "$build" -j2 install_bench >/dev/null || { say "build failed"; exit 0; }
driver=$build/bench/install/install_bench

mkdir -p "$out"
disk=$(mktemp -d /tmp/quorvalix-install-bench.XXXXXX)
shm=$(mktemp -d /dev/shm/quorvalix-install-bench.XXXXXX)
nginx_pid=
cleanup() {
  [[ -n "$nginx_pid" ]] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  rm -rf "$disk" "$shm"
}
trap cleanup EXIT

say "generating data in $disk"
"$driver" gen "$disk/data" || { say "data generation failed"; exit 0; }

# nginx in the foreground, serving the data folder on a free loopback port, as the user running
# this (no worker user to switch to), all its files in the scratch folder.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mkdir -p "$disk/nginx"
cat >"$disk/nginx/nginx.conf" <<EOF
daemon off;
master_process off;
worker_processes 1;
pid $disk/nginx/nginx.pid;
error_log $disk/nginx/error.log warn;
events { worker_connections 64; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  ${rate:+limit_rate $rate;}
  client_body_temp_path $disk/nginx/body;
  proxy_temp_path $disk/nginx/proxy;
  fastcgi_temp_path $disk/nginx/fastcgi;
  uwsgi_temp_path $disk/nginx/uwsgi;
  scgi_temp_path $disk/nginx/scgi;
  types { application/octet-stream bin; }
  server {
    listen 127.0.0.1:$port;
    root $disk/data;
  }
}
EOF
nginx -c "$disk/nginx/nginx.conf" -p "$disk/nginx" &
nginx_pid=$!
for _ in $(seq 50); do
  curl -sfI "http://127.0.0.1:$port/download.bin" >/dev/null && break
  sleep 0.1
done
curl -sfI "http://127.0.0.1:$port/download.bin" >/dev/null || { say "nginx did not start"; exit 0; }

# Warm page cache: both inputs read once before anything is timed. The download's digest, as the
# feed would give it, for the case that checks it while writing.
cat "$disk/data/game.zip" >/dev/null
digest=sha256:$(sha256sum "$disk/data/download.bin" | cut -d' ' -f1)

log=$out/install-bench.txt
say "running $runs rounds (+1 warm-up) of: $only"
{
  echo "$(date -u +%FT%TZ)  $(nproc) cores  $(uname -r)"
  echo "bsdtar: $(bsdtar --version)"
  echo "unzip: $(unzip -v | head -1)"
  echo "curl: $(curl --version | head -1)"
  echo "nginx: $(nginx -v 2>&1)${rate:+, limit_rate $rate}"
  echo "mv: $(mv --version | head -1)"
  "$driver" run --archive "$disk/data/game.zip" --url "http://127.0.0.1:$port/download.bin" \
    --download-size "$(stat -c %s "$disk/data/download.bin")" --disk "$disk" --shm "$shm" \
    --runs "$runs" --only "$only" --raw "$out/install-raw.tsv" --download-digest "$digest"
} | tee "$log" || say "the run failed"
say "log: $log, raw timings: $out/install-raw.tsv"
exit 0
