#!/usr/bin/python3
"""A client of the program's session-bus interface, as another program would
drive it. The client chooses its own moves with a Stockfish of its own.

usage: bus_client.py SCENARIO SERVICE   (scenarios: game, remote, errors, bench)
Exit status 0 when every check held; the failures are printed.
"""
import os
import subprocess
import sys

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

APP_PATH = "/org/velmora/Zugwerk6"
CTL = "org.velmora.Zugwerk6.Controller1"
EVENTS = "org.velmora.Zugwerk6.ControllerEvents1"
STOCKFISH = "/usr/games/stockfish"
TIMEOUT_MS = 120000


class Player:
    """A UCI engine the client asks for its moves and for positions after moves."""

    def __init__(self):
        self.p = subprocess.Popen([STOCKFISH], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  text=True, bufsize=1)
        self.send("uci")
        self.wait("uciok")

    def send(self, line):
        self.p.stdin.write(line + "\n")

    def wait(self, prefix):
        for line in self.p.stdout:
            if line.startswith(prefix):
                return line.strip()
        raise RuntimeError("engine ended before " + prefix)

    def best(self, fen):
        self.send("position fen " + fen)
        self.send("go depth 1")
        move = self.wait("bestmove").split()[1]
        return None if move in ("(none)", "0000") else move

    def after(self, fen, move):
        self.send("position fen %s moves %s" % (fen, move))
        self.send("d")
        return self.wait("Fen:")[5:]

    def close(self):
        self.send("quit")
        self.p.wait(timeout=10)


class Client:
    def __init__(self, service):
        dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
        self.bus = dbus.SessionBus()
        app = self.bus.get_object(service, APP_PATH)
        self.path = app.Get("org.velmora.Zugwerk6.Application1", "CurrentGame",
                            dbus_interface=dbus.PROPERTIES_IFACE)
        self.obj = self.bus.get_object(service, self.path)
        self.ctl = dbus.Interface(self.obj, CTL)
        self.props = dbus.Interface(self.obj, dbus.PROPERTIES_IFACE)
        self.loop = GLib.MainLoop()
        self.moves = []
        self.ended = []
        self.failures = []
        ev = dbus.Interface(self.obj, EVENTS)
        ev.connect_to_signal("DoMove", lambda m: self._event(self.moves, str(m)))
        ev.connect_to_signal("OnGameEnded", lambda r: self._event(self.ended, int(r)))

    def _event(self, where, value):
        where.append(value)
        self.loop.quit()

    def prop(self, name):
        return self.props.Get(CTL, name)

    def wait_for(self, done, what):
        """Runs the main loop until done() holds; signals wake it up."""
        timer = GLib.timeout_add(TIMEOUT_MS, self.loop.quit)
        while not done():
            before = (len(self.moves), len(self.ended))
            self.loop.run()
            if (len(self.moves), len(self.ended)) == before and not done():
                self.check(False, "timed out waiting for " + what)
                break
        GLib.source_remove(timer)

    def check(self, ok, text):
        if not ok:
            self.failures.append(text)
            print("FAIL:", text, flush=True)


def use_client_level(c):
    """The level a client asks for (ZW_CLIENT_LEVEL), by its name inside the roots."""
    name = os.environ.get("ZW_CLIENT_LEVEL")
    if name:
        try:
            c.ctl.SetLevel(name)
        except dbus.exceptions.DBusException as e:
            c.check(False, "SetLevel %s: %s" % (name, e))
        c.check(str(c.prop("Level")) == name, "Level after SetLevel: %s" % c.prop("Level"))


def scenario_game(c):
    """White by the client, Black by the program's engine, to the end."""
    me = Player()
    use_client_level(c)
    c.check(c.ctl.NewGame() == True, "NewGame")
    c.check(c.ctl.SetPlayMode(0, 1) == 0, "SetPlayMode(0, 1)")
    c.check(tuple(int(x) for x in c.ctl.GetPlayMode()) == (0, 1), "GetPlayMode")
    c.check(c.ctl.SetClock(0, 300000) == 0 and c.ctl.GetClock(0) == 300000, "clock of White")
    c.check(c.ctl.GetClock(7) == 0, "clock of colour 7")
    plies = 0
    while not c.ended and plies < 400:
        fen = str(c.prop("FEN"))
        move = me.best(fen)
        if move is None:
            break
        seen = len(c.moves)
        if not c.ctl.DoMove(move):
            c.check(False, "DoMove %s refused in %s" % (move, fen))
            break
        plies += 1
        c.wait_for(lambda: len(c.moves) >= seen + 2 or c.ended, "the engine's answer")
        if len(c.moves) >= seen + 2:
            plies += 1
    if not c.ended:
        c.check(c.ctl.GameEnded(3) == 0, "GameEnded(3) after the ply cap")
        c.wait_for(lambda: c.ended, "OnGameEnded")
    pgn = str(c.prop("PGN"))
    c.check(c.ended and c.ended[0] in (1, 2, 3), "one result: %s" % c.ended)
    c.check(int(c.prop("MoveIndex")) == plies - 1, "MoveIndex %s after %d plies"
            % (c.prop("MoveIndex"), plies))
    c.check(pgn.rstrip().endswith(("1-0", "0-1", "1/2-1/2")), "PGN ends with a result")
    if os.environ.get("ZW_PGN_OUT"):
        with open(os.environ["ZW_PGN_OUT"], "w", encoding="utf-8") as f:
            f.write(pgn)
    print("game: %d plies, result %s" % (plies, c.ended), flush=True)
    me.close()


def scenario_remote(c):
    """White by the client as Remote: moves with the position after them."""
    me = Player()
    use_client_level(c)
    c.ctl.NewGame()
    c.check(c.ctl.SetPlayMode(2, 1) == 0, "SetPlayMode(2, 1)")
    for _ in range(4):
        fen = str(c.prop("FEN"))
        move = me.best(fen)
        seen = len(c.moves)
        c.check(c.ctl.DoMove2(move, me.after(fen, move)) == 0, "DoMove2 " + move)
        c.wait_for(lambda: len(c.moves) >= seen + 2, "the engine's answer")
    index = int(c.prop("MoveIndex"))
    c.check(index == 7, "MoveIndex %d after four moves each" % index)
    # The position the program already has: nothing changes.
    c.check(c.ctl.DoMove2("e2e4", str(c.prop("FEN"))) == 0, "DoMove2 same position")
    c.check(int(c.prop("MoveIndex")) == index, "nothing played for the same position")
    # Too early for the engine to take a draw.
    c.check(c.ctl.OfferDraw() == 0, "OfferDraw")
    c.check(c.ctl.AcceptDraw() == 1, "AcceptDraw without a pending offer")
    c.check(not c.ended, "the engine declined the draw")
    # White (Remote) resigns with White to move: Black wins.
    c.check(c.ctl.Resign() == 0, "Resign")
    c.wait_for(lambda: c.ended, "OnGameEnded")
    c.check(c.ended == [2], "Remote White resigning gives 0-1, got %s" % c.ended)
    me.close()


def gdbus(service, path, method, *args):
    cmd = ["gdbus", "call", "--session", "--dest", service, "--object-path", path,
           "--method", method] + list(args)
    r = subprocess.run(cmd, capture_output=True, text=True, timeout=60)
    return r.returncode, r.stdout.strip() + r.stderr.strip()


def scenario_errors(c, service):
    p = str(c.path)
    c.check(p.startswith(APP_PATH + "/Game/"), "CurrentGame " + p)
    c.ctl.NewGame()
    # Wrong types or counts never reach the program's members.
    for what, call in [("a string for a mode", lambda: c.ctl.SetPlayMode("x", 0, signature="si")),
                       ("too few arguments", lambda: c.ctl.SetPlayMode(1, signature="i")),
                       ("a negative clock", lambda: c.ctl.SetClock(0, -5))]:
        try:
            call()
            c.check(False, what + ": no error")
        except dbus.exceptions.DBusException as e:
            c.check(e.get_dbus_name().endswith(("UnknownMethod", "InvalidArgs")),
                    "%s: %s" % (what, e.get_dbus_name()))
    errors = [
        ("a mode beyond a short", CTL + ".SetPlayMode", ["70000", "0"], "InvalidArgs"),
        ("a position that is no FEN", CTL + ".DoMove2", ["'e2e4'", "'nonsense'"], "InvalidArgs"),
        ("an unknown member", CTL + ".Format", [], "UnknownMethod"),
        ("a move index past the game", CTL + ".SetMoveIndex", ["40"], "InvalidArgs"),
        ("a level outside its root", CTL + ".SetLevel", ["'../../etc/passwd'"], "Error"),
        ("a read-only property", "org.freedesktop.DBus.Properties.Set",
         ["'%s'" % CTL, "'FEN'", "<'8/8/8/8/8/8/8/8 w - - 0 1'>"], "Error"),
    ]
    for what, method, args, err in errors:
        rc, out = gdbus(service, p, method, *args)
        c.check(rc != 0 and err in out, "%s: rc %d, %s" % (what, rc, out))
    # In range for the wire but not for the game: the status 1 and nothing changed.
    c.ctl.SetPlayMode(0, 0)
    rc, out = gdbus(service, p, CTL + ".SetPlayMode", "3", "0")
    c.check(rc == 0 and "(1,)" in out, "SetPlayMode(3, 0): " + out)
    c.check(tuple(int(x) for x in c.ctl.GetPlayMode()) == (0, 0), "modes unchanged")
    rc, out = gdbus(service, p, CTL + ".GameEnded", "4")
    c.check(rc == 0 and "(1,)" in out, "GameEnded(4): " + out)
    rc, out = gdbus(service, p, CTL + ".DoMove", "'e2e4'")
    c.check(rc == 0 and "true" in out, "DoMove e2e4: " + out)
    c.check(int(c.prop("MoveIndex")) == 0, "MoveIndex after one move")


def scenario_bench(c):
    """Round trips of a call that reads the FEN; median and 90th percentile."""
    import time
    samples = []
    for _ in range(2000):
        t0 = time.perf_counter_ns()
        c.props.Get(CTL, "FEN")
        samples.append(time.perf_counter_ns() - t0)
    samples.sort()
    print("FEN round trip: median %.0f us, p90 %.0f us (%d calls)"
          % (samples[len(samples) // 2] / 1000, samples[len(samples) * 9 // 10] / 1000,
             len(samples)), flush=True)


def main():
    scenario, service = sys.argv[1], sys.argv[2]
    c = Client(service)
    if scenario == "game":
        scenario_game(c)
    elif scenario == "remote":
        scenario_remote(c)
    elif scenario == "bench":
        scenario_bench(c)
    elif scenario == "errors":
        scenario_errors(c, service)
    else:
        print("unknown scenario", scenario)
        return 2
    return 1 if c.failures else 0


if __name__ == "__main__":
    sys.exit(main())
