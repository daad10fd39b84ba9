#!/usr/bin/env bash
# Fails when README.md's format table differs from what the program says.
# Usage: scripts/check-readme.sh CLI
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
expected=$(mktemp)
"$1" formats --markdown >"$expected"
actual=$(mktemp)
awk '/<!-- formats:end -->/ { skip = 0 } skip { print } /<!-- formats:begin -->/ { skip = 1 }' \
  "$top/README.md" >"$actual"
if ! diff -u "$actual" "$expected"; then
  echo "README.md's format table is out of date: run scripts/update-readme.sh" >&2
  rm -f "$expected" "$actual"
  exit 1
fi
rm -f "$expected" "$actual"
