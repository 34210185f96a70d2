#!/usr/bin/env bash
# The generated pictures of the vorn-render benchmarks, made once for a number of files:
# ImageMagick's seeded plasma in five kinds the readers draw (a 640x480 24-bit bitmap, a
# 320x200 8-bit bitmap, a 320x200 8-bit PCX, a 320x200 GIF and a 32x32 16-colour icon),
# copied under FILES names into folders of 100, in DIR/in.
#
#   bench/render_pictures.sh DIR FILES CONVERT RENDER
#
# CONVERT is ImageMagick's convert, RENDER a vorn-render that must draw every kind.
set -euo pipefail
work=$1 files=$2 convert=$3 render=$4

[ "$(cat "$work/files" 2>/dev/null)" = "$files" ] && exit 0
rm -rf "$work"
mkdir -p "$work/kinds" "$work/in"
plasma() { "$convert" -seed 7 -size "$1" plasma:fractal "${@:2}"; }
plasma 640x480 -compress none BMP3:"$work/kinds/TRUE.BMP"
plasma 320x200 -colors 256 -type Palette -compress none BMP3:"$work/kinds/PAL.BMP"
plasma 320x200 -colors 256 -type Palette PCX:"$work/kinds/PAL.PCX"
plasma 320x200 -colors 256 "$work/kinds/PAL.GIF"
plasma 32x32 -colors 16 -type Palette "$work/kinds/ICON.ICO"
kinds=("$work"/kinds/*)
for kind in "${kinds[@]}"; do
  "$render" "$kind" "$work/kind.png" </dev/null || { echo "$kind is not drawn" >&2; exit 1; }
done
for ((i = 0; i < files; ++i)); do
  folder=$(printf '%s/in/%02d' "$work" $((i / 100)))
  kind=${kinds[i % ${#kinds[@]}]}
  mkdir -p "$folder"
  cp "$kind" "$(printf '%s/P%04d.%s' "$folder" "$i" "${kind##*.}")"
done
echo "$files" >"$work/files"
