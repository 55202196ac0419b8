#!/usr/bin/env python3
# A scripted engine for what real engines rarely do. Usage: fake_engine.py SCRIPT
# SCRIPT lines:  on <prefix>      a rule for commands beginning with <prefix> ("*" = any)
#                  say <text>     print a line (\x escapes allowed)
#                  sleep <ms>
#                  exit <code>    end at once
#                  crash          end by SIGSEGV
#                  hang           ignore everything from now on, never exit by itself
#                at start:        rules before the first "on" run at start-up
import os, signal, sys, time

def load(path):
    start, rules, cur = [], [], None
    for raw in open(path, encoding="utf-8"):
        line = raw.rstrip("\n")
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        if line.startswith("on "):
            cur = []
            rules.append((line[3:], cur))
            continue
        (cur if cur is not None else start).append(line.strip())
    return start, rules

def run(actions):
    for a in actions:
        verb, _, arg = a.partition(" ")
        if verb == "say":
            sys.stdout.write(arg.encode().decode("unicode_escape") + "\n")
            sys.stdout.flush()
        elif verb == "sleep":
            time.sleep(int(arg) / 1000.0)
        elif verb == "exit":
            sys.stdout.flush()
            os._exit(int(arg))
        elif verb == "crash":
            sys.stdout.flush()
            os.kill(os.getpid(), signal.SIGSEGV)
        elif verb == "hang":
            signal.signal(signal.SIGTERM, signal.SIG_IGN)
            while True:
                time.sleep(1)

start, rules = load(sys.argv[1])
run(start)
for line in sys.stdin:
    cmd = line.rstrip("\n")
    for trigger, actions in rules:
        if trigger == "*" or cmd.startswith(trigger):
            run(actions)
            break
