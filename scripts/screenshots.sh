#!/usr/bin/env bash
# Pictures of the programs' windows and dialogs, for anyone without a desktop.
# Every executable file in scripts/screenshots.d/ is one scenario: it is called
# with the staged program folder and the output folder, under a private home,
# and writes its PNG files there. Parts add their shots by adding a scenario.
# Usage: scripts/screenshots.sh [scenario-name ...]   (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."
stage=$PWD/build/zugwerk
out=$PWD/build/screenshots
mkdir -p "$out"
[ -x "$stage/tavlux96" ] || { echo "screenshots: build first (build/zugwerk/tavlux96 is missing)" >&2; exit 1; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data
export XDG_RUNTIME_DIR=$home/runtime ZW_REGISTRY_DIR=$home/registry
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset XDG_DOCUMENTS_DIR
# No audio device is needed: sounds go nowhere.
printf 'pcm.!default { type null }\n' > "$home/.asoundrc"

run() {
  if command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1280x900x24" "$@"
  else
    QT_QPA_PLATFORM=offscreen "$@"
  fi
}

status=0
for scenario in scripts/screenshots.d/*; do
  [ -x "$scenario" ] || continue
  name=$(basename "$scenario")
  if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then continue; fi
  echo "screenshots: $name" >&2
  if ! run timeout 120 "$scenario" "$stage" "$out"; then
    echo "screenshots: $name failed" >&2
    status=1
  fi
done
ls -1 "$out"/*.png 2>/dev/null || true
exit $status
