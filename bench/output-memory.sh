#!/usr/bin/env bash
# Peak memory of lumeno-cli while it writes large outputs, as a markdown
# table on stdout: an 8192 x 8192 1-bit PNG (8 KB, all zero: the memory
# guard's largest picture) converted to VRML (604 MB of text), BMP, PPM and
# CSV, and a batch of eight such pictures to VRML with -j 4. Figures are the
# peak resident memory from /usr/bin/time; the decoded picture alone is
# 256 MiB.
#
# usage: bench/output-memory.sh [CLI] [WORK]
#   CLI   lumeno-cli to measure (default: build/lumeno-cli)
#   WORK  a folder with room for about 5 GB of output (default
#         /tmp/lumeno-output-memory); removed afterwards
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$top/build/lumeno-cli}
work=${2:-/tmp/lumeno-output-memory}
mkdir -p "$work/in"
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work/in/big.png" <<'PY'
import sys
from PIL import Image
Image.new('1', (8192, 8192), 0).save(sys.argv[1])
PY
for i in 1 2 3 4 5 6 7 8; do cp "$work/in/big.png" "$work/in/p$i.png"; done

peak() {  # command... -> "seconds MB"
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
  awk '{ printf "%s %.0f\n", $1, $2 / 1024 }' "$work/time"
}

echo "| case | seconds | peak MB |"
echo "|---|---|---|"
for ext in wrl bmp ppm csv; do
  read -r s m < <(peak "$cli" convert "$work/in/big.png" "$work/out.$ext")
  echo "| 8192 x 8192 PNG to .$ext ($(du -m "$work/out.$ext" | cut -f1) MB) | $s | $m |"
  rm -f "$work/out.$ext"
done
read -r s m < <(peak "$cli" convert -j 4 -o "$work/batch" -t wrl "$work"/in/p?.png)
echo "| eight of them to .wrl, -j 4 | $s | $m |"
