#!/usr/bin/env bash
# The README's first command, as the test command runs it: the whole demo,
# then the demo again, headless (a private Xvfb) and with a fast server, so
# that it cannot break unseen. Fails when either run fails, when the second
# run downloads anything, or when a process of the demo outlives it.
#   bash scripts/test_demo.sh      (after scripts/build.sh; its output goes to
#                                   build/demo_test/, and its verdict to stdout)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
out="$root/build/demo_test"
rm -rf "$out"
mkdir -p "$out"
# A demo folder of its own: the newcomer's build/demo (their key, port,
# launcher and screenshots) stays as their last 'bash scripts/demo.sh' left it.
# Kept between runs, so its launcher build is incremental.
demo="$root/build/demo_of_tests"

# Processes that belong to the demo: started inside its folders, holding
# them in their command line, or running in its Wine prefix.
demo_processes() {
  local pid self=$$
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    [ "$pid" = "$self" ] && continue
    if readlink "/proc/$pid/cwd" 2>/dev/null | grep -q "^$demo/" ||
       { tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null | grep -q "$demo/" ||
       { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -q "^WINEPREFIX=$demo/"; then
      echo "$pid $( { tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null)"
    fi
  done
  return 0
}

# Every process a run starts inherits a mark in its environment (Xvfb
# included, which names no folder); none may carry it after the run.
marked_processes() {  # MARK
  local pid
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "KORVAN_DEMO_TEST=$1" &&
      echo "$pid $( { tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null)"
  done
  return 0
}

status=0
for mode in full again; do
  started=$(date +%s)
  set +e
  mark="$$-$mode-$RANDOM"
  KORVAN_DEMO_TEST=$mark KORVAN_DEMO_DIR="$demo" KORVAN_DEMO_RATE=${KORVAN_DEMO_RATE:-40000000} env -u DISPLAY \
    bash scripts/demo.sh "$mode" </dev/null >"$out/$mode.log" 2>&1
  code=$?
  set -e
  seconds=$(( $(date +%s) - started ))
  # A process being killed may take a moment to go, longer on a loaded
  # machine: only one still there after a minute is left behind.
  for _ in $(seq 1 60); do
    left=$( { marked_processes "$mark"; demo_processes; } | sort -u)
    [ -z "$left" ] && break
    sleep 1
  done
  if [ "$code" -ne 0 ]; then
    echo "demo test: 'bash scripts/demo.sh $mode' failed (exit $code) after $seconds s; its end:"
    tail -n 25 "$out/$mode.log" | sed 's/^/  /'
    status=1
  elif [ -n "$left" ]; then
    echo "demo test: 'bash scripts/demo.sh $mode' left processes behind:"
    sed 's/^/  /' <<<"$left"
    status=1
  elif [ "$mode" = again ] && ! grep -q "files installed this run: 0$" "$out/$mode.log"; then
    echo "demo test: 'bash scripts/demo.sh again' downloaded files again:"
    tail -n 12 "$out/$mode.log" | sed 's/^/  /'
    status=1
  else
    echo "demo test: 'bash scripts/demo.sh $mode' ended well in $seconds s: $(grep -m1 'byte-identical' "$out/$mode.log" | sed 's/^demo: //')"
  fi
  if [ -n "$left" ]; then
    # Never leave them to the next test either.
    awk '{ print $1 }' <<<"$left" | xargs -r kill 2>/dev/null || true
  fi
  [ "$status" -eq 0 ] || break
done
exit $status
