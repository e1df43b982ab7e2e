#!/usr/bin/env bash
# Installs what building and testing the launcher needs on a Debian machine.
# Safe to run again: every step checks first and does nothing when its result
# is already there. Runs as root (as CI does); uses sudo otherwise.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Kept outside the clone so a fresh clone on the same machine reuses it.
deps_dir=${KORVAN_DEPS_DIR:-/var/cache/korvan-deps}
sodium_prefix="$deps_dir/libsodium-mingw64"
openssl_prefix="$deps_dir/openssl-mingw64"

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
  wine wine64 xvfb xauth xdotool imagemagick fonts-liberation fonts-open-sans fonts-dejavu-core
  autoconf automake libtool dpkg-dev make cmake g++ pkg-config
  libsodium-dev libssl-dev googletest python3 curl nginx-light openssl
  clang libclang-rt-dev
)
# Authenticode signing of release launchers (scripts/build_release.sh), and
# openssl for the throw-away certificate its test signs with.
packages+=(osslsigncode openssl)
# The link benchmark (tests/bench/link_bench.py): a delayed link between
# network namespaces, and ip.
packages+=(vde2 iproute2)
# The start-up benchmark (tests/bench/startup_bench.py) watches the display
# for the first frame through X's damage reports.
packages+=(libx11-dev libxdamage-dev)
# Releases in S3-compatible object storage: libcurl signs the publishing
# tool's requests; the tests run Ceph's radosgw on loopback (one monitor,
# manager and OSD; about 450 MB installed) and Varnish as a second cache.
packages+=(libcurl4-openssl-dev ceph-mon ceph-mgr ceph-osd radosgw ceph-common varnish)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  as_root apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# libsodium has no mingw package in Debian: build it from Debian's own source
# package, so the Windows build uses the same audited release as the host.
if [ ! -f "$sodium_prefix/lib/libsodium.a" ]; then
  echo "setup: building libsodium for Windows into $sodium_prefix"
  src_list=/etc/apt/sources.list.d/korvan-deb-src.sources
  if ! apt-get source --print-uris libsodium >/dev/null 2>&1; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed -e 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | as_root tee "$src_list" >/dev/null
    else
      grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | as_root tee /etc/apt/sources.list.d/korvan-deb-src.list >/dev/null
    fi
    as_root apt-get update -q
  fi
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && apt-get source --download-only libsodium >/dev/null)
  orig=$(ls "$work"/libsodium_*.orig.tar.gz | head -n 1)
  tar -xzf "$orig" -C "$work"
  srcdir=$(find "$work" -maxdepth 1 -type d -name 'libsodium*' | head -n 1)
  as_root mkdir -p "$deps_dir"
  (
    cd "$srcdir"
    [ -x ./configure ] || ./autogen.sh -s >/dev/null
    ./configure --host=x86_64-w64-mingw32 --prefix="$work/out" --disable-shared --enable-static \
      CC=x86_64-w64-mingw32-gcc-posix >/dev/null
    make -j"$(nproc)" >/dev/null
    make install >/dev/null
  )
  as_root rm -rf "$sodium_prefix.tmp"
  as_root cp -r "$work/out" "$sodium_prefix.tmp"
  as_root mv "$sodium_prefix.tmp" "$sodium_prefix"
fi

# SHA-256 comes from OpenSSL's libcrypto, which uses the CPU's SHA
# instructions where there are any. Only libcrypto is built, from the
# upstream release inside Debian's source package, as for libsodium. A mirror
# may lag behind the newest version's files: older versions are tried next.
if [ ! -f "$openssl_prefix/lib/libcrypto.a" ]; then
  echo "setup: building OpenSSL's libcrypto for Windows into $openssl_prefix"
  if ! apt-cache showsrc openssl 2>/dev/null | grep -q '^Version:'; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed -e 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
        as_root tee /etc/apt/sources.list.d/korvan-deb-src.sources >/dev/null
    else
      grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
        as_root tee /etc/apt/sources.list.d/korvan-deb-src.list >/dev/null
    fi
    as_root apt-get update -q
  fi
  ssl_work=$(mktemp -d)
  trap 'rm -rf "${work:-}" "$ssl_work"' EXIT
  fetched=""
  for version in $(apt-cache showsrc openssl | awk '/^Version:/ {print $2}' | sort -rV); do
    if (cd "$ssl_work" && apt-get source --download-only "openssl=$version" >/dev/null 2>&1); then
      fetched=$version
      break
    fi
    rm -f "$ssl_work"/openssl_*
  done
  [ -n "$fetched" ] || { echo "setup: no source package of openssl could be fetched" >&2; exit 1; }
  tar -xzf "$(ls "$ssl_work"/openssl_*.orig.tar.gz | head -n 1)" -C "$ssl_work"
  srcdir=$(find "$ssl_work" -maxdepth 1 -type d -name 'openssl-*' | head -n 1)
  (
    cd "$srcdir"
    ./Configure mingw64 no-shared no-module no-tests no-engine no-dso --prefix="$ssl_work/out" \
      CC=x86_64-w64-mingw32-gcc-posix AR=x86_64-w64-mingw32-ar \
      RANLIB=x86_64-w64-mingw32-ranlib RC=x86_64-w64-mingw32-windres >/dev/null
    make -j"$(nproc)" build_generated >/dev/null
    make -j"$(nproc)" libcrypto.a >/dev/null
    mkdir -p "$ssl_work/out/lib" "$ssl_work/out/include"
    cp libcrypto.a "$ssl_work/out/lib/"
    cp -r include/openssl "$ssl_work/out/include/"
    cp LICENSE.txt "$ssl_work/out/"
    echo "$fetched" >"$ssl_work/out/debian-version.txt"
  )
  as_root mkdir -p "$deps_dir"
  as_root rm -rf "$openssl_prefix.tmp"
  as_root cp -r "$ssl_work/out" "$openssl_prefix.tmp"
  as_root mv "$openssl_prefix.tmp" "$openssl_prefix"
fi

echo "setup: ready (libsodium for Windows in $sodium_prefix, libcrypto in $openssl_prefix)"
