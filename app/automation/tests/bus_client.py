#!/usr/bin/python3
"""A client of the program's session-bus interface, as another program would
drive it. The client chooses its own moves with a Stockfish of its own.

usage: bus_client.py SCENARIO SERVICE
  (scenarios: game, remote, errors, database, analysis, interface, bench)
Exit status 0 when every check held; the failures are printed.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

APP_PATH = "/org/velmora/Zugwerk6"
CTL = "org.velmora.Zugwerk6.Controller1"
EVENTS = "org.velmora.Zugwerk6.ControllerEvents1"
DB = "org.velmora.Zugwerk6.Database1"
XML = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "org.velmora.Zugwerk6.xml")
# A real collection to copy (the client writes into its copy only).
PGN_SOURCES = [os.environ.get("ZW_CLIENT_PGN", ""),
               "/work/shared/data/pgn/human/misc/pychess-world_matches.pgn",
               "/usr/share/pychess/learn/puzzles/"
               "lichess_study_lichess-practice-checkmate-patterns-i_by_arex_2017.01.22.pgn"]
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
        self.analysed = []
        self.failures = []
        ev = dbus.Interface(self.obj, EVENTS)
        ev.connect_to_signal("DoMove", lambda m: self._event(self.moves, str(m)))
        ev.connect_to_signal("OnGameEnded", lambda r: self._event(self.ended, int(r)))
        ev.connect_to_signal("EndAnalizeGame", lambda c: self._event(self.analysed, int(c)))

    def _event(self, where, value):
        where.append(value)
        self.loop.quit()

    def prop(self, name):
        return self.props.Get(CTL, name)

    def wait_for(self, done, what):
        """Runs the main loop until done() holds; signals wake it up."""
        timer = GLib.timeout_add(TIMEOUT_MS, self.loop.quit)
        while not done():
            before = (len(self.moves), len(self.ended), len(self.analysed))
            self.loop.run()
            if (len(self.moves), len(self.ended), len(self.analysed)) == before and not done():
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


def expect_error(c, what, call, name):
    """The call fails with a bus error whose name ends with `name`."""
    try:
        call()
        c.check(False, what + ": no error")
    except dbus.exceptions.DBusException as e:
        c.check(e.get_dbus_name().endswith(name), "%s: %s %s" % (what, e.get_dbus_name(), e))


def scenario_database(c, service):
    """A real PGN collection: find, load into the window, change its details, save."""
    source = next((p for p in PGN_SOURCES if p and os.path.isfile(p)), None)
    if source is None:
        print("SKIP: no PGN collection found", flush=True)
        return
    work = tempfile.mkdtemp(prefix="zwbus")
    try:
        path = os.path.join(work, "games.pgn")
        shutil.copyfile(source, path)
        dbpath = c.ctl.OpenDatabase(path)
        c.check(str(dbpath).startswith(APP_PATH + "/Database/"), "database object " + dbpath)
        c.check(c.ctl.OpenDatabase(path) == dbpath, "the same file gives the same object")
        dbo = c.bus.get_object(service, dbpath)
        db = dbus.Interface(dbo, DB)
        dbprops = dbus.Interface(dbo, dbus.PROPERTIES_IFACE)
        c.check(int(dbprops.Get(DB, "Kind")) == 1, "a PGN file")
        c.check(str(dbprops.Get(DB, "Path")) == path, "Path " + dbprops.Get(DB, "Path"))
        first = int(db.FindFirstGame(""))
        second = int(db.FindNextGame("", first))
        c.check(0 < first < second, "two games found: %d %d" % (first, second))
        pgn = str(db.LoadGame(second))
        c.check("[White " in pgn, "the game loads: " + pgn[:80])
        # Into the window, new details, and back into the collection.
        c.ctl.SetPGN(pgn)
        lines = [l for l in pgn.splitlines() if not l.startswith("[White ")]
        c.ctl.SetPGN("\n".join(['[White "Bus, Client"]'] + lines))
        c.ctl.UpdateGameDetails()
        edited = str(c.prop("PGN"))
        c.check('[White "Bus, Client"]' in edited, "the window's game has the new White")
        written = int(db.SaveGame(second, edited))
        c.check(written != 0, "SaveGame names the game written")
        c.check(bool(dbprops.Get(DB, "Modified")), "a change waits for Save")
        db.Save()
        c.check(not bool(dbprops.Get(DB, "Modified")), "nothing waits after Save")
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        c.check(text.count('[White "Bus, Client"]') == 1, "the file holds the new details once")
        again = [int(db.FindFirstGame(""))]
        while len(again) < 3 and again[-1]:
            again.append(int(db.FindNextGame("", again[-1])))
        c.check('[White "Bus, Client"]' in str(db.LoadGame(again[1])),
                "the second game reads back changed")
        count = int(dbprops.Get(DB, "GameCount"))
        c.check(count < 0 or count >= 2, "GameCount %d" % count)
        # Bad paths and pointers.
        expect_error(c, "a relative path", lambda: c.ctl.OpenDatabase("games.pgn"), "InvalidArgs")
        expect_error(c, "a missing file", lambda: c.ctl.OpenDatabase(work + "/none.pgn"),
                     "InvalidArgs")
        expect_error(c, "a folder", lambda: c.ctl.OpenDatabase(work), "InvalidArgs")
        expect_error(c, "a pointer inside a game", lambda: db.LoadGame(again[1] + 1),
                     "InvalidArgs")
        expect_error(c, "a pointer past the file", lambda: db.FindNextGame("", 0xFFFFFFF0),
                     "InvalidArgs")
        expect_error(c, "delete without a game", lambda: db.DeleteGame(0), "InvalidArgs")
        expect_error(c, "an empty game text", lambda: db.SaveGame(0, " \n"), "InvalidArgs")
    finally:
        shutil.rmtree(work, ignore_errors=True)


SCHOLAR = '[Event "bus"]\n[White "a"]\n[Black "b"]\n\n1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6 *\n'


def scenario_analysis(c):
    """A short game analysed by the program's engine at one second a move."""
    work = tempfile.mkdtemp(prefix="zwbus")
    try:
        log = os.path.join(work, "analysis.log")
        with open(log, "w") as f:
            f.write("earlier\n")
        c.ctl.SetPlayMode(0, 0)
        c.ctl.SetPGN(SCHOLAR)
        c.ctl.SetMoveIndex(1)
        for what, args in [("test positions", (1, 0, 0, 0, 0x200, 1, "")),
                           ("White only and Black only", (1, 0, 0, 0, 0x180, 1, "")),
                           ("no time per move", (1, 0, 0, 0, 0, 0, "")),
                           ("a relative log", (1, 0, 0, 0, 0, 1, "analysis.log")),
                           ("a log in a missing folder", (1, 0, 0, 0, 0, 1, work + "/x/y.log")),
                           ("a From beyond a short", (70000, 0, 0, 0, 0, 1, ""))]:
            expect_error(c, what, lambda: c.ctl.AnalyseGame(*args), "InvalidArgs")
        c.check(not c.prop("IsAnalyzing"), "nothing started by bad requests")
        c.check(c.ctl.AnalyseGame(1, 0, 0, 0, 0x8, 1, log) == 0, "AnalyseGame")
        c.check(bool(c.prop("IsAnalyzing")), "IsAnalyzing while it runs")
        expect_error(c, "a second analysis", lambda: c.ctl.AnalyseGame(1, 0, 0, 0, 0x8, 1, ""),
                     "Error.Failed")
        # The game stays as it is while the analysis walks it.
        expect_error(c, "SetPGN while analysing", lambda: c.ctl.SetPGN("1. d4 *"), "Error.Failed")
        c.check(c.ctl.DoMove("a3") == False, "DoMove refused while analysing")
        c.wait_for(lambda: c.analysed, "EndAnalizeGame")
        c.check(c.analysed == [0], "finished, not cancelled: %s" % c.analysed)
        c.check(not c.prop("IsAnalyzing"), "IsAnalyzing after the end")
        c.check(int(c.prop("MoveIndex")) == 1, "back on the move shown before")
        pgn = str(c.prop("PGN"))
        # The writer may break the line between a move and its comment.
        c.check(re.search(r"Nf6\s+\{#1;", pgn) is not None, "3...Nf6 annotated: " + pgn)
        with open(log) as f:
            text = f.read()
        c.check(text.startswith("earlier\n") and "; Analysis completed" in text,
                "the log kept its text and got the analysis: " + text[:200])
        # StopCompute cancels an analysis.
        c.check(c.ctl.AnalyseGame(1, 0, 0, 0, 0x8, 5, "") == 0, "AnalyseGame again")
        c.ctl.StopCompute(False, True)
        c.wait_for(lambda: len(c.analysed) >= 2, "EndAnalizeGame after StopCompute")
        c.check(c.analysed[1:] == [1], "cancelled: %s" % c.analysed)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def interface_of(xml_text, name):
    """Methods, properties and signals of one interface, with their argument types."""
    root = ET.fromstring(xml_text)
    for i in root.iter("interface"):
        if i.get("name") == name:
            out = set()
            for m in i.findall("method"):
                args = [(a.get("direction", "in"), a.get("type")) for a in m.iter("arg")]
                out.add(("method", m.get("name"), "".join(t for d, t in args if d == "in"),
                         "".join(t for d, t in args if d == "out")))
            for s in i.findall("signal"):
                out.add(("signal", s.get("name"), tuple(a.get("type") for a in s.iter("arg"))))
            for p in i.findall("property"):
                out.add(("property", p.get("name"), p.get("type"), p.get("access")))
            return out
    return None


def scenario_interface(c, service):
    """What the objects announce is what the repository's introspection file says."""
    with open(XML) as f:
        documented = f.read()
    work = tempfile.mkdtemp(prefix="zwbus")
    try:
        pgn = os.path.join(work, "one.pgn")
        with open(pgn, "w") as f:
            f.write(SCHOLAR)
        objects = [(APP_PATH, ["org.velmora.Zugwerk6.Application1"]),
                   (str(c.path), [CTL, EVENTS]),
                   (str(c.ctl.OpenDatabase(pgn)), [DB])]
        for path, names in objects:
            live = dbus.Interface(c.bus.get_object(service, path),
                                  "org.freedesktop.DBus.Introspectable").Introspect()
            for name in names:
                want, got = interface_of(documented, name), interface_of(live, name)
                c.check(want is not None and want == got,
                        "%s on %s: only documented %s, only served %s"
                        % (name, path, sorted((want or set()) - (got or set())),
                           sorted((got or set()) - (want or set()))))
    finally:
        shutil.rmtree(work, ignore_errors=True)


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
    elif scenario == "database":
        scenario_database(c, service)
    elif scenario == "analysis":
        scenario_analysis(c)
    elif scenario == "interface":
        scenario_interface(c, service)
    else:
        print("unknown scenario", scenario)
        return 2
    return 1 if c.failures else 0


if __name__ == "__main__":
    sys.exit(main())
