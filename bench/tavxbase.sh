#!/usr/bin/env bash
# Game-database benchmark, next to Scid in the same run where it is installed.
# One PGN file of at least GAMES games (150,000 by default) is built from the human
# collections of the shared data (bench/shared_data.sh), repeated, in a temporary folder. Then:
#   - `zwdb import` of that file (games through the game object) and `tkscid` importing
#     the same file into a Scid database: games/s by the wall clock, and the CPU
#     seconds (user + sys) of each process, since the machine may be shared; Scid
#     keeps the base in memory and writes its files at close, so its rate is given
#     also with that close, as our import's time includes writing the file;
#   - header searches over both databases with the same terms: a player prefix as
#     White, an event, a date range (median of 7 runs, each a whole search giving
#     the list of games). Scid matches names anywhere in the name, we match prefixes,
#     so the counts may differ a little;
#   - `zwdb export` of every game and Scid's export, and both databases' sizes;
#   - the library alone: the same records stored in batches and one per call.
# usage: bench/tavxbase.sh [GAMES]
set -euo pipefail
cd "$(dirname "$0")/.."
games=${1:-150000}
build=build
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target zwdb tavxbase_bench >/dev/null
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }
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
printf 'input: %d games, %.0f MB (%d collections repeated)\n' "$n" \
  "$(echo "$(stat -c %s "$work/all.pgn") / 1000000" | bc -l)" "${#files[@]}"
# Search terms: the most common three-letter start of a White name, and the first
# word of the most common event (both prefixes of many games).
player=$(grep -a '^\[White "' "$work/once.pgn" | cut -c9-11 | sort | uniq -c | sort -rn |
  awk 'NR == 1 {print $2}')
event=$(grep -a '^\[Event "' "$work/once.pgn" | cut -d'"' -f2 | sort | uniq -c | sort -rn |
  awk 'NR == 1 {print $2}')

rate() {  # label games seconds cpu
  awk -v l="$1" -v n="$2" -v s="$3" -v c="$4" \
    'BEGIN {printf "%-6s import %d games in %.1f s: %.0f games/s (CPU %.1f s: %.0f games per CPU second)\n", l, n, s, n / s, c, n / c}'
}

"$build/zugwerk/zwdb" create "$work/bench.tdb" benchmark
/usr/bin/time -f '%e %U %S' -o "$work/zwdb.time" \
  "$build/zugwerk/zwdb" import "$work/bench.tdb" "$work/all.pgn" 2>"$work/zwdb.log" >/dev/null
read -r wall user sys <"$work/zwdb.time"
stored=$("$build/zugwerk/zwdb" info "$work/bench.tdb" | awk '/^games:/ {print $2}')
rate zwdb "$stored" "$wall" "$(echo "$user + $sys" | bc -l)"
"$build/bench/tavxbase_bench" search "$work/bench.tdb" "$player" "$event"
/usr/bin/time -f '%e %U %S' -o "$work/export.time" \
  "$build/zugwerk/zwdb" export "$work/bench.tdb" "$work/export.pgn" 2>/dev/null
read -r wall user sys <"$work/export.time"
awk -v n="$stored" -v s="$wall" -v c="$(echo "$user + $sys" | bc -l)" \
  'BEGIN {printf "zwdb   export %d games in %.1f s: %.0f games/s (CPU %.1f s)\n", n, s, n / s, c}'
rm -f "$work/export.pgn"
ourSize=$(stat -c %s "$work/bench.tdb")
awk -v b="$ourSize" 'BEGIN {printf "database file: %.1f MB\n", b / 1048576}'
rm -f "$work"/bench.tdb*

scid=/usr/games/tkscid
if [ -x "$scid" ]; then
  /usr/bin/time -f '%e %U %S' -o "$work/scid.time" \
    "$scid" bench/tavxbase_scid.tcl "$work/scid" "$work/all.pgn" "$player" "$event" \
    >"$work/scid.log" 2>&1 || { cat "$work/scid.log" >&2; exit 1; }
  read -r wall user sys <"$work/scid.time"
  grep -v '^scid import\|^scid close' "$work/scid.log"
  # The whole process's CPU: the import is nearly all of it.
  sed -n 's/^scid import \([0-9]*\) games in \([0-9.]*\) s.*/\1 \2/p' "$work/scid.log" |
    { read -r n s; rate scid "$n" "$s" "$(echo "$user + $sys" | bc -l)"; }
  # With the writing of its files at close, which our import's time includes.
  closing=$(sed -n 's/^scid close \([0-9.]*\) s/\1/p' "$work/scid.log")
  sed -n 's/^scid import \([0-9]*\) games in \([0-9.]*\) s.*/\1 \2/p' "$work/scid.log" |
    { read -r n s; awk -v n="$n" -v s="$s" -v c="$closing" \
      'BEGIN {printf "scid   import and close %d games in %.1f s: %.0f games/s\n", n, s + c, n / (s + c)}'; }
  /usr/bin/time -f '%e %U %S' -o "$work/scidexport.time" \
    "$scid" bench/tavxbase_scid_export.tcl "$work/scid" "$work/scidexport.pgn" >/dev/null 2>&1
  read -r wall user sys <"$work/scidexport.time"
  awk -v n="$stored" -v s="$wall" -v c="$(echo "$user + $sys" | bc -l)" \
    'BEGIN {printf "scid   export in %.1f s (whole process, CPU %.1f s)\n", s, c}'
  rm -f "$work/scidexport.pgn"
  # Scid's base is its index, game and name files together.
  scidSize=$(cat "$work"/scid.si4 "$work"/scid.sg4 "$work"/scid.sn4 | wc -c)
  awk -v a="$ourSize" -v b="$scidSize" \
    'BEGIN {printf "database size: zwdb %.1f MB, scid %.1f MB, ratio %.2f\n", a / 1048576, b / 1048576, a / b}'
  rm -f "$work"/scid.s*

  # One run each says little on a shared machine, whose speed drifts: whole processes
  # (ours: create and import; Scid's: create, import and close) in turn, RUNS pairs,
  # the median times and the median of the pairs' ratios.
  runs=${RUNS:-5}
  : >"$work/pairs"
  for _ in $(seq "$runs"); do
    rm -f "$work"/pair.tdb* "$work"/pair.s*
    /usr/bin/time -f '%e' -o "$work/ours.time" sh -c \
      '"$1" create "$2" x >/dev/null && "$1" import "$2" "$3" 2>/dev/null' \
      sh "$build/zugwerk/zwdb" "$work/pair.tdb" "$work/all.pgn"
    /usr/bin/time -f '%e' -o "$work/theirs.time" \
      "$scid" bench/tavxbase_scid_import.tcl "$work/pair" "$work/all.pgn" >"$work/pair.log" 2>&1
    echo "$(cat "$work/ours.time") $(cat "$work/theirs.time")" >>"$work/pairs"
  done
  scidGames=$(awk '/^games / {print $2}' "$work/pair.log")
  rm -f "$work"/pair.tdb* "$work"/pair.s*
  median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
  ours=$(awk '{print $1}' "$work/pairs" | median)
  theirs=$(awk '{print $2}' "$work/pairs" | median)
  ratio=$(awk '{print $2 / $1}' "$work/pairs" | median)
  awk -v r="$runs" -v a="$ours" -v b="$theirs" -v q="$ratio" -v n="$stored" -v m="$scidGames" \
    'BEGIN {printf "paired whole-process imports, %d runs each: zwdb %.2f s (%.0f games/s), scid %.2f s (%.0f games/s); zwdb faster by %.2fx (median of the pairs)\n", r, a, n / a, b, m / b, q}'
else
  echo "Scid is not installed (Debian package scid); no comparison"
fi

"$build/bench/tavxbase_bench" store "$work/store.tdb" "$games" 5000 "${files[@]}"
