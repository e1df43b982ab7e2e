#!/usr/bin/env bash
# Renders the launcher's artwork from the SVG sources in resources/art into the pictures that
# resources/launcher.rc embeds. The rendered files are committed, so the build never runs this;
# run it by hand after editing a source, look at the result, and commit both.
#
#   scripts/render_art.sh                  render everything into resources/
#   scripts/render_art.sh --review DIR     also write enlarged previews into DIR (never the repo)
#
# Needs rsvg-convert (librsvg2-bin), ImageMagick's convert, cjpeg (libjpeg-turbo-progs) and
# icotool (icoutils); installs them with apt-get when they are missing and we are root.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
art=$root/resources/art
images=$root/resources/images
review=""

while [ $# -gt 0 ]; do
  case $1 in
    --review) review=${2:?--review needs a folder}; shift 2 ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done

# ImageMagick 6 on Debian; prefer the packaged binary over anything earlier on PATH.
convert_bin=/usr/bin/convert
[ -x "$convert_bin" ] || convert_bin=$(command -v convert || true)

ensure_tools() {
  local missing=()
  command -v rsvg-convert >/dev/null || missing+=(librsvg2-bin)
  [ -n "$convert_bin" ] && [ -x "$convert_bin" ] || missing+=(imagemagick)
  command -v cjpeg >/dev/null || missing+=(libjpeg-turbo-progs)
  command -v icotool >/dev/null || missing+=(icoutils)
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing tools; install them with: sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  echo "installing ${missing[*]}"
  apt-get install -y "${missing[@]}" || { apt-get update && apt-get install -y "${missing[@]}"; }
  convert_bin=/usr/bin/convert
}
ensure_tools

im() { "$convert_bin" "$@"; }
# Byte-identical output on every run: no text chunks, no timestamps.
png_clean=(-strip -define png:exclude-chunks=date,time,tEXt,zTXt,iTXt)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$images"

# White glyph on transparency, 32-bit RGBA. Colour is forced to white everywhere (also under
# fully transparent pixels) so tinting and bicubic scaling never pull a dark fringe into the edge.
glyph() { # source size destination
  local src=$1 size=$2 dst=$3
  rsvg-convert -w "$size" -h "$size" "$src" -o "$tmp/g.png"
  im -size "${size}x${size}" xc:white \( "$tmp/g.png" -alpha extract \) \
     -alpha off -compose CopyOpacity -composite -depth 8 "${png_clean[@]}" \
     -define png:color-type=6 "PNG32:$dst"
}

# Opaque picture, 24-bit RGB PNG.
opaque_png() { # source width height destination
  rsvg-convert -w "$2" -h "$3" "$1" -o "$tmp/o.png"
  im "$tmp/o.png" -background '#180c0a' -alpha remove -alpha off -depth 8 \
     "${png_clean[@]}" "PNG24:$4"
}

# Opaque picture as baseline JPEG, quality 88.
jpeg() { # source width height destination
  rsvg-convert -w "$2" -h "$3" "$1" -o "$tmp/j.png"
  im "$tmp/j.png" -background '#180c0a' -alpha remove -alpha off -depth 8 "$tmp/j.ppm"
  cjpeg -quality 88 -optimize -outfile "$4" "$tmp/j.ppm"
}

echo "background"
opaque_png "$art/background.svg" 1000 560 "$images/background.png"

echo "interface glyphs"
# source name -> the key the program looks the glyph up by
for pair in home:home user:user book:book cart:cart headset:headset gear:gear repair:repair \
            chevron:chev check:check close:close minimise:min arrow:arrow folder:folder; do
  glyph "$art/icons/${pair%%:*}.svg" 16 "$images/icon_${pair##*:}.png"
done

echo "community glyphs"
for name in discord instagram tiktok youtube facebook; do
  glyph "$art/social/$name.svg" 17 "$images/social_$name.png"
done

echo "flags"
for code in pt en es fr de tr; do
  opaque_png "$art/flags/$code.svg" 18 12 "$images/flag_$code.png"
done

echo "glyph sheet"
# Every glyph and flag side by side, tops aligned, in the order of kGlyphRows
# (src/render/images.cpp): the launcher decodes this one picture and cuts its
# 24 icons from it.
sheet=()
for key in home user book cart headset gear repair chev check close min arrow folder; do
  sheet+=("$images/icon_$key.png")
done
for name in discord instagram tiktok youtube facebook; do sheet+=("$images/social_$name.png"); done
for code in pt en es fr de tr; do sheet+=("$images/flag_$code.png"); done
im -background none "${sheet[@]}" -gravity NorthWest +append -depth 8 "${png_clean[@]}" \
   -define png:color-type=6 "PNG32:$images/glyphs.png"

echo "news pictures and splash"
jpeg "$art/news/news1_fortress.svg" 432 224 "$images/news_1.jpg"
jpeg "$art/news/news2_camp.svg" 432 224 "$images/news_2.jpg"
jpeg "$art/news/news3_dragon.svg" 432 224 "$images/news_3.jpg"
jpeg "$art/splash.svg" 480 360 "$images/splash.jpg"

echo "application icon"
# The small drawing keeps 16 to 32 px legible; the detailed one serves 48 px and up.
# Sizes below 256 go in as 32-bit bitmaps (every Windows reads those); 256 stays PNG-compressed,
# as Windows Vista and later expect, which keeps the file small.
for size in 16 24 32; do
  rsvg-convert -w $size -h $size "$art/app_icon_small.svg" -o "$tmp/icon_$size.png"
done
for size in 48 64 256; do
  rsvg-convert -w $size -h $size "$art/app_icon.svg" -o "$tmp/icon_$size.png"
done
for size in 16 24 32 48 64 256; do
  im "$tmp/icon_$size.png" -depth 8 "${png_clean[@]}" -define png:color-type=6 "PNG32:$tmp/ico_$size.png"
done
icotool -c -o "$root/resources/launcher.ico" \
  "$tmp"/ico_16.png "$tmp"/ico_24.png "$tmp"/ico_32.png "$tmp"/ico_48.png "$tmp"/ico_64.png \
  -r "$tmp"/ico_256.png

if [ -n "$review" ]; then
  mkdir -p "$review"
  echo "previews in $review"
  # glyphs tinted as the interface shows them (idle and hovered) on the panel colour, 8x
  sheet=()
  for f in "$images"/icon_*.png "$images"/social_*.png; do
    n=$(basename "$f" .png)
    im "$f" -fill '#A89682' -colorize 100 "$tmp/m.png"
    im "$f" -fill '#F0E4CE' -colorize 100 "$tmp/l.png"
    im -size 36x18 xc:'#2a1814' "$tmp/m.png" -geometry +1+1 -composite \
       "$tmp/l.png" -geometry +19+1 -composite -filter point -resize 800% "$review/$n.png"
    sheet+=("$review/$n.png")
  done
  im "${sheet[@]}" -bordercolor black -border 2 +append +repage "$review/glyphs.png"
  for f in "$images"/flag_*.png; do
    im "$f" -filter point -resize 800% "$review/$(basename "$f")"
  done
  im "$images/background.png" "$review/background.png"
fi

echo "done"
