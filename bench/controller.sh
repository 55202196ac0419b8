#!/bin/sh
# Engine against engine through the controller at a fixed depth: the time per
# move outside the engine, and the time to synchronise a 300-ply game.
# usage: bench/controller.sh [BUILD_DIR] [ENGINE] [DEPTH] [PLIES]
set -e
build=${1:-build}
cmake --build "$build" --target controller_bench -j2 >/dev/null
exec "$build/bench/controller_bench" "${2:-/usr/games/stockfish}" "${3:-4}" "${4:-200}"
