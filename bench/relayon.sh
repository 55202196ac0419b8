#!/usr/bin/env bash
# Engine adapter latency with Stockfish at "go depth 1": from the engine's
# "bestmove" line to the host's OutputMainVar (iCommand 4), and from
# StartComputerMove to the "go" line written to the engine.
# usage: bench/relayon.sh [MOVES]
set -euo pipefail
cd "$(dirname "$0")/.."
engine=/usr/games/stockfish
if [ ! -x "$engine" ]; then
  echo "no $engine; nothing to measure" >&2
  exit 0
fi
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target relayon_latency_bench >/dev/null
build/bench/relayon_latency_bench "$engine" "${1:-300}"
