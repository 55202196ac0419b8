#!/usr/bin/python3
"""A scripted chess server on a loopback port for the console's tests.

It logs in the client (telnet option, login, password or guest), answers every
command with a prompt, and runs one scenario: replaying a game to observe,
playing against Fairy-Max with its own board, asking for another board style,
or dropping connections to exercise reconnection. Everything the client sends
is written to the log, one line each, so the test can check it.
"""
import argparse
import os
import select
import socket
import subprocess
import sys
import time

sys.path.insert(0, "/usr/lib/python3/dist-packages")
from pychess.Utils.lutils.LBoard import LBoard  # noqa: E402
from pychess.Utils.lutils import lmove, lmovegen  # noqa: E402

IAC, DO, WONT = 255, 253, 252
PROMPT = b"\n\rfics% "
START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"


class Client:
    def __init__(self, conn, log):
        self.conn = conn
        self.log = log
        self.buf = b""

    def send(self, data):
        if isinstance(data, str):
            data = data.encode("latin-1")
        self.conn.sendall(data)

    def readline(self, timeout=30.0):
        end = time.time() + timeout
        while b"\n" not in self.buf:
            left = end - time.time()
            if left <= 0:
                raise TimeoutError("no line from the client")
            r, _, _ = select.select([self.conn], [], [], left)
            if not r:
                continue
            chunk = self.conn.recv(4096)
            if not chunk:
                raise ConnectionError("client closed")
            # Telnet answers are logged and taken out of the text.
            while bytes([IAC]) in chunk:
                i = chunk.index(bytes([IAC]))
                self.log("TELNET " + chunk[i:i + 3].hex())
                chunk = chunk[:i] + chunk[i + 3:]
            self.buf += chunk
        line, self.buf = self.buf.split(b"\n", 1)
        text = line.decode("latin-1").rstrip("\r")
        return text


def legal_moves(board):
    out = []
    for m in lmovegen.genAllMoves(board):
        board.applyMove(m)
        if not board.opIsChecked():
            out.append(m)
        board.popMove()
    return out


def style12(board, game, white, black, relation, verbose, short, wsec=300, bsec=300):
    fen = board.asFen().split()
    rows = []
    for r in fen[0].split("/"):
        row = ""
        for c in r:
            row += "-" * int(c) if c.isdigit() else c
        rows.append(row)
    side = "W" if fen[1] == "w" else "B"
    c = fen[2]
    ep = fen[3]
    dp = ord(ep[0]) - ord("a") if ep != "-" else -1
    move_no = int(fen[5]) if len(fen) > 5 else 1
    return "<12> %s %s %d %d %d %d %d %s %d %s %s %d 5 0 39 39 %d %d %d %s (0:00.000) %s 0 0 0\n" % (
        " ".join(rows), side, dp, "K" in c, "Q" in c, "k" in c, "q" in c, fen[4], game,
        white, black, relation, wsec, bsec, move_no, verbose, short)


def verbose_of(board, move):
    """The verbose and short forms of a move in the position before it."""
    san = lmove.toSAN(board, move)
    an = lmove.toAN(board, move)
    if san.startswith("O-O"):
        return ("o-o-o" if san.startswith("O-O-O") else "o-o"), san
    piece = san[0] if san[0] in "NBRQK" else "P"
    v = "%s/%s-%s" % (piece, an[:2], an[2:4])
    if len(an) > 4:
        v += "=" + an[4].upper()
    return v, san


def apply_text(board, text):
    """A client move in coordinates or SAN; None when it is not legal."""
    text = text.strip()
    for m in legal_moves(board):
        an = lmove.toAN(board, m)
        san = lmove.toSAN(board, m)
        forms = {an, an[:4] + ("=" + an[4].upper() if len(an) > 4 else ""), san,
                 san.rstrip("+#")}
        if text in forms:
            return m
    return None


def engine_an(board, move):
    """Coordinates as an engine writes them: castling as the king's step."""
    an = lmove.toAN(board, move)
    if an.startswith("O-O"):
        rank = "1" if board.color == 0 else "8"
        return "e%sc%s" % (rank, rank) if an.startswith("O-O-O") else "e%sg%s" % (rank, rank)
    return an


def parse_engine(board, text):
    for m in legal_moves(board):
        if engine_an(board, m) == text:
            return m
    raise RuntimeError("engine move %s is not legal" % text)


def game_over(board):
    moves = legal_moves(board)
    if moves:
        return None
    return "mate" if board.isChecked() else "stalemate"


class Engine:
    def __init__(self, path, depth):
        self.p = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  text=True, bufsize=1)
        self.cmd("xboard")
        self.cmd("new")
        self.cmd("sd %d" % depth)

    def cmd(self, text):
        self.p.stdin.write(text + "\n")
        self.p.stdin.flush()

    def move(self):
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("engine ended")
            parts = line.split()
            if len(parts) >= 2 and parts[0] == "move":
                return parts[1]

    def close(self):
        try:
            self.cmd("quit")
            self.p.wait(timeout=3)
        except Exception:
            self.p.kill()


def login(c, args):
    c.send(bytes([IAC, DO, 1]) + b"Welcome to the test server\n\rlogin: ")
    name = c.readline()
    c.log("LOGIN " + name)
    if name == "guest":
        c.send('Press return to enter the server as "GuestZWQX":')
        c.readline()
        name = "GuestZWQX"
    else:
        c.send("password: ")
        c.log("PASSWORD " + c.readline())
    c.send("\n\r**** Starting session as %s ****\n\r" % name)
    c.send(PROMPT)
    return name


def command(c):
    line = c.readline()
    c.log("CMD " + line)
    return line


def until(c, prefix, answer=True):
    while True:
        line = command(c)
        if answer:
            c.send(PROMPT)
        if line.startswith(prefix):
            return line


SCHOLAR = ["e2e4", "e7e5", "f1c4", "b8c6", "d1h5", "g8f6", "h5f7"]


def scenario_observe(c, args):
    until(c, "set style 12")
    until(c, "observe")
    board = LBoard()
    board.applyFen(START)
    for an in SCHOLAR[:2]:
        board.applyMove(lmove.parseAN(board, an))
    c.send("\n\rYou are now observing game 463.\n\rGame 463: bobby (1500) alice (1400) unrated blitz 5 0\n\r\n\r")
    prev = LBoard()
    prev.applyFen(START)
    prev.applyMove(lmove.parseAN(prev, SCHOLAR[0]))
    v, s = verbose_of(prev, lmove.parseAN(prev, SCHOLAR[1]))
    c.send(style12(board, 463, "bobby", "alice", 0, v, s))
    c.send(PROMPT)
    until(c, "moves", answer=False)
    c.send("\n\rMovelist for game 463:\n\r\n\rbobby (1500) vs. alice (1400) --- Sun Dec 13, 12:00 UTC 2026\n\r"
           "Unrated blitz match, initial time: 5 minutes, increment: 0 seconds.\n\r\n\r"
           "Move  bobby                   alice\n\r----  ---------------------   ---------------------\n\r"
           "  1.  e4      (0:00.000)      e5      (0:01.000)   \n\r      {Still in progress} *\n\r")
    c.send(PROMPT)
    for an in SCHOLAR[2:]:
        m = lmove.parseAN(board, an)
        v, s = verbose_of(board, m)
        board.applyMove(m)
        time.sleep(0.05)
        c.send("\n\r" + style12(board, 463, "bobby", "alice", 0, v, s))
        c.send(PROMPT)
    c.send("\n\r{Game 463 (bobby vs. alice) alice checkmated} 1-0\n\r")
    c.send(PROMPT)
    until(c, "unobserve")
    until(c, "quit")


def scenario_oldstyle(c, args):
    until(c, "set style 12")
    c.send("\n\r<10>\n\r#@#000bobby           :alice           *\n\r")
    c.send(PROMPT)
    until(c, "set style 12")
    until(c, "refresh")
    until(c, "quit")


def scenario_play(c, args, name):
    until(c, "set style 12")
    client_white = args.color == "white"
    white, black = (name, "fairy") if client_white else ("fairy", name)
    engine = Engine(args.engine, args.depth)
    board = LBoard()
    board.applyFen(START)
    c.send("\n\rCreating: %s (1600) %s (1500) unrated blitz 5 0\n\r" % (white, black))
    c.send("{Game 1 (%s vs. %s) Creating unrated blitz match.}\n\r\n\r" % (white, black))
    last = ("none", "none")
    if not client_white:
        engine.cmd("go")
    else:
        c.send(style12(board, 1, white, black, 1, "none", "none"))
        c.send(PROMPT)
    plies = 0
    result = None
    try:
        while result is None:
            client_to_move = (board.color == 0) == client_white
            if not client_to_move:
                an = engine.move()
                m = parse_engine(board, an)
                last = verbose_of(board, m)
                board.applyMove(m)
                c.log("ENGINE " + an)
                c.send("\n\r" + style12(board, 1, white, black, 1, *last))
                c.send(PROMPT)
            else:
                line = command(c)
                m = apply_text(board, line)
                if m is None:
                    if line and line[0] in "abcdefghNBRQKO":
                        c.log("ILLEGAL " + line)
                        c.send("Illegal move (%s).\n\r" % line)
                    c.send(PROMPT)
                    continue
                last = verbose_of(board, m)
                engine.cmd(engine_an(board, m))
                board.applyMove(m)
                c.log("MOVE " + line)
                c.send("\n\r" + style12(board, 1, white, black, -1, *last))
                c.send(PROMPT)
            plies += 1
            over = game_over(board)
            if over == "mate":
                loser = white if board.color == 0 else black
                result = ("%s checkmated" % loser, "0-1" if board.color == 0 else "1-0")
            elif over == "stalemate":
                result = ("Game drawn by stalemate", "1/2-1/2")
            elif plies >= args.max_plies:
                result = ("Game drawn by the move limit", "1/2-1/2")
    finally:
        engine.close()
    c.log("RESULT %s %s" % result)
    c.send("\n\r{Game 1 (%s vs. %s) %s} %s\n\r" % (white, black, result[0], result[1]))
    c.send(PROMPT)
    until(c, "quit")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port-file", required=True)
    ap.add_argument("--log", required=True)
    ap.add_argument("--scenario", default="login")
    ap.add_argument("--color", default="white")
    ap.add_argument("--engine", default="/usr/games/fairymax")
    ap.add_argument("--depth", type=int, default=2)
    ap.add_argument("--max-plies", type=int, default=300)
    ap.add_argument("--drops", type=int, default=0)
    args = ap.parse_args()
    logf = open(args.log, "a", buffering=1)

    def log(text):
        logf.write(text + "\n")

    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", 0))
    srv.listen(5)
    tmp = args.port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(srv.getsockname()[1]))
    os.rename(tmp, args.port_file)
    srv.settimeout(60)
    connections = 0
    while True:
        try:
            conn, _ = srv.accept()
        except socket.timeout:
            log("NO CLIENT")
            return
        connections += 1
        log("CONNECT %d %.3f" % (connections, time.monotonic()))
        if connections <= args.drops:
            conn.close()
            continue
        c = Client(conn, log)
        try:
            name = login(c, args)
            if args.scenario == "observe":
                scenario_observe(c, args)
            elif args.scenario == "oldstyle":
                scenario_oldstyle(c, args)
            elif args.scenario == "play":
                scenario_play(c, args, name)
            else:
                until(c, "quit")
            log("DONE")
        except (ConnectionError, TimeoutError, BrokenPipeError) as e:
            log("CLOSED " + str(e))
        finally:
            conn.close()
        if args.scenario != "drop":
            return


if __name__ == "__main__":
    main()
