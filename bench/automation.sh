#!/bin/sh
# The median round trip of a session-bus call that reads the FEN (goal under
# 1 ms), and the time a Lua handler adds to each move event (goal under 0.1 ms).
# Runs on a private session bus. usage: bench/automation.sh [BUILD_DIR]
set -e
build=${1:-build}
cmake --build "$build" --target automation_bench -j2 >/dev/null
exec dbus-run-session -- "$build/bench/automation_bench"
