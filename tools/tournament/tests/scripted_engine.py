#!/usr/bin/env python3
# An engine that misbehaves on its first move, for what real engines rarely do.
# Usage: scripted_engine.py uci|xboard MODE
#   illegal  plays a move that is not legal
#   crash    ends without a move
#   hang     never answers, ignores "stop" and SIGTERM
#   overrun  plays a legal move after 1.5 s
#   claim    (xboard) claims "1-0" instead of moving
#   slowstart (uci) answers "uci" after 2 s, then plays like "overrun" without the wait
import os, signal, sys, time

proto, mode = sys.argv[1], sys.argv[2]

def say(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()

def misbehave(white):
    if mode == "illegal":
        return "e2e5" if white else "e7e4"
    if mode == "crash":
        os._exit(3)
    if mode == "hang":
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        while True:
            time.sleep(1)
    if mode == "overrun":
        time.sleep(1.5)
        return "g1f3" if white else "g8f6"
    if mode == "claim":
        return None
    return "g1f3" if white else "g8f6"

def uci():
    moves = 0
    for line in sys.stdin:
        cmd = line.split()
        if not cmd:
            continue
        if cmd[0] == "uci":
            if mode == "slowstart":
                time.sleep(2)
            say("id name Scripted " + mode)
            say("uciok")
        elif cmd[0] == "isready":
            say("readyok")
        elif cmd[0] == "position":
            moves = len(cmd) - cmd.index("moves") - 1 if "moves" in cmd else 0
        elif cmd[0] == "go":
            say("info depth 1 score cp 0 pv a2a3")
            say("bestmove " + misbehave(moves % 2 == 0))
        elif cmd[0] == "quit":
            return

def xboard():
    force, moves = False, 0
    for line in sys.stdin:
        cmd = line.split()
        if not cmd:
            continue
        if cmd[0] == "protover":
            say("feature myname=\"Scripted %s\" setboard=1 ping=1 usermove=0 done=1" % mode)
        elif cmd[0] == "ping":
            say("pong " + cmd[1])
        elif cmd[0] == "new":
            force, moves = False, 0
        elif cmd[0] == "force":
            force = True
        elif cmd[0] == "quit":
            return
        elif cmd[0] == "go" or (len(cmd[0]) >= 4 and cmd[0][1].isdigit() and not force):
            if cmd[0] != "go":
                moves += 1
            force = False
            move = misbehave(moves % 2 == 0)
            if move is None:
                say("1-0 {White mates}" if moves % 2 else "0-1 {Black mates}")
            else:
                say("move " + move)
                moves += 1
        elif len(cmd[0]) >= 4 and cmd[0][1].isdigit():
            moves += 1

uci() if proto == "uci" else xboard()
