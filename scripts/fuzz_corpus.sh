#!/usr/bin/env bash
# Grows the kept fuzz corpora: each target fuzzes from fuzz/corpus/<target> for a while,
# then -merge=1 keeps only the inputs that add coverage. Run after a parser changes and
# commit what changed under fuzz/corpus.
#   scripts/fuzz_corpus.sh [BUILD_DIR] [SECONDS]   (defaults: build-san, 60)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-san}
seconds=${2:-60}
[ -d "$build/fuzz" ] || { echo "no fuzz targets in $build/fuzz (configure with clang and -DZW_FUZZ=ON)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for f in "$build"/fuzz/*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  kept=fuzz/corpus/$name
  mkdir -p "$kept" "$work/$name"
  echo "-- $name: fuzzing $seconds s"
  "$f" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 -max_len=4096 \
    "$work/$name" "$kept" 2>"$work/$name.log" || { tail -n 40 "$work/$name.log"; exit 1; }
  # Merging into an empty folder drops kept inputs that newer ones cover.
  mkdir "$work/$name.min"
  "$f" -merge=1 -rss_limit_mb=2048 "$work/$name.min" "$kept" "$work/$name" 2>"$work/$name.merge.log" \
    || { tail -n 40 "$work/$name.merge.log"; exit 1; }
  rm -rf "$kept" && mv "$work/$name.min" "$kept"
  echo "   $(ls "$kept" | wc -l) inputs, $(cat "$kept"/* | wc -c) bytes"
done
