#!/usr/bin/env bash
# Perft speed: zwperft against Stockfish's "go perft" on the same positions, in the
# same run. Times are CPU seconds (user + sys) of each process, less the start-up
# cost measured with a depth-1 run, so a busy machine skews them less.
# Usage: bench/perft.sh [build-dir] [depth-offset]   (offset -1 for a quick run)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
offset=${2:-0}
zw=$build/zugwerk/zwperft
sf=${STOCKFISH:-/usr/games/stockfish}
[ -x "$zw" ] || { echo "build zwperft first: cmake --build $build --target zwperft" >&2; exit 1; }
[ -x "$sf" ] || { echo "Stockfish not found at $sf (Debian package stockfish)" >&2; exit 1; }
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }

positions=(
  "6|rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
  "5|r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
  "7|8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"
  "6|r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1"
  "5|rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8"
  "5|r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"
)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# cpu_of OUTFILE COMMAND...: runs the command, prints its user+sys seconds.
cpu_of() {
  local out=$1; shift
  /usr/bin/time -f "%U %S" -o "$tmp/time" "$@" >"$out"
  awk '{ printf "%.3f", $1 + $2 }' "$tmp/time"
}
sf_run() { printf 'position fen %s\ngo perft %d\nquit\n' "$1" "$2" | "$sf"; }
export -f sf_run
export sf

printf '%-5s %14s %9s %9s %9s %9s %7s  %s\n' depth nodes zw_cpu sf_cpu zw_Mnps sf_Mnps ratio position
zw_total=0; sf_total=0; nodes_total=0
for entry in "${positions[@]}"; do
  depth=$(( ${entry%%|*} + offset )); fen=${entry#*|}
  zw_base=$(cpu_of "$tmp/zw0" "$zw" "$fen" 1)
  sf_base=$(cpu_of "$tmp/sf0" bash -c 'sf_run "$0" 1' "$fen")
  zw_cpu=$(cpu_of "$tmp/zw" "$zw" "$fen" "$depth")
  sf_cpu=$(cpu_of "$tmp/sf" bash -c 'sf_run "$0" "$1"' "$fen" "$depth")
  zw_nodes=$(awk '/^nodes/ { print $2 }' "$tmp/zw")
  sf_nodes=$(awk '/^Nodes searched/ { print $3 }' "$tmp/sf")
  if [ "$zw_nodes" != "$sf_nodes" ]; then
    echo "node counts differ on $fen depth $depth: zwperft $zw_nodes, Stockfish $sf_nodes" >&2
    exit 1
  fi
  zw_cpu=$(awk -v a="$zw_cpu" -v b="$zw_base" 'BEGIN { v = a - b; printf "%.3f", (v > 0.001 ? v : 0.001) }')
  sf_cpu=$(awk -v a="$sf_cpu" -v b="$sf_base" 'BEGIN { v = a - b; printf "%.3f", (v > 0.001 ? v : 0.001) }')
  awk -v d="$depth" -v n="$zw_nodes" -v z="$zw_cpu" -v s="$sf_cpu" -v f="$fen" 'BEGIN {
    printf "%-5d %14d %9.3f %9.3f %9.1f %9.1f %7.2f  %s\n", d, n, z, s, n / z / 1e6, n / s / 1e6, s / z, f }'
  zw_total=$(awk -v a="$zw_total" -v b="$zw_cpu" 'BEGIN { print a + b }')
  sf_total=$(awk -v a="$sf_total" -v b="$sf_cpu" 'BEGIN { print a + b }')
  nodes_total=$(( nodes_total + zw_nodes ))
done
awk -v n="$nodes_total" -v z="$zw_total" -v s="$sf_total" 'BEGIN {
  printf "total: %d nodes; zwperft %.1f Mnps, Stockfish %.1f Mnps; zwperft/Stockfish speed ratio %.2f\n",
         n, n / z / 1e6, n / s / 1e6, s / z }'
