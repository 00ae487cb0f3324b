#!/usr/bin/env bash
# Renders every built picture onto labelled contact-sheet pages, so that the
# whole art set can be checked by eye.
#   tools/contact_sheet.sh BUILT_ASSETS_DIR OUT_DIR
# Each thumbnail is labelled with its logical name and logical size (half the
# pixel size); pages go to OUT_DIR/page-NN.png on a checkered grey ground, so
# that white and dark pictures both show.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 BUILT_ASSETS_DIR OUT_DIR" >&2
  exit 2
fi
src=$1
out=$2
per_page=${CONTACT_SHEET_PER_PAGE:-30}
font=/usr/share/fonts/truetype/andika/Andika-Bold.ttf

if [ ! -d "$src" ]; then
  echo "$0: no such folder: $src (build the 'art' target first)" >&2
  exit 1
fi
for tool in montage convert identify; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (package imagemagick)" >&2; exit 1; }
done
[ -f "$font" ] || { echo "$0: $font is missing (package fonts-sil-andika)" >&2; exit 1; }

mkdir -p "$out"
rm -f "$out"/page-*.png

mapfile -t files < <(cd "$src" && find . -name '*.png' -type f | sed 's|^\./||' | LC_ALL=C sort)
if [ ${#files[@]} -eq 0 ]; then
  echo "$0: no pictures under $src" >&2
  exit 1
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
convert -size 24x24 xc:'#7d7d7d' -fill '#a0a0a0' \
  -draw 'rectangle 0,0 11,11' -draw 'rectangle 12,12 23,23' "$tmp/checker.png"

pages=$(( (${#files[@]} + per_page - 1) / per_page ))
for ((p = 0; p < pages; p++)); do
  args=()
  for f in "${files[@]:p*per_page:per_page}"; do
    read -r w h < <(identify -format '%w %h\n' "$src/$f[0]")
    # Logical size is half the pixel size; say so when a side is odd.
    lw=$(( w / 2 )); lh=$(( h / 2 ))
    size="${lw} x ${lh}"
    if (( w % 2 || h % 2 )); then size="$size (odd pixels ${w} x ${h})"; fi
    args+=(-label "$f\n$size" "$src/$f")
  done
  page=$(printf '%s/page-%02d.png' "$out" $((p + 1)))
  montage -font "$font" -pointsize 13 -fill black \
    -background none -texture "$tmp/checker.png" \
    -title "$(basename "$src") page $((p + 1)) of $pages" \
    -geometry '200x200>+10+10' -tile 6x "${args[@]}" "$page"
  echo "$page"
done
