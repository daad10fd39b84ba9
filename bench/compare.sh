#!/usr/bin/env bash
# Whole-process speed and memory of lumeno-cli against ImageMagick, netpbm
# and libvips on the same files, as a markdown table on stdout.
#
# usage: bench/compare.sh [--quick] [--runs N] [--work DIR] [--only WORD] [CLI]
#   CLI        lumeno-cli to measure (default: build/lumeno-cli)
#   --quick    3 runs, no 64 Mpx growth case, batches of 100 pictures
#   --runs N   runs per command (default 5); the median is reported
#   --work DIR where the generated pictures are kept between runs
#              (default /tmp/lumeno-compare); they are made once
#   --only RE  only the cases whose name matches the extended regular
#              expression RE: decode, png from, thumb, batch, growth, memory;
#              'png from|batch' for both
#
# Every row pairs one lumeno-cli command with one peer command on the same
# file; within a run the two alternate (which goes first swaps every run),
# so load from other programs falls on both alike. Times are wall-clock
# seconds and peak resident memory in MB from /usr/bin/time; a ratio above
# 1 means lumeno-cli took longer (or more memory) than the peer.
#
# The peers are called by their full paths in /usr/bin, so that a wrapper
# earlier on PATH adds no start-up time of its own.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
runs=5
quick=0
work=/tmp/lumeno-compare
only=""
cli=""
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1; runs=3 ;;
    --runs) runs=$2; shift ;;
    --work) work=$2; shift ;;
    --only) only=$2; shift ;;
    -h|--help) sed -n '2,23p' "$0"; exit 0 ;;
    -*) echo "compare.sh: unknown option $1" >&2; exit 2 ;;
    *) cli=$1 ;;
  esac
  shift
done
cli=${cli:-$top/build/lumeno-cli}
cli=$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")
[ -x "$cli" ] || { echo "compare.sh: no lumeno-cli at $cli" >&2; exit 2; }

IM=/usr/bin/convert-im6.q16
[ -x "$IM" ] || IM=/usr/bin/convert
MOGRIFY=/usr/bin/mogrify-im6.q16
[ -x "$MOGRIFY" ] || MOGRIFY=/usr/bin/mogrify
VIPS=/usr/bin/vips
VIPSTHUMB=/usr/bin/vipsthumbnail
TIME=/usr/bin/time
for tool in "$TIME" "$IM" /usr/bin/pnmtopng; do
  [ -x "$tool" ] || { echo "compare.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 2; }
done
have_vips=0
[ -x "$VIPS" ] && [ -x "$VIPSTHUMB" ] && have_vips=1

batch=500
[ $quick = 1 ] && batch=100
mkdir -p "$work/in" "$work/out" "$work/times"
in=$work/in
out=$work/out

# ---------------------------------------------------------------- pictures
# A photograph-like picture (smooth areas, edges, noise) at a few Mpx, and
# retro pictures at their machines' sizes. Made once; kept in $work/in.
make_once() {  # make_once FILE COMMAND...: runs the command when FILE is missing
  local f=$1; shift
  [ -s "$f" ] || { "$@" || { echo "compare.sh: could not make $f" >&2; rm -f "$f"; }; }
}
gen() {
  local W=2400 H=1600
  make_once "$in/photo.ppm" sh -c "$IM -size ${W}x${H} plasma:fractal -blur 0x1.2 \
    \\( -size ${W}x${H} gradient:white-black \\) -compose overlay -composite -depth 8 $in/photo.ppm"
  make_once "$in/photo.png" /usr/bin/pnmtopng -compression 6 "$in/photo.ppm" -o "$in/photo.png"
  [ -s "$in/photo.png" ] || /usr/bin/pnmtopng "$in/photo.ppm" >"$in/photo.png"
  make_once "$in/photo.jpg" sh -c "/usr/bin/pnmtojpeg -quality 90 $in/photo.ppm >$in/photo.jpg"
  make_once "$in/photo.bmp" sh -c "/usr/bin/ppmtobmp $in/photo.ppm >$in/photo.bmp"
  make_once "$in/photo.tif" sh -c "/usr/bin/pnmtotiff -lzw $in/photo.ppm >$in/photo.tif"
  make_once "$in/photo.tga" sh -c "/usr/bin/pamtotga -rgb $in/photo.ppm >$in/photo.tga"
  make_once "$in/photo.sgi" sh -c "/usr/bin/pnmtosgi -rle $in/photo.ppm >$in/photo.sgi"
  make_once "$in/photo256.ppm" sh -c "/usr/bin/pnmquant 256 $in/photo.ppm >$in/photo256.ppm 2>/dev/null"
  make_once "$in/photo.gif" sh -c "/usr/bin/ppmtogif $in/photo256.ppm >$in/photo.gif 2>/dev/null"
  make_once "$in/photo.pcx" sh -c "/usr/bin/ppmtopcx -8bit $in/photo256.ppm >$in/photo.pcx 2>/dev/null"
  # Retro: 320 x 200 in 16 colours.
  make_once "$in/retro.ppm" sh -c "$IM $in/photo.ppm -resize 320x200! -depth 8 ppm:- | /usr/bin/pnmquant 16 >$in/retro.ppm 2>/dev/null"
  make_once "$in/retro.neo" sh -c "/usr/bin/ppmtoneo $in/retro.ppm >$in/retro.neo 2>/dev/null"
  make_once "$in/retro.pi1" sh -c "/usr/bin/ppmtopi1 $in/retro.ppm >$in/retro.pi1 2>/dev/null"
  make_once "$in/retro.iff" sh -c "/usr/bin/ppmtoilbm $in/retro.ppm >$in/retro.iff 2>/dev/null"
  # Thumbnails: a 24 Mpx JPEG.
  if want thumb; then
    make_once "$in/big24.jpg" sh -c "$IM $in/photo.ppm -resize 6000x4000! -quality 90 $in/big24.jpg"
  fi
  # Growth: 16 and 64 Mpx PNGs.
  if want growth || want memory; then
    make_once "$in/g16.png" sh -c "$IM $in/photo.ppm -resize 4000x4000! -quality 60 $in/g16.png"
    if [ $quick = 0 ]; then
      make_once "$in/g64.png" sh -c "$IM $in/photo.ppm -resize 8000x8000! -quality 60 $in/g64.png"
    fi
  fi
  # Batches: small retro pictures, and common ones.
  if want batch; then
    if [ "$(ls "$in/retro-batch" 2>/dev/null | wc -l)" != "$batch" ]; then
      rm -rf "$in/retro-batch" "$in/common-batch"; mkdir -p "$in/retro-batch" "$in/common-batch"
      "$IM" "$in/photo.ppm" -resize 640x480! -quality 90 "$in/common.jpg"
      for i in $(seq -w 1 "$batch"); do
        case $((10#$i % 3)) in
          0) cp "$in/retro.neo" "$in/retro-batch/r$i.neo" ;;
          1) cp "$in/retro.pi1" "$in/retro-batch/r$i.pi1" ;;
          2) cp "$in/retro.iff" "$in/retro-batch/r$i.iff" ;;
        esac
        cp "$in/common.jpg" "$in/common-batch/c$i.jpg"
      done
    fi
  fi
}

want() { [ -z "$only" ] || [[ "$1" =~ $only ]]; }

# ---------------------------------------------------------------- measuring
# Each pair: name, file, lumeno command, peer name, peer command. The
# commands run under sh -c with stdout to /dev/null; $out is cleaned first.
pairs=()
pair() { want "$1" && pairs+=("$1"$'\t'"$2"$'\t'"$3"$'\t'"$4"$'\t'"$5") || true; }

# bench/measure.py starts the command (directly when it needs no shell) and
# reads the wall clock around it with a resolution far finer than the 10 ms
# of /usr/bin/time's own figure, as short as a small picture takes; the peak
# memory comes from /usr/bin/time.
measure() {  # measure ID COMMAND: appends "seconds kB" to $work/times/ID
  rm -rf "${out:?}"/*
  if ! python3 "$top/bench/measure.py" --err "$work/times/$1.err" "$2" >"$work/times/$1.now"; then
    echo "compare.sh: failed: $2" >&2
    sed -n 1,3p "$work/times/$1.err" >&2
    echo "nan nan" >>"$work/times/$1"
    return
  fi
  tail -n 1 "$work/times/$1.now" >>"$work/times/$1"
}

median() {  # median FILE COLUMN
  awk -v c="$2" '{print $c}' "$1" | grep -v nan | sort -g |
    awk '{v[NR]=$1} END {if (!NR) print "nan"; else if (NR%2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (a=="nan"||b=="nan"||b+0==0) print "-"; else printf "%.2f", a/b}'; }
mb() { awk -v k="$1" 'BEGIN {if (k=="nan") print "-"; else printf "%.0f", k/1024}'; }

gen

L=$cli
# Decode only.
for f in png jpg bmp gif tif pcx tga sgi; do
  file=$in/photo.$f
  [ -s "$file" ] || continue
  case $f in
    png) nb=pngtopnm ;; jpg) nb=jpegtopnm ;; bmp) nb=bmptopnm ;; gif) nb=giftopnm ;;
    tif) nb=tifftopnm ;; pcx) nb=pcxtoppm ;; tga) nb=tgatoppm ;; sgi) nb=sgitopnm ;;
  esac
  pair "decode $f" "$file" "$L info $file" "netpbm $nb" "/usr/bin/$nb $file"
  pair "decode $f" "$file" "$L info $file" "ImageMagick" "$IM $file null:"
  case $f in png|jpg|tif|gif) [ $have_vips = 1 ] && pair "decode $f" "$file" "$L info $file" "vips avg" "$VIPS avg $file" ;; esac
done
for f in neo pi1 iff; do
  file=$in/retro.$f
  [ -s "$file" ] || continue
  case $f in neo) nb=neotoppm ;; pi1) nb=pi1toppm ;; iff) nb=ilbmtoppm ;; esac
  pair "decode $f" "$file" "$L info $file" "netpbm $nb" "/usr/bin/$nb $file"
done
pair "decode ppm" "$in/photo.ppm" "$L info $in/photo.ppm" "ImageMagick" "$IM $in/photo.ppm null:"

# Convert to PNG with each program's defaults.
for f in png jpg bmp gif tif pcx tga sgi ppm; do
  file=$in/photo.$f
  [ -s "$file" ] || continue
  pair "png from $f" "$file" "$L convert $file $out/o.png" "ImageMagick" "$IM $file $out/o.png"
  case $f in png|jpg|tif|gif|ppm) [ $have_vips = 1 ] && pair "png from $f" "$file" "$L convert $file $out/o.png" "vips copy" "$VIPS copy $file $out/o.png" ;; esac
  # Palette sources: netpbm's pipe writes them as palette PNGs too.
  case $f in gif|pcx)
    nb=giftopnm; [ $f = pcx ] && nb=pcxtoppm
    pair "png from $f" "$file" "$L convert $file $out/o.png" "netpbm $nb + pnmtopng" "/usr/bin/$nb $file | /usr/bin/pnmtopng >$out/o.png" ;;
  esac
done
for f in neo pi1 iff; do
  file=$in/retro.$f
  [ -s "$file" ] || continue
  case $f in neo) nb=neotoppm ;; pi1) nb=pi1toppm ;; iff) nb=ilbmtoppm ;; esac
  pair "png from $f" "$file" "$L convert $file $out/o.png" "netpbm $nb + pnmtopng" "/usr/bin/$nb $file | /usr/bin/pnmtopng >$out/o.png"
done

# A 256-pixel thumbnail of a 24 Mpx JPEG.
if [ -s "$in/big24.jpg" ]; then
  b=$in/big24.jpg
  [ $have_vips = 1 ] && pair "thumb 24Mpx jpg" "$b" "$L thumbnail -s 256 $b $out/t.png" "vipsthumbnail" "$VIPSTHUMB $b -s 256 -o $out/t.png"
  pair "thumb 24Mpx jpg" "$b" "$L thumbnail -s 256 $b $out/t.png" "ImageMagick -thumbnail, size hint" \
    "$IM -define jpeg:size=512x512 $b -thumbnail 256x256 $out/t.png"
fi

# Batches: one call of each program for the whole folder.
if [ -d "$in/retro-batch" ]; then
  pair "batch $batch retro" "$in/retro-batch" "$L convert -o $out -t png $in/retro-batch/*" \
    "netpbm loop (XXXtoppm + pnmtopng)" \
    "for f in $in/retro-batch/*; do case \$f in *.neo) t=neotoppm;; *.pi1) t=pi1toppm;; *) t=ilbmtoppm;; esac; /usr/bin/\$t \$f 2>/dev/null | /usr/bin/pnmtopng >$out/\$(basename \$f).png 2>/dev/null; done"
  pair "batch $batch common" "$in/common-batch" "$L convert -o $out -t png $in/common-batch/*" \
    "ImageMagick mogrify" "$MOGRIFY -path $out -format png $in/common-batch/*"
fi

# Growth: the same decode on 16 and 64 Mpx.
for g in g16 g64; do
  [ -s "$in/$g.png" ] || continue
  pair "growth $g png" "$in/$g.png" "$L info $in/$g.png" "ImageMagick" "$IM $in/$g.png null:"
done

# ---------------------------------------------------------------- runs
n=${#pairs[@]}
rm -f "$work"/times/*
echo "compare.sh: ${n} pairs x ${runs} runs with $cli" >&2
for ((r = 0; r < runs; r++)); do
  for ((i = 0; i < n; i++)); do
    IFS=$'\t' read -r name file lcmd pname pcmd <<<"${pairs[$i]}"
    if (((r + i) % 2)); then
      measure "$i.l" "$lcmd"; measure "$i.p" "$pcmd"
    else
      measure "$i.p" "$pcmd"; measure "$i.l" "$lcmd"
    fi
  done
  echo "compare.sh: run $((r + 1)) of $runs done" >&2
done

# ---------------------------------------------------------------- table
pixels_of() { "$cli" info "$1" 2>/dev/null | awk -F'\t' '{split($2, s, "x"); print s[1] * s[2]}'; }
echo "| case | lumeno-cli s | peer | peer s | time ratio | lumeno-cli MB | peer MB | memory ratio |"
echo "|---|---:|---|---:|---:|---:|---:|---:|"
for ((i = 0; i < n; i++)); do
  IFS=$'\t' read -r name file lcmd pname pcmd <<<"${pairs[$i]}"
  lt=$(median "$work/times/$i.l" 1); pt=$(median "$work/times/$i.p" 1)
  lm=$(median "$work/times/$i.l" 2); pm=$(median "$work/times/$i.p" 2)
  echo "| $name | $lt | $pname | $pt | $(ratio "$lt" "$pt") | $(mb "$lm") | $(mb "$pm") | $(ratio "$lm" "$pm") |"
done

# Growth and memory against the decoded picture (4 bytes a pixel). The
# program's own memory before it reads anything (the peak of --version) is
# shown and taken off, so that the small pictures measure their decode and
# not the program.
idle=$("$TIME" -f "%M" "$cli" --version 2>&1 >/dev/null | tail -n 1)
echo
echo "Idle lumeno-cli (--version): $(mb "$idle") MB."
echo
echo "| decode | pixels | lumeno-cli s | s per Mpx | peak MB | decoded MB | peak / decoded | (peak - idle) / decoded |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|"
declare -A seen
for ((i = 0; i < n; i++)); do
  IFS=$'\t' read -r name file lcmd pname pcmd <<<"${pairs[$i]}"
  case "$name" in decode*|growth*) ;; *) continue ;; esac
  [ -z "${seen[$name]:-}" ] || continue  # one row per file
  seen[$name]=1
  px=$(pixels_of "$file"); [ -n "$px" ] || continue
  lt=$(median "$work/times/$i.l" 1); lm=$(median "$work/times/$i.l" 2)
  awk -v n="$name" -v px="$px" -v t="$lt" -v m="$lm" -v idle="$idle" 'BEGIN {
    d = px * 4 / 1048576; printf "| %s | %d | %s | %.4f | %.0f | %.1f | %.2f | %.2f |\n", n, px, t, t / (px / 1e6), m / 1024, d, (m / 1024) / d, ((m - idle) / 1024) / d }'
done
if [ -s "$in/g16.png" ] && [ -s "$in/g64.png" ] && want growth; then
  for ((i = 0; i < n; i++)); do
    IFS=$'\t' read -r name _ <<<"${pairs[$i]}"
    [ "$name" = "growth g16 png" ] && a=$i
    [ "$name" = "growth g64 png" ] && b=$i
  done
  echo
  echo "Growth, 64 Mpx / 16 Mpx decode time: lumeno-cli $(ratio "$(median "$work/times/$b.l" 1)" "$(median "$work/times/$a.l" 1)")," \
    "ImageMagick $(ratio "$(median "$work/times/$b.p" 1)" "$(median "$work/times/$a.p" 1)") (4 times the pixels)."
fi

# In-process decode speed, when the benchmark program is built.
bench=$(dirname "$cli")/bench/lumeno_bench
if [ -x "$bench" ] && want decode; then
  echo
  echo "In-process decode (Google Benchmark, $bench):"
  echo
  echo '```'
  "$bench" --benchmark_filter='^(Encoded|Made)/' --benchmark_min_time=0.2 2>/dev/null | sed -n '/^Benchmark/,$p' || true
  echo '```'
fi
