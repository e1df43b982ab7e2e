#!/usr/bin/env bash
# The launcher's CPU use while it sits idle with its window open: starts it
# in a fresh game folder under Wine, on an X display of its own, lets it
# settle, then reads the process's user and system time from /proc over a
# window of seconds.
#   bash scripts/measure_idle_cpu.sh [SECONDS]    (after scripts/build.sh)
# Prints the share of one core used by the launcher's process, and by the
# Wine server and the X server it keeps busy. Every process measured is one
# this script started: its own Xvfb, the launcher running in its own game
# folder, and the Wine server of the build's prefix. The launcher sits on its
# ready screen: a patch of one small file, signed with the test key that a
# development build trusts, is served at the build's patch address (when that
# port is free; otherwise the launcher ends offline, which looks alike but for
# the texts).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-10}
build="$root/build/windows"
source "$root/scripts/wine_env.sh"
game=$(mktemp -d /tmp/korvan_idle_XXXXXX)
cleanup() {
  [ -n "${launcher_pid:-}" ] && kill "$launcher_pid" 2>/dev/null || true
  [ -n "${server_pid:-}" ] && kill "$server_pid" 2>/dev/null || true
  korvan_wine_stop
  rm -rf "$game" "$game.patch" "$game.empty" "$game.publish.log"
}
trap cleanup EXIT
screen=offline
port=8477  # the development build's patch address, http://127.0.0.1:8477/patch/
if [ -x "$root/build/host/korvan-patch" ] && ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  mkdir "$game.empty"
  echo idle >"$game.empty/idle.txt"  # a manifest lists at least one file
  if "$root/build/host/korvan-patch" publish "$game.empty" "$game.patch" \
       --key "$root/tests/keys/test_patch_key.secret" --version idle >"$game.publish.log" 2>&1; then
    python3 "$root/tests/integration/patch_server.py" "$game.patch" --port "$port" >/dev/null 2>&1 &
    server_pid=$!
    screen=ready
  else
    # The figure is still taken, on the offline screen; say why.
    sed 's/^/measure_idle_cpu: korvan-patch: /' "$game.publish.log" >&2
  fi
fi
# Never a display someone else started: its X server would be measured too.
unset DISPLAY
korvan_wine_start "$build"
xserver=$KORVAN_XVFB_PID
cp "$build/KorvanLauncher.exe" "$game/"
(cd "$game" && exec wine KorvanLauncher.exe </dev/null >/dev/null 2>&1) &
launcher_pid=$!

# The launcher's Unix process is the one working in our game folder (its
# command line holds only the Windows name it was started with).
in_game_folder() {
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/cwd" 2>/dev/null)" = "$game" ] || continue
    local cmdline
    cmdline=$({ tr '\0' ' ' <"$p/cmdline"; } 2>/dev/null) || continue
    if grep -q -- 'KorvanLauncher.exe' <<<"$cmdline"; then basename "$p"; return; fi
  done
}
server_of_prefix() {  # the one Wine server of our prefix
  for p in /proc/[0-9]*; do
    local environ cmdline
    environ=$({ tr '\0' '\n' <"$p/environ"; } 2>/dev/null) || continue
    grep -qx "WINEPREFIX=$WINEPREFIX" <<<"$environ" || continue
    cmdline=$({ tr '\0' ' ' <"$p/cmdline"; } 2>/dev/null) || continue
    if grep -q -- 'wineserver' <<<"$cmdline"; then basename "$p"; return; fi
  done
}
ticks() {  # utime + stime of a process, in clock ticks
  [ -n "$1" ] && [ -r "/proc/$1/stat" ] || { echo 0; return; }
  sed 's/^.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'
}
launcher=""
for _ in $(seq 1 100); do
  launcher=$(in_game_folder)
  [ -n "$launcher" ] && break
  sleep 0.1
done
[ -n "$launcher" ] || { echo "launcher process not found" >&2; exit 1; }
sleep 4  # start-up and the worker's run are over by then
server=$(server_of_prefix)
hz=$(getconf CLK_TCK)
l0=$(ticks "$launcher"); s0=$(ticks "$server"); x0=$(ticks "$xserver")
sleep "$seconds"
l1=$(ticks "$launcher"); s1=$(ticks "$server"); x1=$(ticks "$xserver")
share() { awk -v a="$1" -v b="$2" -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * (b - a) / hz / s }'; }
grep -q "worker done: code 0" "$game/config/launcher_log.txt" 2>/dev/null || screen=offline
echo "idle over ${seconds} s on the $screen screen: launcher $(share "$l0" "$l1") % of one core," \
     "wineserver $(share "$s0" "$s1") %, Xvfb $(share "$x0" "$x1") %"
