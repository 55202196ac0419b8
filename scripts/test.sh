#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, the libraries again
# under AddressSanitizer + UndefinedBehaviorSanitizer, and a short fuzzing run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1

echo "== build (RelWithDebInfo)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"

echo "== sanitizer build of the libraries"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZW_SANITIZE=ON -DZW_LIBS_ONLY=ON -DZW_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"

if command -v clang++ >/dev/null; then
  echo "== fuzz targets"
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DZW_FUZZ=ON -DZW_SANITIZE=ON -DZW_LIBS_ONLY=ON -DZW_BENCH=OFF >/dev/null
  cmake --build build-fuzz -j "$jobs" --target zw_fuzzers
  for f in build-fuzz/fuzz/*; do
    [ -x "$f" ] || continue
    echo "-- fuzzing $(basename "$f") for ${ZW_FUZZ_SECONDS:-20} s"
    mkdir -p "build-fuzz/corpus/$(basename "$f")"
    "$f" -max_total_time="${ZW_FUZZ_SECONDS:-20}" -rss_limit_mb=2048 -print_final_stats=0 \
      "build-fuzz/corpus/$(basename "$f")" 2>build-fuzz/$(basename "$f").log \
      || { tail -n 60 "build-fuzz/$(basename "$f").log"; exit 1; }
  done
fi

echo "== sanitizer tests"
ctest --test-dir build-asan -L lib -j "$jobs"
echo "== tests"
ctest --test-dir build -j "$jobs"
