#!/usr/bin/env bash
# Builds the suite and starts the main program from the staged program folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
exec build/zugwerk/tavlux96 "$@"
