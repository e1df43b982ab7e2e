#!/usr/bin/env bash
# Builds the Windows launcher (build/windows/KorvanLauncher.exe) and the
# native tools (build/host/). Extra arguments go to the Windows configure and
# stay in its cache; release launchers come from scripts/build_release.sh.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=${KORVAN_JOBS:-$(nproc)}
# The toolchain is read on a tree's first configure only; naming it again
# makes CMake warn that the variable went unused.
toolchain=()
[ -f build/windows/CMakeCache.txt ] || toolchain=(--toolchain cmake/mingw-w64-x86_64.cmake)
cmake -S . -B build/windows "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build build/windows -j"$jobs"
cmake -S . -B build/host -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/host -j"$jobs"
