#!/usr/bin/env bash
# Game-database benchmark: adds >= 150,000 games (tag sections of the real PGN
# collections, repeated) and times header searches over them.
# usage: bench/tavxbase.sh [GAMES]
set -euo pipefail
cd "$(dirname "$0")/.."
games=${1:-150000}
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target tavxbase_bench >/dev/null
data=/work/shared/data/pgn
if [ ! -d "$data" ]; then
  echo "no PGN collections under $data; nothing to measure" >&2
  exit 0
fi
mapfile -t files < <(find "$data/human" "$data/engine" -name '*.pgn' 2>/dev/null | sort)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/bench/tavxbase_bench "$work/bench.tdb" "$games" "${files[@]}"
ls -l "$work/bench.tdb" | awk '{printf "database file: %.1f MB\n", $5 / 1048576}'
