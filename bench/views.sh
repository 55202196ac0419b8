#!/bin/sh
# The moves list of a 300-move game with 2,000 annotations: the time to add one
# move (appended and repainted) and, for comparison, a full rebuild.
# usage: bench/views.sh [BUILD_DIR] [MOVES]
set -e
build=${1:-build}
cmake --build "$build" --target views_bench -j2 >/dev/null
QT_QPA_PLATFORM=offscreen exec "$build/bench/views_bench" "${2:-40}"
