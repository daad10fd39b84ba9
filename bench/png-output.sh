#!/usr/bin/env bash
# CPU time and size of PNG output: lumeno-cli (one or two builds, to set
# before against after) against ImageMagick and libvips (its default
# filter and filter=up), converting pictures that are cheap to read for all
# (PPM, uncompressed TIFF) to PNG; lumeno-cli at level 6 unless told, the
# peers at their defaults, as bench/compare.sh runs them.
#
# usage: bench/png-output.sh [--runs N] [--cores LIST] [--level N] CLI [CLI2] PICTURE...
#   --cores LIST  taskset CPU list the commands run on (default: all)
# Prints one markdown row per picture and program: median CPU seconds
# (user + system) and wall seconds of N runs, and the file's size.
set -euo pipefail
runs=5 cores="" level=6
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --cores) cores=$2; shift 2 ;;
    --level) level=$2; shift 2 ;;
    *) break ;;
  esac
done
clis=()
while [ $# -gt 0 ] && [ -x "$1" ]; do clis+=("$1"); shift; done
IM=/usr/bin/convert-im6.q16
[ -x "$IM" ] || IM=/usr/bin/convert
VIPS=/usr/bin/vips
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
pin=()
[ -n "$cores" ] && pin=(taskset -c "$cores")

measure() {  # measure LABEL PICTURE COMMAND...: median CPU and wall, size of $out/o.png
  local label=$1 pic=$2; shift 2
  local cpus=() walls=()
  for _ in $(seq "$runs"); do
    rm -f "$out/o.png"
    local t
    /usr/bin/time -o "$out/time" -f "%U %S %e" "${pin[@]}" "$@" >/dev/null 2>&1
    read -r u s e <"$out/time"
    cpus+=("$(echo "$u + $s" | bc)")
    walls+=("$e")
  done
  local cpu wall
  cpu=$(printf '%s\n' "${cpus[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
  wall=$(printf '%s\n' "${walls[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
  printf '| %s | %s | %s | %s | %s |\n' "$(basename "$pic")" "$label" "$cpu" "$wall" "$(stat -c %s "$out/o.png")"
}

echo "| picture | program | CPU s | wall s | bytes |"
echo "|---|---|---|---|---|"
for pic in "$@"; do
  n=0
  for cli in "${clis[@]}"; do
    n=$((n + 1))
    measure "lumeno-cli ${n}" "$pic" "$cli" convert --png-level "$level" "$pic" "$out/o.png"
  done
  measure "ImageMagick (defaults)" "$pic" "$IM" "$pic" "$out/o.png"
  if [ -x "$VIPS" ]; then
    measure "vips copy (defaults)" "$pic" "$VIPS" copy "$pic" "$out/o.png"
    measure "vips filter=up" "$pic" "$VIPS" copy "$pic" "$out/o.png[filter=up]"
  fi
done
