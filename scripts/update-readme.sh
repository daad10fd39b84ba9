#!/usr/bin/env bash
# Regenerates the format table of README.md from the program's own tables
# (lumeno-cli formats --markdown). Usage: scripts/update-readme.sh [CLI]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$top/build/lumeno-cli}
readme="$top/README.md"
table=$(mktemp)
"$cli" formats --markdown >"$table"
awk -v table="$table" '
  /<!-- formats:begin -->/ { print; while ((getline line < table) > 0) print line; skip = 1; next }
  /<!-- formats:end -->/ { skip = 0 }
  !skip { print }
' "$readme" >"$readme.new"
mv "$readme.new" "$readme"
rm -f "$table"
