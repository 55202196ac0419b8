#!/usr/bin/env bash
# Board view: a full repaint at 800x800 with device-pixel ratios 1 and 2 (goal
# under 4 ms a frame), and the event loop's worst delay while moves animate.
# usage: bench/board.sh [FRAMES]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target board_paint_bench >/dev/null
QT_QPA_PLATFORM=offscreen build/bench/board_paint_bench "${1:-300}"
