#!/usr/bin/env bash
# The launcher's main job, end to end, on this machine:
#   makes a demo game client, publishes it as a signed patch with a key made
#   on the spot, builds a launcher that trusts that key and a loopback server,
#   serves the patch (throttled, so the download can be watched), and runs the
#   launcher from an empty game folder under Wine, taking screenshots.
#
#   bash scripts/demo.sh          full demo (fresh client, key, patch, game folder)
#   bash scripts/demo.sh again    run the launcher again on the same game folder
#
# Uses the user's display when DISPLAY is set, otherwise a private Xvfb.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
mode=${1:-full}
demo="$root/build/demo"
rate=${KORVAN_DEMO_RATE:-3000000}   # bytes per second the server sends

server_pid=""
launcher_pid=""
cleanup() {
  trap - EXIT INT TERM
  [ -n "$launcher_pid" ] && kill "$launcher_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && wait "$server_pid" 2>/dev/null || true
  if declare -F korvan_wine_stop >/dev/null; then korvan_wine_stop; fi
}
trap cleanup EXIT
trap 'echo; echo "demo: interrupted, cleaning up"; exit 130' INT TERM

say() { printf 'demo: %s\n' "$*"; }

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

if [ "$mode" = full ]; then
  bash scripts/setup.sh
  bash scripts/build.sh >/dev/null
  rm -rf "$demo/client" "$demo/www" "$demo/keys" "$demo/game" "$demo/screens"
  mkdir -p "$demo"

  say "making the demo game client in $demo/client"
  python3 scripts/demo_client.py "$demo/client" build/windows/korvan_stand_in.exe

  say "making a demo signing key (never committed) in $demo/keys"
  public_key=$(build/host/korvan-patch keygen --out "$demo/keys" | tail -n 1)
  say "publishing the client into $demo/www/patch"
  build/host/korvan-patch publish "$demo/client" "$demo/www/patch" \
    --key "$demo/keys/patch_key.secret" --version "2026.12.31-demo" >/dev/null
  build/host/korvan-patch verify "$demo/www/patch" --public-key "$public_key" >/dev/null

  port=$(free_port)
  echo "$port" > "$demo/port"
  say "building a launcher that trusts $public_key and http://127.0.0.1:$port/patch/"
  cmake -S . -B "$demo/windows" --toolchain cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DKORVAN_PATCH_PUBLIC_KEY="$public_key" -DKORVAN_PATCH_BASE_URL="http://127.0.0.1:$port/patch/" >/dev/null
  cmake --build "$demo/windows" --target KorvanLauncher -j"${KORVAN_JOBS:-$(nproc)}" >/dev/null
  mkdir -p "$demo/game"
  cp "$demo/windows/KorvanLauncher.exe" "$demo/game/KorvanLauncher.exe"
else
  [ -f "$demo/game/KorvanLauncher.exe" ] && [ -f "$demo/port" ] || { echo "demo: run 'bash scripts/demo.sh' first" >&2; exit 1; }
  port=$(cat "$demo/port")
fi

shots="$demo/screens/$mode"
rm -rf "$shots"
mkdir -p "$shots"
log="$demo/game/config/launcher_log.txt"
log_lines_before=0
[ -f "$log" ] && log_lines_before=$(wc -l < "$log")

python3 scripts/demo_server.py "$demo/www" "$port" "$rate" 2> "$demo/server_$mode.log" &
server_pid=$!
for _ in $(seq 1 50); do
  python3 -c "import socket,sys; s=socket.socket(); sys.exit(s.connect_ex(('127.0.0.1',$port)))" && break
  sleep 0.1
done
say "serving $demo/www on http://127.0.0.1:$port/ at $rate bytes/s"

source scripts/wine_env.sh
korvan_wine_start "$demo/windows"
say "starting the launcher from $demo/game (display $DISPLAY)"
(cd "$demo/game" && exec wine KorvanLauncher.exe </dev/null >/dev/null 2>&1) &
launcher_pid=$!

wid=""
for _ in $(seq 1 300); do
  wid=$(xdotool search --onlyvisible --name '^Korvan - Resurgent 2026$' 2>/dev/null | tail -n 1 || true)
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || { echo "demo: the launcher window did not appear" >&2; exit 1; }

new_log() { [ -f "$log" ] && tail -n +"$((log_lines_before + 1))" "$log" || true; }
n=0
started=$(date +%s)
while ! new_log | grep -q "worker done:"; do
  sleep 1
  n=$((n + 1))
  import -window "$wid" "$shots/$(printf 'update_%02d.png' "$n")" 2>/dev/null || true
  if [ $(( $(date +%s) - started )) -gt 300 ]; then echo "demo: no end of the update after 5 minutes" >&2; break; fi
done
sleep 2  # let the progress bar ease to its end
import -window "$wid" "$shots/ready.png" 2>/dev/null || true

done_line=$(new_log | grep "worker done:" | tail -n 1 || true)
echo
say "launcher log: $log"
say "  ${done_line#*] }"
phase=$(sed -n 's/.*phase \([0-9]*\).*/\1/p' <<<"$done_line")
names=(connect check download ready offline badsig failed)
say "final phase: ${names[${phase:-6}]:-unknown}"
python3 - "$demo/client" "$demo/game" <<'PY'
import filecmp, os, sys
client, game = sys.argv[1], sys.argv[2]
total = same = 0
for base, _, files in os.walk(client):
    for f in files:
        rel = os.path.relpath(os.path.join(base, f), client)
        total += 1
        other = os.path.join(game, rel)
        if os.path.exists(other) and filecmp.cmp(os.path.join(base, f), other, shallow=False):
            same += 1
        else:
            print("demo:   differs or missing:", rel)
print(f"demo: {same} of {total} published files are byte-identical in the game folder")
PY
say "files installed this run: $(sed -n 's/.*files \([0-9]*\).*/\1/p' <<<"$done_line")"
say "screenshots: $shots ($(ls "$shots" | wc -l) images; ready.png is the final screen)"
if [ "$mode" = full ]; then
  say "run the launcher again (nothing is downloaded the second time): bash scripts/demo.sh again"
fi
