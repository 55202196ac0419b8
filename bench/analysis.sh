#!/bin/sh
# An EPD suite through the analysis job at a fixed depth: per position, the time
# outside the engine's search (result in, record annotated, next position set up
# and the search asked for) next to the engine's own time.
# usage: bench/analysis.sh [BUILD_DIR] [SUITE.epd] [ENGINE] [DEPTH]
set -e
build=${1:-build}
here=$(dirname "$0")
suite=${2:-${ZW_SHARED_DATA:-$here/../../shared/data}/epd/sarona-EPD-sets/wac.epd}
cmake --build "$build" --target analysis_bench -j2 >/dev/null
exec "$build/bench/analysis_bench" "$suite" "${3:-/usr/games/stockfish}" "${4:-4}"
