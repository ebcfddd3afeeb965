#!/usr/bin/env bash
# Cross-builds the libraries the Windows edition links and Debian packages for Linux only: libcurl
# (HTTP and HTTPS through Windows' own TLS, Schannel), libzip (zlib only) and libsodium, from
# Debian's source packages (apt-get source), as static libraries for x86_64-w64-mingw32. zlib
# itself is Debian's libz-mingw-w64-dev; SHA-256 is Windows' own (BCrypt), so no OpenSSL.
#
# Each library goes into a cache outside the clone, one folder per source package and version and
# per recipe (the compiler and the options below), so that a second run, or another clone on the
# same machine, finds it and takes seconds:
#   ${QUORVALIX_MINGW_CACHE:-${XDG_CACHE_HOME:-~/.cache}/quorvalix/mingw}/<package>-<version>-<recipe>/
# Prints the three folders (each with include/ and lib/), one a line, on standard output; what
# it builds goes to standard error. Needs deb-src lines for apt (tools/setup.sh adds them).
# Usage: tools/windows-libraries.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

cache=${QUORVALIX_MINGW_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvalix/mingw}
host=x86_64-w64-mingw32
toolchain=$root/cmake/mingw-w64-x86_64.cmake
compiler=$($host-gcc-posix -dumpfullversion)
jobs=${QUORVALIX_BUILD_JOBS:-2}
say() { echo "windows-libraries: $*" >&2; }

# The source version apt would fetch now: a security update of the package is a new cache entry.
source_version() {
  apt-get source --print-uris "$1" 2>/dev/null |
    sed -n "s/^'[^']*' $1_\(.*\)\.dsc .*/\1/p" | head -1
}

# Each recipe's text is part of its key: changing an option builds the library again.
curl_recipe=(
  -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF
  -DPICKY_COMPILER=OFF
  -DHTTP_ONLY=ON -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_WINDOWS_SSPI=OFF
  -DCURL_DISABLE_ALTSVC=ON -DCURL_DISABLE_COOKIES=ON -DCURL_DISABLE_DOH=ON -DCURL_DISABLE_HSTS=ON
  -DCURL_DISABLE_MIME=ON -DCURL_DISABLE_NETRC=ON -DCURL_DISABLE_NTLM=ON
  -DCURL_DISABLE_HTTP_AUTH=ON -DCURL_DISABLE_CRYPTO_AUTH=ON -DCURL_DISABLE_PROGRESS_METER=ON
  -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=OFF -DCURL_USE_LIBPSL=OFF -DCURL_USE_LIBSSH2=OFF
  -DCURL_USE_LIBSSH=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DENABLE_ARES=OFF
  -DENABLE_UNIX_SOCKETS=OFF -DENABLE_THREADED_RESOLVER=ON -DENABLE_UNICODE=ON
  # Content-Encoding: gzip from a host that sends it unasked is decoded, as on Linux.
  -DCURL_ZLIB=ON
)
libzip_recipe=(
  -DBUILD_SHARED_LIBS=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF
  -DBUILD_DOC=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF
  -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF
)
libsodium_recipe=(--disable-shared --enable-static --enable-minimal --disable-pie
                  --without-pthreads)

key_of() {  # package version recipe...
  local package=$1 version=$2
  shift 2
  printf '%s\n' "$compiler" "$@" | sha256sum | cut -c1-10 |
    sed "s/^/$package-${version//[:~]/_}-/"
}

# Unpacks the source package into a fresh work folder and prints its top folder.
unpack() {  # package version work
  (cd "$3" && apt-get source -qq --only-source "$1=$2" >/dev/null 2>&1) || {
    say "apt-get source $1=$2 failed: are deb-src lines configured (tools/setup.sh)?"
    return 1
  }
  find "$3" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -1
}

build_cmake() {  # source prefix recipe...
  local source=$1 prefix=$2
  shift 2
  cmake -S "$source" -B "$source/build-mingw" -G Ninja --toolchain "$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    "$@" >"$source/configure.log" 2>&1 || { tail -30 "$source/configure.log" >&2; return 1; }
  nice -n 15 ninja -C "$source/build-mingw" -j "$jobs" install >"$source/build.log" 2>&1 ||
    { tail -30 "$source/build.log" >&2; return 1; }
}

build_curl() {  # source prefix
  build_cmake "$1" "$2" "${curl_recipe[@]}"
}

build_libzip() {
  build_cmake "$1" "$2" "${libzip_recipe[@]}"
}

build_libsodium() {
  local source=$1 prefix=$2
  # Debian's source is the release without its generated configure; the package makes it too.
  (cd "$source" && autoreconf -fi >autoreconf.log 2>&1) || { tail -30 "$source/autoreconf.log" >&2; return 1; }
  (cd "$source" && ./configure --host=$host CC=$host-gcc-posix --prefix="$prefix" \
     "${libsodium_recipe[@]}" >configure.log 2>&1) || { tail -30 "$source/configure.log" >&2; return 1; }
  (cd "$source" && nice -n 15 make -j "$jobs" install >build.log 2>&1) ||
    { tail -30 "$source/build.log" >&2; return 1; }
}

mkdir -p "$cache"
# One build at a time per cache: another clone's run waits, then finds the libraries made.
exec 9>"$cache/.lock"
flock 9
for package in curl libzip libsodium; do
  version=$(source_version "$package")
  [[ -n $version ]] || { say "no source package $package: are deb-src lines configured (tools/setup.sh)?"; exit 1; }
  declare -n recipe=${package}_recipe
  prefix=$cache/$(key_of "$package" "$version" "${recipe[@]}")
  if [[ ! -f $prefix/.complete ]]; then
    say "building $package $version for $host into $prefix"
    started=$SECONDS
    work=$(mktemp -d "$cache/.work-$package-XXXXXX")
    # Another version or recipe of this package is stale now: the cache keeps one of each.
    find "$cache" -mindepth 1 -maxdepth 1 -name "$package-*" -exec rm -rf {} +
    source=$(unpack "$package" "$version" "$work")
    "build_$package" "$source" "$prefix" || { say "$package failed (logs in $source)"; exit 1; }
    library=$prefix/lib/lib${package#lib}.a
    [[ -f $library ]] || { say "$package built no $library (logs in $source)"; exit 1; }
    rm -rf "$work"
    touch "$prefix/.complete"
    say "$package built in $((SECONDS - started)) s"
  fi
  echo "$prefix"
done
