#!/usr/bin/env bash
# Database windows over large collections, next to Scid where it has an equivalent.
# A library database of at least GAMES games (165,000 by default) is imported with
# `zwdb import` from the human collections of the shared data, repeated; a PGN file
# of about 100 MB is made the same way. Then, in an offscreen window:
#   - the database: open and show the first rows, scroll to the last row, a header
#     filter (White prefix); Scid: opening its base made from the same file and the
#     same header search;
#   - the PGN file: open and show the first rows, the time until the count is known
#     (it is filled in the background), and the resident memory with it open.
# usage: bench/databases.sh [GAMES]
set -euo pipefail
cd "$(dirname "$0")/.."
games=${1:-165000}
build=build
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target zwdb databases_bench >/dev/null
source bench/shared_data.sh
data=$ZW_SHARED_DATA/pgn/human
mapfile -t files < <(find "$data" -name '*.pgn' 2>/dev/null | sort)
if [ "${#files[@]}" -eq 0 ]; then
  echo "no PGN collections under $data; nothing to measure" >&2
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for f in "${files[@]}"; do cat "$f"; printf '\n\n'; done >"$work/once.pgn"
once=$(grep -c '^\[Event ' "$work/once.pgn" || true)
: >"$work/all.pgn"
n=0
while [ "$n" -lt "$games" ]; do
  cat "$work/once.pgn" >>"$work/all.pgn"
  n=$((n + once))
done
: >"$work/big.pgn"
while [ "$(stat -c %s "$work/big.pgn")" -lt 100000000 ]; do cat "$work/once.pgn" >>"$work/big.pgn"; done
player=$(grep -a '^\[White "' "$work/once.pgn" | cut -c9-11 | sort | uniq -c | sort -rn |
  awk 'NR == 1 {print $2}')

"$build/zugwerk/zwdb" create "$work/bench.tdb" benchmark >/dev/null
"$build/zugwerk/zwdb" import "$work/bench.tdb" "$work/all.pgn" >/dev/null 2>&1 || true
export XDG_RUNTIME_DIR=$work HOME=$work ZW_REGISTRY_DIR=$work/registry
"$build/bench/databases_bench" tdb "$work/bench.tdb" "$player"
"$build/bench/databases_bench" pgn "$work/big.pgn"

scid=/usr/games/tkscid
if [ -x "$scid" ]; then
  "$scid" bench/databases_scid.tcl "$work/scid" "$work/all.pgn" "$player" 2>&1
else
  echo "Scid is not installed (Debian package scid); no comparison"
fi
