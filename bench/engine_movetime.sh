#!/usr/bin/env bash
# Fixed times per move below and at a second, as the engines keep them: zwprobe plays
# each engine against itself, and the traffic log gives the time from each "go" to the
# engine's move. Reports the median, 90th percentile and largest time per move next to
# the time asked, and whether the games completed.
# usage: bench/engine_movetime.sh [PLIES]
set -euo pipefail
cd "$(dirname "$0")/.."
plies=${1:-40}
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target zwprobe >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for spec in "/usr/games/stockfish:16" "/usr/games/fairymax:2"; do
  exe=${spec%:*}
  if [ ! -x "$exe" ]; then
    echo "no $exe; skipped" >&2
    continue
  fi
  for t in 0.05 0.2 1; do
    log="$tmp/$(basename "$exe")-$t.log"
    status=0
    HOME="$tmp" XDG_CONFIG_HOME="$tmp" XDG_DATA_HOME="$tmp" ZW_REGISTRY_DIR="$tmp" \
      build/zugwerk/zwprobe --movetime "$t" --max-plies "$plies" --traffic "$log" \
      "exe:$spec" >"$tmp/out" 2>"$tmp/err" || status=$?
    /usr/bin/python3 - "$log" "$t" "$(basename "$exe")" "$(tail -n1 "$tmp/out")" "$status" <<'PY'
import re, statistics, sys
log, asked, name, summary, status = sys.argv[1], float(sys.argv[2]) * 1000, sys.argv[3], sys.argv[4], sys.argv[5]
stamp = re.compile(r"(\d\d):(\d\d):(\d\d)\.(\d\d\d)(->|<-)(.*)")
go, times = None, []
for raw in open(log, encoding="latin-1"):
    m = stamp.match(raw.rstrip("\r\n"))
    if not m:
        continue
    ms = ((int(m[1]) * 60 + int(m[2])) * 60 + int(m[3])) * 1000 + int(m[4])
    text = m[6]
    if m[5] == "->" and (text == "go" or text.startswith("go ")):
        go = ms
    elif m[5] == "<-" and go is not None and (text.startswith("bestmove") or text.startswith("move ")):
        times.append((ms - go) % 86400000)
        go = None
if not times:
    print(f"{name:10} {asked:6.0f} ms asked: no moves ({summary}, exit {status})")
    sys.exit(0)
times.sort()
p90 = times[int(0.9 * (len(times) - 1))]
print(f"{name:10} {asked:6.0f} ms asked: n={len(times):3} median {statistics.median(times):6.0f}"
      f"  p90 {p90:6.0f}  max {times[-1]:6.0f} ms  ({summary}, exit {status})")
PY
  done
done
