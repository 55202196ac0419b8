#!/usr/bin/env bash
# PGN reading speed: `zwpgn check` against `pgn-extract -s -o /dev/null` on one
# large file built from the real collections on this machine (repeated to at
# least ZW_PGN_MB megabytes, 60 by default, in a temporary folder). Times are CPU
# seconds (user + sys) of each process; throughput is megabytes read per second.
# Usage: bench/pgn.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
zw=$build/zugwerk/zwpgn
pe=${PGN_EXTRACT:-$(command -v pgn-extract || echo /usr/games/pgn-extract)}
source bench/shared_data.sh
data=$ZW_SHARED_DATA/pgn
target_mb=${ZW_PGN_MB:-60}
[ -x "$zw" ] || { echo "build zwpgn first: cmake --build $build --target zwpgn" >&2; exit 1; }
[ -x "$pe" ] || { echo "pgn-extract not found (Debian package pgn-extract)" >&2; exit 1; }
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Standard-chess collections only: variant games stop early in both readers alike.
mapfile -d '' files < <(find "$data" /usr/share/pychess/learn -type f -name '*.pgn' \
  -not -path '*/variants/*' -print0 2>/dev/null | sort -z)
[ "${#files[@]}" -gt 0 ] || { echo "no PGN files under $data or /usr/share/pychess/learn" >&2; exit 1; }
for f in "${files[@]}"; do cat "$f"; printf '\n\n'; done >"$tmp/once.pgn"
: >"$tmp/big.pgn"
while [ "$(stat -c %s "$tmp/big.pgn")" -lt $((target_mb * 1000000)) ]; do
  cat "$tmp/once.pgn" >>"$tmp/big.pgn"
done
bytes=$(stat -c %s "$tmp/big.pgn")

cpu_of() {
  local out=$1; shift
  /usr/bin/time -f "%U %S" -o "$tmp/time" "$@" >"$out" 2>"$out.err"
  awk '{ printf "%.3f", $1 + $2 }' "$tmp/time"
}

cat "$tmp/big.pgn" >/dev/null  # warm the page cache for both
zw_cpu=$(cpu_of "$tmp/zw.out" "$zw" check "$tmp/big.pgn")
pe_cpu=$(cpu_of "$tmp/pe.out" "$pe" -s -o /dev/null "$tmp/big.pgn")
echo "input: $bytes bytes from ${#files[@]} files"
echo "zwpgn: $(tail -n 1 "$tmp/zw.out")"
awk -v b="$bytes" -v z="$zw_cpu" -v p="$pe_cpu" 'BEGIN {
  printf "zwpgn check        %7.3f s cpu  %8.1f MB/s\n", z, b / z / 1e6
  printf "pgn-extract -s     %7.3f s cpu  %8.1f MB/s\n", p, b / p / 1e6
  printf "ratio zwpgn/pgn-extract throughput: %.2f\n", p / z }'
