#!/usr/bin/env bash
# Replays real games (>= 100,000 plies) on the chess core, adds their lines with
# real position keys to a new book in memory and in direct mode; prints positions
# per second for the replay and for each mode.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target book_bench >/dev/null
source bench/shared_data.sh
pgn=("$ZW_SHARED_DATA"/pgn/human/prob-chess-tournaments/*.pgn)
if [ ! -e "${pgn[0]}" ]; then
  echo "book bench: no PGN files in $ZW_SHARED_DATA/pgn/human/prob-chess-tournaments; skipped" >&2
  exit 0
fi
build/bench/book_bench "${pgn[@]}"
