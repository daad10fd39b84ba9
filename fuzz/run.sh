#!/usr/bin/env bash
# Builds the reader fuzz target with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in fuzz/build, then
#   fuzz/run.sh [SECONDS]      fuzzes for SECONDS (default 60), new inputs
#                              going to fuzz/corpus/, crashes to fuzz/artifacts/
#   fuzz/run.sh --regression   runs every seed once (no fuzzing)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
build="$here/build"

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

san="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLUMENO_BUILD_APP=OFF -DLUMENO_BUILD_TESTS=OFF -DLUMENO_BUILD_BENCH=OFF -DLUMENO_FUZZ=ON \
  "-DCMAKE_C_FLAGS=$san -fsanitize=fuzzer-no-link" \
  "-DCMAKE_CXX_FLAGS=$san -fsanitize=fuzzer-no-link" >/dev/null
cmake --build "$build" --target read_fuzz -j "$(nproc 2>/dev/null || echo 2)" >/dev/null

fuzzer="$build/fuzz/read_fuzz"
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

if [ "${1:-}" = "--regression" ]; then
  mapfile -t seeds < <(find "$here/seeds" -type f -name '*.seed' | sort)
  if [ ${#seeds[@]} -eq 0 ]; then echo "fuzz: no seeds"; exit 0; fi
  "$fuzzer" -rss_limit_mb=4096 "${seeds[@]}" >"$build/regression.log" 2>&1 || {
    tail -n 60 "$build/regression.log"; echo "fuzz regression: FAILED"; exit 1; }
  echo "fuzz regression: ${#seeds[@]} seeds passed"
  exit 0
fi

seconds=${1:-60}
mkdir -p "$here/corpus" "$here/artifacts"
exec "$fuzzer" "$here/corpus" "$here/seeds" -max_total_time="$seconds" -max_len=65536 \
  -rss_limit_mb=4096 -timeout=20 -artifact_prefix="$here/artifacts/" -print_final_stats=1
