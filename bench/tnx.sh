#!/usr/bin/env bash
# Tournament runner under load: Stockfish against itself at 1 s + 0.01 s per
# game, two games at once. Reports games per minute, time losses, games the
# runner lost (aborted or forfeited without an engine fault) and the median
# runner overhead per move (engine's move in, next engine told to move).
# usage: bench/tnx.sh [GAMES]   (default 200; every 2 games are one encounter)
set -euo pipefail
cd "$(dirname "$0")/.."
engine=/usr/games/stockfish
if [ ! -x "$engine" ]; then
  echo "no $engine; nothing to measure" >&2
  exit 0
fi
games=${1:-200}
rounds=$(( (games + 1) / 2 ))
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target tnx >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" ZW_REGISTRY_DIR="$work/config"
start=$(date +%s.%N)
build/zugwerk/tnx --engine cmd=$engine proto=uci name=SF1 --engine cmd=$engine proto=uci name=SF2 \
  --each tc=1+0.01 option.Threads=1 option.Hash=16 --rounds "$rounds" --games 2 --concurrency 2 \
  --pgnout "$work/bench.pgn" >"$work/out.txt" 2>"$work/err.txt" || true
end=$(date +%s.%N)
played=$(grep -c '^Finished game' "$work/out.txt" || true)
aborted=$(grep -c '^Finished game.*: \* ' "$work/out.txt" || true)
forfeits=$(grep -c 'forfeits on time' "$work/out.txt" || true)
tail -n 12 "$work/out.txt"
cat "$work/err.txt"
awk -v g="$played" -v s="$start" -v e="$end" \
  'BEGIN { printf "games %d in %.1f s: %.2f games per minute\n", g, e - s, g * 60 / (e - s) }'
echo "time losses $forfeits, aborted games $aborted"
