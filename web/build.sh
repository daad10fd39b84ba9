#!/usr/bin/env bash
# Builds the web page with Debian's emscripten into a build folder of its
# own (default build-web/) and writes the page, its script and the module to
# DIR/dist:
#   web/build.sh [DIR]
# The tests run it into the main build's web/ folder. Exits 77 (skipped)
# when emscripten is not installed, outside CI.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
build=${1:-$top/build-web}

if ! command -v emcc >/dev/null 2>&1; then
  echo "web: emscripten is not installed (scripts/install-deps.sh --tests installs it)" >&2
  if [ "${CI:-}" = "true" ]; then exit 1; fi
  exit 77
fi

cd "$top"
mkdir -p "$build"
cmake --preset web -B "$build" -DLUMENO_WEB_DIST="$build/dist" >"$build/configure.log" 2>&1 || {
  cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"
ls -l "$build/dist"
