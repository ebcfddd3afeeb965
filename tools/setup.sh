#!/usr/bin/env bash
# Installs, idempotently, every Debian package and npm dependency that the build, the run and the
# tests need. Safe to run again: packages already present are skipped.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # build
  build-essential cmake ninja-build pkg-config nodejs npm ccache
  libwebkit2gtk-4.1-dev libgtk-3-dev libcurl4-openssl-dev libssl-dev libzip-dev zlib1g-dev libsodium-dev
  nlohmann-json3-dev libgtest-dev libgmock-dev libcpp-httplib-dev
  # the command line's argument parser, and its manual page made from its --help
  libcli11-dev help2man
  # run under a virtual display, and the end-to-end tests
  xvfb xauth webkit2gtk-driver x11-utils xdotool imagemagick xsettingsd
  # the accessibility tree read over AT-SPI: its bus, a private session bus, Debian's Python bindings
  at-spi2-core dbus-daemon python3-gi gir1.2-atspi-2.0
  # fuzzing: clang with libFuzzer and its sanitizer runtimes; the C++ formatter
  clang-14 libclang-rt-14-dev clang-format-14
  # Windows side: type-check of the platform layer, and its unit tests cross-built and run
  # under wine (GoogleTest built from Debian's sources for mingw); the Windows demo game, whose
  # x86_64-w64-mingw32-gcc comes with g++-mingw-w64-x86-64
  g++-mingw-w64-x86-64 wine64 wine googletest
  # the Windows edition's libraries: zlib as packaged, libcurl, libzip and libsodium cross-built
  # from Debian's source packages (tools/windows-libraries.sh; libsodium's needs autoreconf)
  libz-mingw-w64-dev dpkg-dev autoconf automake libtool
  # the PCI ID database that names the graphics adapters
  pciutils
  # the application icon rendered from its drawing, its .ico, the desktop entry's check
  librsvg2-bin icoutils desktop-file-utils
)

# Source packages for tools/windows-libraries.sh: a deb-src entry beside each deb entry of
# Debian's own list, written once.
add_source_lines() {
  local list=/etc/apt/sources.list.d/debian.sources
  grep -Eqs '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/* && return 1
  if [[ -f $list ]]; then
    sed 's/^Types: deb$/Types: deb-src/' "$list" >/etc/apt/sources.list.d/quorvalix-deb-src.sources
  elif [[ -f /etc/apt/sources.list ]]; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >/etc/apt/sources.list.d/quorvalix-deb-src.list
  else
    echo "setup: no apt source list found to add deb-src lines to" >&2; return 1
  fi
}
sources_added=false
add_source_lines && sources_added=true

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Node and npm may come from elsewhere than Debian on a developer's machine; keep what works.
if command -v node >/dev/null && command -v npm >/dev/null; then
  missing=("${missing[@]/#nodejs/}"); missing=("${missing[@]/#npm/}")
fi
missing=($(printf '%s\n' "${missing[@]}" | grep -v '^$' || true))
if ((${#missing[@]})) || $sources_added; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
fi
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

(cd frontend && npm ci --no-audit --no-fund --loglevel=error)
