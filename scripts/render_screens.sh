#!/usr/bin/env bash
# Renders every screen of the launcher in each of its six languages with its
# own screenshot mode, into build/screens/<state>_<language>.png, plus one
# contact sheet per language (build/screens/sheet_<language>.png) when
# ImageMagick's montage is there.
#   bash scripts/render_screens.sh [STATE...]     (after scripts/build.sh)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/windows"
out="$root/build/screens"
states=("$@")
[ ${#states[@]} -gt 0 ] || states=(connect check download ready offline badsig failed options lang detail drop)
languages=(pt en es fr de tr)

source "$root/scripts/wine_env.sh"
game=$(mktemp -d /tmp/korvan_screens_XXXXXX)
cleanup() { korvan_wine_stop; rm -rf "$game"; }
trap cleanup EXIT
korvan_wine_start "$build"
mkdir -p "$out"
cp "$build/KorvanLauncher.exe" "$game/"

# One at a time: the launcher is single-instance.
for language in "${languages[@]}"; do
  for state in "${states[@]}"; do
    rm -f "$game/shot.png"
    (cd "$game" && wine KorvanLauncher.exe --shot shot.png "$state" "$language" </dev/null >/dev/null 2>&1) || true
    if [ -f "$game/shot.png" ]; then
      mv "$game/shot.png" "$out/${state}_${language}.png"
    else
      echo "no picture for $state $language" >&2
    fi
  done
  if command -v montage >/dev/null; then
    files=()
    for state in "${states[@]}"; do
      [ -f "$out/${state}_${language}.png" ] && files+=("$out/${state}_${language}.png")
    done
    [ ${#files[@]} -gt 0 ] && montage "${files[@]}" -tile 3x -geometry 500x280+4+4 -background '#222' \
      "$out/sheet_${language}.png" 2>/dev/null || true
  fi
done
echo "screens in $out"
