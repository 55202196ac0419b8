#!/bin/sh
# PNGs of the game window's views over a short annotated game, offscreen.
# usage: scripts/screenshots.sh [BUILD_DIR]  (writes BUILD_DIR/screenshots/*.png)
set -e
build=${1:-build}
cmake --build "$build" --target views_screenshots -j2 >/dev/null
QT_QPA_PLATFORM=offscreen "$build/tools/views_screenshots" "$build/screenshots"
