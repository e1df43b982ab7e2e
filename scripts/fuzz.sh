#!/usr/bin/env bash
# Fuzzes every parser of untrusted input (tests/fuzz/fuzz_*.cpp) for TIME
# seconds each, one after the other, starting from the seed corpus in
# tests/fuzz/corpus/. Builds them natively with clang, libFuzzer and the
# address and undefined-behaviour sanitizers into build/fuzz/.
#   bash scripts/fuzz.sh 600     a long run, on demand
#   bash scripts/fuzz.sh 3       the short run of the test command
# Inputs found along the way stay out of the repository; an input that breaks
# a target is kept in build/fuzz/artifacts/ and the exit status is 1.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
time_each=${1:-60}
case "$time_each" in '' | *[!0-9]*) echo "usage: $0 [SECONDS_PER_TARGET]" >&2; exit 2 ;; esac
jobs=${KORVAN_JOBS:-$(nproc)}
build="$root/build/fuzz"

if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is missing: run scripts/setup.sh" >&2
  exit 1
fi
log="$build/build.log"
mkdir -p "$build/artifacts"
if ! { cmake -S tests/fuzz -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
         -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build "$build" -j"$jobs"; } >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "fuzz: build failed (log: $log)" >&2
  exit 1
fi

status=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in "$build"/fuzz_*; do
  [ -x "$target" ] || continue
  name=${target##*/fuzz_}
  corpus="$work/$name"
  mkdir -p "$corpus"
  cp tests/fuzz/corpus/"$name"/* "$corpus"/ 2>/dev/null || true
  out="$work/$name.log"
  if "$target" -max_total_time="$time_each" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$build/artifacts/$name-" "$corpus" >"$out" 2>&1; then
    echo "fuzz: $name ok ($(grep -o 'Done [0-9]* runs' "$out" | tail -n 1 | cut -d' ' -f2) inputs in ${time_each} s)"
  else
    echo "fuzz: $name FAILED" >&2
    grep -E 'invariant broken|ERROR|SUMMARY|runtime error|Test unit written' "$out" | head -n 20 >&2 || true
    status=1
  fi
done
exit $status
