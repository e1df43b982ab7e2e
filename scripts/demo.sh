#!/usr/bin/env bash
# The launcher's main job, end to end, on this machine:
#   makes a demo game client, publishes it as a signed patch with a key made
#   on the spot, builds a launcher that trusts that key and a loopback server,
#   switches the release live with a release key of its own (which signs the
#   release record players read first), serves it (throttled, so the download
#   can be watched), and runs the launcher from an empty game folder under
#   Wine, taking screenshots. "again" refreshes the release record first, as
#   the server's daily cron does.
#
#   bash scripts/demo.sh          full demo (fresh client, key, patch, game folder)
#   bash scripts/demo.sh again    run the launcher again on the same game folder
#
# Uses the user's display when DISPLAY is set, otherwise a private Xvfb.
# Everything it makes goes below build/demo (KORVAN_DEMO_DIR, an absolute
# folder, moves it: the test command's own run of the demo uses another).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
mode=${1:-full}
demo=${KORVAN_DEMO_DIR:-$root/build/demo}
rate=${KORVAN_DEMO_RATE:-3000000}   # bytes per second the server sends

server_pid=""
launcher_pid=""
progress_pid=""
cleanup() {
  trap - EXIT INT TERM
  [ -n "$progress_pid" ] && kill "$progress_pid" 2>/dev/null || true
  [ -n "$launcher_pid" ] && kill "$launcher_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && wait "$server_pid" 2>/dev/null || true
  if declare -F korvan_wine_stop >/dev/null; then korvan_wine_stop; fi
}
trap cleanup EXIT
trap 'echo; echo "demo: interrupted, cleaning up"; exit 130' INT TERM

say() { printf 'demo: %s\n' "$*"; }
step_no=0
step() { step_no=$((step_no + 1)); printf '\ndemo: [%d] %s\n' "$step_no" "$*"; }

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

# Builds the given targets of a configured tree, showing how far it has come
# instead of every compiler line; the whole output goes to build/demo/build.log
# and its end is shown if the build fails.
build_log="$demo/build.log"
build_targets() {  # TREE TARGET...
  local tree=$1; shift
  local jobs=${KORVAN_JOBS:-$(nproc)}
  local shown=-1 pct
  set +e
  cmake --build "$tree" --target "$@" -j"$jobs" 2>&1 | tee -a "$build_log" | while IFS= read -r line; do
    [[ $line =~ ^\[\ *([0-9]+)%\] ]] || continue
    pct=${BASH_REMATCH[1]}
    if [ -t 1 ]; then
      printf '\rdemo:   building %s: %3d%%' "$*" "$pct"
    elif [ $((pct / 25)) -ne "$shown" ]; then
      shown=$((pct / 25))
      printf 'demo:   building %s: %d%%\n' "$*" "$pct"
    fi
  done
  local status=${PIPESTATUS[0]}
  set -e
  [ -t 1 ] && printf '\n'
  if [ "$status" -ne 0 ]; then
    tail -n 30 "$build_log" >&2
    echo "demo: the build failed; the whole output is in $build_log" >&2
    exit 1
  fi
}

# korvan-patch with its long report kept in build/demo/tool.log; its warnings
# are shown, and when it fails, everything it said, so a refusal is never
# silent.
tool_quietly() {  # COMMAND ARGS...
  local out="$demo/tool.log" status=0
  build/host/korvan-patch "$@" >"$out" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    cat "$out" >&2
    echo "demo: korvan-patch $1 failed (exit $status); its output is above and in $out" >&2
    exit 1
  fi
  grep '^warning: ' "$out" | sed 's/^/demo:   korvan-patch /' || true
}

configure() {  # TREE CMAKE-ARGS... (the toolchain only on a tree's first configure)
  local tree=$1; shift
  if [ -f "$tree/CMakeCache.txt" ]; then
    cmake -S . -B "$tree" "$@" >>"$build_log"
  else
    cmake -S . -B "$tree" --toolchain cmake/mingw-w64-x86_64.cmake "$@" >>"$build_log"
  fi
}

if [ "$mode" = full ]; then
  step "installing what is missing (Debian packages, libsodium for Windows; a few minutes on a fresh machine, then nothing)"
  bash scripts/setup.sh
  rm -rf "$demo/client" "$demo/www" "$demo/releases" "$demo/keys" "$demo/server-keys" "$demo/game" "$demo/screens"
  mkdir -p "$demo"
  : > "$build_log"

  step "building the publishing tool korvan-patch (native; about a minute the first time)"
  cmake -S . -B build/host -DCMAKE_BUILD_TYPE=Release >>"$build_log"
  build_targets build/host korvan-patch

  step "making a demo patch key (never committed) in $demo/keys, and a release key for the server in $demo/server-keys"
  public_key=$(build/host/korvan-patch keygen --out "$demo/keys" | tail -n 1)
  build/host/korvan-patch keygen --release --out "$demo/server-keys" >/dev/null 2>&1
  say "patch key $public_key"

  port=$(free_port)
  echo "$port" > "$demo/port"
  step "building a launcher that trusts that key and http://127.0.0.1:$port/patch/ (Windows, cross-compiled; about two minutes the first time)"
  configure "$demo/windows" -DCMAKE_BUILD_TYPE=Release \
    -DKORVAN_PATCH_PUBLIC_KEY="$public_key" -DKORVAN_PATCH_BASE_URL="http://127.0.0.1:$port/patch/"
  build_targets "$demo/windows" KorvanLauncher korvan_stand_in

  release="$demo/releases/2026.12.31-demo"
  step "making the demo game client in $demo/client, publishing it as a signed release and switching it live (seconds)"
  python3 scripts/demo_client.py "$demo/client" "$demo/windows/korvan_stand_in.exe"
  # The launcher is an ordinary file of the client, as in a real release, so
  # publish and verify check it like any other. Its server is on loopback,
  # which only a test setup may ship: hence --allow-development.
  cp "$demo/windows/KorvanLauncher.exe" "$demo/client/KorvanLauncher.exe"
  tool_quietly publish "$demo/client" "$release" --key "$demo/keys/patch_key.secret" \
    --release-public "$demo/server-keys/release_key.public" --version "2026.12.31-demo" --allow-development
  tool_quietly verify "$release" --public-key "$public_key" --allow-development
  mkdir -p "$demo/www"
  tool_quietly release switch "$demo/www/patch" "$release" --release-key "$demo/server-keys/release_key.secret" \
    --public-key "$public_key" --allow-development
  say "$(grep -c '^file ' "$release/manifest.txt") files in $release, served as $demo/www/patch"
  say "$(grep '^record: ' "$demo/tool.log" | sed 's/^record: /release record: /')"
  mkdir -p "$demo/game"
  cp "$demo/windows/KorvanLauncher.exe" "$demo/game/KorvanLauncher.exe"
else
  [ -f "$demo/game/KorvanLauncher.exe" ] && [ -f "$demo/port" ] || { echo "demo: run 'bash scripts/demo.sh' first" >&2; exit 1; }
  port=$(cat "$demo/port")
  # What the patch server's daily cron does, so the record never expires
  # however long ago the full demo ran.
  tool_quietly release refresh "$demo/www/patch" --release-key "$demo/server-keys/release_key.secret"
  say "$(grep '^record: ' "$demo/tool.log" | sed 's/^record: /release record refreshed: /')"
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
step "serving $demo/www on http://127.0.0.1:$port/ at $rate bytes/s"

step "starting the launcher from $demo/game under Wine (the first start prepares a Wine folder: up to a minute)"
source scripts/wine_env.sh
korvan_wine_start "$demo/windows"
say "display $DISPLAY"
(cd "$demo/game" && exec wine KorvanLauncher.exe </dev/null >/dev/null 2>&1) &
launcher_pid=$!

wid=""
for _ in $(seq 1 1200); do  # two minutes: a loaded machine starts Wine slowly
  wid=$(xdotool search --onlyvisible --name '^Korvan - Resurgent 2026$' 2>/dev/null | tail -n 1 || true)
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || { echo "demo: the launcher window did not appear" >&2; exit 1; }

say "the launcher window is up; it checks the folder and downloads what is missing"
python3 scripts/demo_progress.py "$demo/www/patch/manifest.txt" "$demo/game" &
progress_pid=$!

new_log() { [ -f "$log" ] && tail -n +"$((log_lines_before + 1))" "$log" || true; }
n=0
started=$(date +%s)
while ! new_log | grep -q "worker done:"; do
  sleep 1
  n=$((n + 1))
  import -window "$wid" "$shots/$(printf 'update_%02d.png' "$n")" 2>/dev/null || true
  if [ $(( $(date +%s) - started )) -gt 600 ]; then echo "demo: no end of the update after 10 minutes" >&2; break; fi
done
sleep 2  # let the progress bar ease to its end
import -window "$wid" "$shots/ready.png" 2>/dev/null || true
kill "$progress_pid" 2>/dev/null || true
wait "$progress_pid" 2>/dev/null || true
progress_pid=""

done_line=$(new_log | grep "worker done:" | tail -n 1 || true)
echo
say "launcher log: $log"
say "  ${done_line#*] }"
phase=$(sed -n 's/.*phase \([0-9]*\).*/\1/p' <<<"$done_line")
names=(connect check download ready offline badsig failed older outdated)
say "final phase: ${names[${phase:-6}]:-unknown}"
identical=0
python3 - "$demo/client" "$demo/game" <<'PY' || identical=$?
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
sys.exit(0 if same == total else 1)
PY
say "files installed this run: $(sed -n 's/.*files \([0-9]*\).*/\1/p' <<<"$done_line")"
say "screenshots: $shots ($(ls "$shots" | wc -l) images; ready.png is the final screen)"
sheet="$demo/screens/sheet_$mode.png"
mapfile -t frames < <(ls "$shots"/update_*.png 2>/dev/null | sort)
[ -f "$shots/ready.png" ] && frames+=("$shots/ready.png")
if [ ${#frames[@]} -gt 0 ] && montage "${frames[@]}" -tile 4x -geometry 400x224+4+4 -background '#222' "$sheet" 2>/dev/null; then
  say "contact sheet of the run, in order: $sheet"
fi
if [ "${phase:-}" != 3 ] || [ "$identical" -ne 0 ]; then
  echo "demo: the launcher did not bring the game folder up to date (see $log)" >&2
  exit 1
fi
if [ "$mode" = full ]; then
  say "run the launcher again (nothing is downloaded the second time): bash scripts/demo.sh again"
fi
