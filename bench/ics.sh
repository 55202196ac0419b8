#!/bin/sh
# Style 12 line (as read off the socket: telnet, lines, patterns, parsing) to the
# move played on the game controller and its views told: median and p90 over
# BOARDS boards. Then 100,000 console lines: time per 1,000 and how long the
# event loop takes to answer afterwards.
# usage: bench/ics.sh [BUILD_DIR] [BOARDS]
set -e
build=${1:-build}
cmake --build "$build" --target ics_bench -j2 >/dev/null
QT_QPA_PLATFORM=offscreen exec "$build/bench/ics_bench" "${2:-2000}"
