#!/usr/bin/env bash
# Makes the two font families the launcher embeds as the last step of its
# fallback chains (resources/fonts): Noto Sans and Noto Serif, regular and
# bold, from Debian's fonts-noto-core, cut down with fonttools to the
# characters its six languages and its own texts use, hinting and the
# licence fields kept. The made files are committed, so the build never runs
# this; run it by hand after changing the character set, look at the screens
# (docs/architecture.md, "Fonts"), and commit the result.
#
#   bash scripts/make_fonts.sh
#
# Installs fonts-noto-core and fonttools with apt-get when they are missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/resources/fonts
source_dir=/usr/share/fonts/truetype/noto

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
missing=()
for p in fonts-noto-core fonttools; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  as_root apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Basic Latin, Latin-1 and Latin Extended-A (Portuguese, Spanish, French,
# German and Turkish), general punctuation (… · – — quotes), the euro sign,
# arrows, and the replacement character.
unicodes="U+0020-007E,U+00A0-017F,U+0192,U+02C6-02DD,U+2000-206F,U+20AC,U+2122,U+2190-2199,U+FFFD"
mkdir -p "$out"
for face in NotoSans-Regular NotoSans-Bold NotoSerif-Regular NotoSerif-Bold; do
  pyftsubset "$source_dir/$face.ttf" --unicodes="$unicodes" --layout-features='*' --name-IDs='*' \
    --name-languages='*' --hinting --notdef-outline --output-file="$out/$face.ttf"
done

# The licence travels with the fonts (SIL Open Font License 1.1, as Debian's
# copyright file states it for these files).
{
  echo "Noto Sans and Noto Serif: Copyright 2012-2020 Google Inc., 2015-2020 Google LLC."
  echo "SIL OPEN FONT LICENSE Version 1.1 - 26 February 2007"
  echo "Cut down to fewer characters by scripts/make_fonts.sh; no Reserved Font Name applies."
  echo
  awk '/^License: OFL-1.1$/ {on = 1; got = 0; next} on && /^ / {print; got = 1; next} on && got {exit} {on = 0}' \
    /usr/share/doc/fonts-noto-core/copyright | sed -e 's/^ //' -e 's/^\.$//'
} > "$out/OFL.txt"
ls -l "$out"
