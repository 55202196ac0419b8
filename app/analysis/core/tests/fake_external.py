#!/usr/bin/env python3
# Stands in for an outside analysis program: answers with the game file's first
# tag and its own arguments, so the test sees what reached it.
import sys
game, mode, answer = sys.argv[1], sys.argv[2], sys.argv[3]
with open(game) as f:
    first = f.readline().strip()
with open(answer, "w") as f:
    f.write(first + "\n" + "|".join(sys.argv[2:]) + "\n")
print("fake external: answered", flush=True)
