#!/usr/bin/env bash
# Builds the Windows launcher (build/windows/KorvanLauncher.exe) and the
# native tools (build/host/). Extra arguments go to the Windows configure,
# e.g. -DKORVAN_PATCH_PUBLIC_KEY=... for a release build.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=${KORVAN_JOBS:-$(nproc)}
cmake -S . -B build/windows --toolchain cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build build/windows -j"$jobs"
cmake -S . -B build/host -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/host -j"$jobs"
