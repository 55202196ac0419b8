#!/usr/bin/python3
"""Drives the virtual board of a running tavlux96: plays moves on it and shows
what the program plays. An example of the line protocol (docs/devices.md).

usage: virtual_board_client.py SOCKET MOVE...
A MOVE is sent as text ("e2e4"); "board:FROM-TO" moves the piece on the
board instead (the program recognises the move from the squares). After each
of our moves the client waits for the program's answer and prints it.
"""
import socket
import sys
import time


class Board:
    def __init__(self, path, bound=60.0):
        end = time.monotonic() + bound
        while True:
            try:
                self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                self.sock.connect(path)
                break
            except OSError:
                self.sock.close()
                if time.monotonic() > end:
                    raise
                time.sleep(0.2)
        self.buffer = b""
        self.fen = None

    def send(self, line):
        self.sock.sendall(line.encode() + b"\n")

    def line(self, bound=300.0):
        self.sock.settimeout(bound)
        while b"\n" not in self.buffer:
            data = self.sock.recv(4096)
            if not data:
                raise EOFError("the program closed the board")
            self.buffer += data
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode()

    def next_move(self):
        """The next move played in the game and the position after it."""
        while True:
            words = self.line().split(" ", 2)
            if words[0] == "position":
                self.fen = words[2]
                return words[1]


def squares(fen):
    rows = []
    for rank in fen.split(" ")[0].split("/"):
        row = ""
        for c in rank:
            row += "." * int(c) if c.isdigit() else c
        rows.append(row)
    return {f"{'abcdefgh'[f]}{8 - r}": rows[r][f] for r in range(8) for f in range(8)}


def placement(board):
    out = []
    for r in range(8, 0, -1):
        row, empty = "", 0
        for f in "abcdefgh":
            c = board[f"{f}{r}"]
            if c == ".":
                empty += 1
                continue
            row += (str(empty) if empty else "") + c
            empty = 0
        out.append(row + (str(empty) if empty else ""))
    return "/".join(out)


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    board = Board(sys.argv[1])
    hello = board.line()
    if not hello.startswith("hello"):
        print(f"unexpected greeting: {hello}", file=sys.stderr)
        return 1
    for move in sys.argv[2:]:
        if move.startswith("board:"):
            origin, target = move[6:].split("-")
            pieces = squares(board.fen)
            pieces[target], pieces[origin] = pieces[origin], "."
            board.send("board " + placement(pieces))
        else:
            board.send("move " + move)
        played = board.next_move()
        print(f"played {played}", flush=True)
        answer = board.next_move()
        print(f"engine {answer} {board.fen}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
