#!/usr/bin/env bash
# Book import speed: transfol against "polyglot make-book" on the same large PGN
# file (the real human collections, cleaned by pgn-extract so that polyglot, which
# stops at the first move it cannot read, gets through, and repeated to at least
# 100,000 games), in the same run. Both take the first 2 x MOVES plies of every
# game. Times are CPU seconds (user + sys) of each process.
# Usage: bench/transfol.sh [build-dir] [moves]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
moves=${2:-20}
tf=$build/zugwerk/transfol
pg=${POLYGLOT:-/usr/games/polyglot}
px=${PGN_EXTRACT:-/usr/games/pgn-extract}
source bench/shared_data.sh
data=$ZW_SHARED_DATA/pgn/human
[ -x "$tf" ] || { echo "build transfol first: cmake --build $build --target transfol" >&2; exit 1; }
[ -x "$pg" ] || { echo "polyglot not found at $pg (Debian package polyglot)" >&2; exit 1; }
[ -x "$px" ] || { echo "pgn-extract not found at $px (Debian package pgn-extract)" >&2; exit 1; }
[ -d "$data" ] || { echo "no PGN collections in $data" >&2; exit 1; }
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export ZW_REGISTRY_DIR=$tmp/config XDG_DATA_HOME=$tmp/data XDG_CONFIG_HOME=$tmp/config

cat "$data"/*/*.pgn > "$tmp/all.pgn"
# Legal main lines in SAN, no set-up positions, no empty games.
"$px" -s -C -N -V -Wsan --nosetuptags -pl2 -o "$tmp/clean.pgn" "$tmp/all.pgn" 2>/dev/null
once=$(grep -c '^\[Event ' "$tmp/clean.pgn")
[ "$once" -gt 0 ] || { echo "no games left after cleaning" >&2; exit 1; }
copies=$(( (100000 + once - 1) / once ))
for _ in $(seq "$copies"); do cat "$tmp/clean.pgn"; done > "$tmp/big.pgn"
games=$(( once * copies ))

cpu_of() {
  local out=$1; shift
  /usr/bin/time -f "%U %S" -o "$tmp/time" "$@" >"$out" 2>&1 || { cat "$out" >&2; exit 1; }
  awk '{ printf "%.2f", $1 + $2 }' "$tmp/time"
}

tf_cpu=$(cpu_of "$tmp/tf.out" "$tf" --book "$tmp/out.bk" --new ZWSTD,LARGE --moves "$moves" "$tmp/big.pgn")
pg_cpu=$(cpu_of "$tmp/pg.out" "$pg" make-book -min-game 1 -max-ply $((2 * moves)) -pgn "$tmp/big.pgn" -bin "$tmp/out.bin")

echo "games:    $games ($copies x $once), first $((2 * moves)) plies each"
echo "transfol: ${tf_cpu} s  ($(tail -1 "$tmp/tf.out"))"
echo "polyglot: ${pg_cpu} s"
awk -v a="$tf_cpu" -v b="$pg_cpu" 'BEGIN { printf "ratio transfol/polyglot: %.2f (goal <= 1.5)\n", a / b }'
