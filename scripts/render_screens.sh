#!/usr/bin/env bash
# Renders every screen of the launcher in each of its six languages with its
# own screenshot mode, into build/screens/<state>_<language>.png, plus one
# contact sheet per language (build/screens/sheet_<language>.png) when
# ImageMagick's montage is there.
#   bash scripts/render_screens.sh [STATE...]     (after scripts/build.sh)
#   bash scripts/render_screens.sh --readme       the README's pictures, into docs/screens/
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/windows"
out="$root/build/screens"
readme=0
if [ "${1:-}" = --readme ]; then readme=1; shift; fi
states=("$@")
[ ${#states[@]} -gt 0 ] || states=(connect check download ready offline badsig older outdated failed failed_path
                                    failed_disk first_offline first_badsig first_failed first_failed_short
                                    options lang detail drop)
languages=(pt en es fr de tr)

source "$root/scripts/wine_env.sh"
game=$(mktemp -d /tmp/korvan_screens_XXXXXX)
cleanup() { korvan_wine_stop; rm -rf "$game"; }
trap cleanup EXIT
korvan_wine_start "$build"
mkdir -p "$out"
cp "$build/KorvanLauncher.exe" "$game/"

# One at a time: the launcher is single-instance.
shoot() {  # STATE LANGUAGE OUT.png
  rm -f "$game/shot.png"
  (cd "$game" && wine KorvanLauncher.exe --shot shot.png "$1" "$2" </dev/null >/dev/null 2>&1) || true
  if [ -f "$game/shot.png" ]; then
    mv "$game/shot.png" "$3"
  else
    echo "no picture for $1 $2" >&2
    return 1
  fi
}

if [ $readme -eq 1 ]; then
  # The README shows these; a palette of 256 colours keeps each file small
  # enough to commit while the text stays sharp at the window's own size.
  docs="$root/docs/screens"
  mkdir -p "$docs"
  for pick in ready:en download:pt options:de detail:fr; do
    state=${pick%%:*}
    language=${pick#*:}
    shoot "$state" "$language" "$game/full.png"
    convert "$game/full.png" -strip -colors 256 PNG8:"$docs/${state}_${language}.png"
  done
  echo "README pictures in $docs"
  exit 0
fi

for language in "${languages[@]}"; do
  for state in "${states[@]}"; do
    shoot "$state" "$language" "$out/${state}_${language}.png" || true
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
