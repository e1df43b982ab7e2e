#!/usr/bin/env bash
# The launcher's CPU use while it sits idle with its window open: starts it
# in a fresh game folder under Wine, lets it settle, then reads the process's
# user and system time from /proc over a window of seconds.
#   bash scripts/measure_idle_cpu.sh [SECONDS]    (after scripts/build.sh)
# Prints the share of one core used by the launcher's process, and by the
# Wine server and the X server it keeps busy.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-10}
build="$root/build/windows"
source "$root/scripts/wine_env.sh"
game=$(mktemp -d /tmp/korvan_idle_XXXXXX)
cleanup() {
  [ -n "${launcher_pid:-}" ] && kill "$launcher_pid" 2>/dev/null || true
  korvan_wine_stop
  rm -rf "$game"
}
trap cleanup EXIT
korvan_wine_start "$build"
cp "$build/KorvanLauncher.exe" "$game/"
(cd "$game" && exec wine KorvanLauncher.exe </dev/null >/dev/null 2>&1) &
launcher_pid=$!
sleep 4

pid_of() {  # our prefix's Unix process whose command line names $1 (others may run launchers too)
  for p in /proc/[0-9]*; do
    # Read whole before matching: with pipefail, grep -q closing the pipe
    # early would make the writer's SIGPIPE count as "no match".
    local environ cmdline
    environ=$({ tr '\0' '\n' <"$p/environ"; } 2>/dev/null) || continue
    grep -qx "WINEPREFIX=$WINEPREFIX" <<<"$environ" || continue
    cmdline=$({ tr '\0' ' ' <"$p/cmdline"; } 2>/dev/null) || continue
    if grep -q -- "$1" <<<"$cmdline"; then basename "$p"; return; fi
  done
}
ticks() {  # utime + stime of a process, in clock ticks
  [ -n "$1" ] && [ -r "/proc/$1/stat" ] || { echo 0; return; }
  sed 's/^.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'
}
launcher=$(pid_of 'KorvanLauncher.exe')
server=$(pid_of wineserver)
xserver=$(pgrep -n Xvfb || true)
[ -n "$launcher" ] || { echo "launcher process not found" >&2; exit 1; }
hz=$(getconf CLK_TCK)
l0=$(ticks "$launcher"); s0=$(ticks "$server"); x0=$(ticks "$xserver")
sleep "$seconds"
l1=$(ticks "$launcher"); s1=$(ticks "$server"); x1=$(ticks "$xserver")
share() { awk -v a="$1" -v b="$2" -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.1f", 100 * (b - a) / hz / s }'; }
echo "idle over ${seconds} s: launcher $(share "$l0" "$l1") % of one core," \
     "wineserver $(share "$s0" "$s1") %, Xvfb $(share "$x0" "$x1") %"
