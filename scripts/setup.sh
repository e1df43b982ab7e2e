#!/usr/bin/env bash
# Installs what building and testing the launcher needs on a Debian machine.
# Safe to run again: every step checks first and does nothing when its result
# is already there. Runs as root (as CI does); uses sudo otherwise.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Kept outside the clone so a fresh clone on the same machine reuses it.
deps_dir=${KORVAN_DEPS_DIR:-/var/cache/korvan-deps}
sodium_prefix="$deps_dir/libsodium-mingw64"

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
  wine wine64 xvfb xauth xdotool imagemagick fonts-liberation
  autoconf automake libtool dpkg-dev make cmake g++ pkg-config
  libsodium-dev googletest python3 curl nginx-light openssl
  clang libclang-rt-dev
)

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

echo "setup: ready (libsodium for Windows in $sodium_prefix)"
