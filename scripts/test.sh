#!/usr/bin/env bash
# Everything from a fresh clone: install what is missing, build, run every
# test (native ones, then the Windows ones under Wine). Exit status is the tests'.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash scripts/setup.sh
bash scripts/build.sh
source scripts/wine_env.sh
trap korvan_wine_stop EXIT INT TERM
korvan_wine_start "$root/build/windows"
jobs=${KORVAN_JOBS:-$(nproc)}
# Tests that build a launcher of their own use as many jobs.
export KORVAN_JOBS=$jobs
status=0
# The README's demo, once, beside the tests (it has a tree, a prefix and a
# display of its own); its verdict is waited for at the end.
bash scripts/test_demo.sh > build/demo_test.out 2>&1 &
demo_pid=$!
ctest --test-dir build/host --output-on-failure -j"$jobs" || status=1
# A few seconds of every fuzz target; long runs are scripts/fuzz.sh on demand.
bash scripts/fuzz.sh 3 || status=1
ctest --test-dir build/windows --output-on-failure -j"$jobs" || status=1
wait "$demo_pid" || status=1
cat build/demo_test.out
exit $status
