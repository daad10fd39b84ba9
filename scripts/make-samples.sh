#!/usr/bin/env bash
# Draws the sample picture and stores it in several formats under samples/,
# with ImageMagick and netpbm. The samples are committed; run this only to
# make them again.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/samples"
im=/usr/bin/convert
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A sunset over a sea, a sun and a few hills: 320 x 200, the size of the
# home computers' screens.
"$im" -size 320x120 gradient:'#1b1f5e'-'#f08a3c' \
      \( -size 320x80 gradient:'#0e4d6e'-'#04121c' \) -append \
      -fill '#ffd34d' -draw 'circle 220,112 220,84' \
      -fill '#183018' -draw 'polygon 0,140 60,98 120,132 180,104 250,140 320,116 320,150 0,150' \
      -fill '#ffffff' -draw 'rectangle 0,150 320,151' \
      -fill '#ffe9a8' -pointsize 22 -font DejaVu-Sans-Bold -annotate +14+186 'Lumeno' \
      -depth 8 "$tmp/sunset.ppm"

"$im" "$tmp/sunset.ppm" "$out/sunset.png"
"$im" "$tmp/sunset.ppm" -colors 256 "$out/sunset.gif"
"$im" "$tmp/sunset.ppm" -quality 90 "$out/sunset.jpg"
# Atari ST low resolution: 16 colours of the 512-colour palette.
pnmquant 16 "$tmp/sunset.ppm" 2>/dev/null >"$tmp/sunset16.ppm"
ppmtoneo "$tmp/sunset16.ppm" >"$out/sunset.neo" 2>/dev/null
ppmtopi1 "$tmp/sunset16.ppm" >"$out/sunset.pi1" 2>/dev/null
# Amiga IFF ILBM, run-length compressed.
ppmtoilbm -compress "$tmp/sunset16.ppm" >"$out/sunset.iff" 2>/dev/null
echo "samples written to $out"
