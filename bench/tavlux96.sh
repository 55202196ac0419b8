#!/usr/bin/env bash
# tavlux96 start-up: wall time from starting the process to the first shown game
# window (median of runs, first run discarded as a cold cache), and the resident
# size once the event loop runs. Each run has a fresh private home, so it is a
# first start every time.
# usage: bench/tavlux96.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-9}
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target tavlux96 >/dev/null
program=$PWD/build/zugwerk/tavlux96
/usr/bin/python3 - "$program" "$runs" <<'PY'
import os, signal, statistics, subprocess, sys, tempfile, time

program, runs = sys.argv[1], int(sys.argv[2])

def one():
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/c", XDG_DATA_HOME=home + "/d",
                   XDG_RUNTIME_DIR=home, ZW_REGISTRY_DIR=home + "/r", ZW_STARTUP_TRACE="1",
                   QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "offscreen"))
        env.pop("XDG_DOCUMENTS_DIR", None)
        with open(home + "/.asoundrc", "w") as f:
            f.write("pcm.!default { type null }\n")
        start = time.monotonic()
        p = subprocess.Popen([program], env=env, stderr=subprocess.PIPE, text=True)
        shown = None
        rss = None
        for line in p.stderr:
            if "trace: game window shown" in line and shown is None:
                shown = time.monotonic() - start
            if "trace: event loop" in line:
                with open(f"/proc/{p.pid}/status") as s:
                    for l in s:
                        if l.startswith("VmRSS:"):
                            rss = int(l.split()[1])
                p.send_signal(signal.SIGTERM)
        p.wait(timeout=60)
        return shown, rss

results = [one() for _ in range(runs + 1)][1:]
times = [r[0] * 1000 for r in results if r[0] is not None]
rss = [r[1] for r in results if r[1] is not None]
print(f"start to first shown game window: median {statistics.median(times):.0f} ms "
      f"(min {min(times):.0f}, max {max(times):.0f}, {len(times)} runs)")
print(f"resident size after start: median {statistics.median(rss) / 1024:.1f} MiB")
PY
