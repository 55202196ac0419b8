#!/usr/bin/env bash
# The started program on a private session bus, driven by the bus client as another
# program would: a whole game against Stockfish, remote play, errors, a database
# opened as a window (find, load, details, save), a game analysis, the interfaces
# against their introspection file, then SIGTERM.
# usage: program_bus_test.sh STAGE_DIR SOURCE_DIR   (run under dbus-run-session)
set -uo pipefail
stage=$1
src=$2
client=$src/app/automation/tests/bus_client.py
if [ ! -x /usr/games/stockfish ]; then echo "SKIP: /usr/games/stockfish is not installed"; exit 0; fi
if ! /usr/bin/python3 -c 'import dbus, gi' 2>/dev/null; then
    echo "FAIL: python3-dbus and python3-gi are needed (scripts/setup.sh installs them)"; exit 1
fi
home=$(mktemp -d)
trap 'kill -9 "$pid" 2>/dev/null; rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share
export XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run ZW_REGISTRY_DIR=$home/registry
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

if command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1280x1024x24" "$stage/tavlux96" >"$home/program.log" 2>&1 &
else
    QT_QPA_PLATFORM=offscreen "$stage/tavlux96" >"$home/program.log" 2>&1 &
fi
pid=$!

# The service appears once the first game window is open.
service=org.velmora.Zugwerk6
for _ in $(seq 1 300); do
    gdbus call --session --dest "$service" --object-path /org/velmora/Zugwerk6 \
        --method org.freedesktop.DBus.Properties.Get org.velmora.Zugwerk6.Application1 \
        CurrentGame 2>/dev/null | grep -q '/Game/' && break
    kill -0 "$pid" 2>/dev/null || { cat "$home/program.log"; echo "FAIL: the program ended"; exit 1; }
    sleep 0.2
done

status=0
for scenario in game remote errors database analysis interface; do
    echo "== $scenario"
    ZW_PGN_OUT=$home/game.pgn ZW_CLIENT_LEVEL="Fixed depth/2 ply.ini" \
        timeout 900 /usr/bin/python3 "$client" "$scenario" "$service" || status=1
done
if [ -s "$home/game.pgn" ]; then
    out=$("$stage/zwpgn" check "$home/game.pgn") || status=1
    echo "$out"
    echo "$out" | grep -q ' stopped 0' || { echo "FAIL: the game's PGN does not read back"; status=1; }
else
    echo "FAIL: no PGN from the game"; status=1
fi

# SIGTERM to the program itself (xvfb-run is its parent and passes its status on):
# an orderly close, engines stopped, within a bound.
program=$(pgrep -n -f "^$stage/tavlux96") || program=$pid
engines=$(pgrep -d, -P "$(pgrep -d, -P "$program")" 2>/dev/null; pgrep -d, -P "$program")
echo "program $program with processes ${engines:-none}"
kill -TERM "$program"
for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then echo "FAIL: still running 10 s after SIGTERM"; status=1; fi
wait "$pid"; rc=$?
[ "$rc" -eq 0 ] || { echo "FAIL: exit status $rc after SIGTERM"; status=1; }
for e in ${engines//,/ }; do
    if kill -0 "$e" 2>/dev/null; then echo "FAIL: process $e of the program outlived it"; status=1; fi
done
[ "$status" -eq 0 ] || { echo "-- program log"; cat "$home/program.log"; }
exit $status
