#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, then one sanitizer build
# (AddressSanitizer + UndefinedBehaviorSanitizer) that runs the library tests and a
# short fuzzing run from the corpora kept in fuzz/corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1

echo "== build (RelWithDebInfo)"
# Line tables are all a failure in CI needs; full debug info costs a third of the compile.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
  >/dev/null
cmake --build build -j "$jobs"

# One build serves the sanitizer tests and the fuzz targets: clang when present (libFuzzer
# comes with it), else gcc without the fuzzers. Unoptimised with line tables: a clang
# sanitizer compile at -O1 costs twice as much, and the traces stay readable.
san=(-DCMAKE_BUILD_TYPE=Debug -DZW_SANITIZE=ON -DZW_LIBS_ONLY=ON -DZW_BENCH=OFF
     -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1)
if command -v clang++ >/dev/null; then
  san+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZW_FUZZ=ON)
fi
echo "== sanitizer build of the libraries"
cmake -S . -B build-san -G Ninja "${san[@]}" >/dev/null
cmake --build build-san -j "$jobs"

if [ -d build-san/fuzz ]; then
  # Each target starts from its kept corpus; what it finds stays in the build folder, so
  # the repository changes only when someone merges new inputs back (scripts/fuzz_corpus.sh).
  for f in build-san/fuzz/*; do
    [ -x "$f" ] || continue
    name=$(basename "$f")
    echo "-- fuzzing $name for ${ZW_FUZZ_SECONDS:-20} s"
    mkdir -p "build-san/corpus/$name"
    seeds=()
    [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
    "$f" -max_total_time="${ZW_FUZZ_SECONDS:-20}" -rss_limit_mb=2048 -print_final_stats=0 \
      "build-san/corpus/$name" "${seeds[@]}" 2>"build-san/$name.log" \
      || { tail -n 60 "build-san/$name.log"; exit 1; }
  done
fi

echo "== sanitizer tests"
ctest --test-dir build-san -L lib -j "$jobs"
echo "== tests"
ctest --test-dir build -j "$jobs"
