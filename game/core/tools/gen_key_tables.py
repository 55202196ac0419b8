#!/usr/bin/env python3
"""Writes include/zw/chess/key_tables.h: the fixed position-key tables.

The tables are file-format data (opening books store the keys), so they were
generated once and committed; this script only documents how. Rerunning it must
reproduce the committed header byte for byte (an optional argument names
another output file).

Generator: splitmix64 seeded with SEED, one draw per entry in order
  1. T32[0..1279]: low 32 bits of the draw; piece-square entries of type 0 and 7
     are 0 (the draw is still consumed); a zero elsewhere is redrawn;
  2. T16[0..1023]: top 16 bits of the draw, redrawn while 0.
Then the fixed rows in FIXED32 / FIXED16 replace their entries.
"""
import pathlib
import sys

SEED = 0x5A55475745524B31  # "ZUGWERK1"
MASK64 = (1 << 64) - 1

FIXED32 = {38: 0x45EAD0D1, 998: 0x6F3CAD0E, 161: 0x2C683359, 1024: 0x1A18B5D8, 1039: 0x17767028}
FIXED16 = {38: 0x428B, 998: 0x2784}


class SplitMix64:
    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK64
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK64
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK64
        return z ^ (z >> 31)


def build():
    rng = SplitMix64(SEED)
    t32 = []
    for i in range(1280):
        v = rng.next() & 0xFFFFFFFF
        if i < 1024 and (i & 7) in (0, 7):
            t32.append(0)
            continue
        while v == 0:
            v = rng.next() & 0xFFFFFFFF
        t32.append(v)
    t16 = []
    for _ in range(1024):
        v = rng.next() >> 48
        while v == 0:
            v = rng.next() >> 48
        t16.append(v)
    for i, v in FIXED32.items():
        t32[i] = v
    for i, v in FIXED16.items():
        t16[i] = v
    return t32, t16


def rows(values, digits, per_line):
    out = []
    for i in range(0, len(values), per_line):
        out.append("    " + ", ".join(f"0x{v:0{digits}X}" for v in values[i:i + per_line]) + ",")
    return "\n".join(out)


def main():
    t32, t16 = build()
    text = f"""#pragma once
// Position-key tables. They are part of the opening-book file format: never
// change a value. Generated once by game/core/tools/gen_key_tables.py.
//
// Piece-square index: ((square | 8 when the piece is Black) << 3) | type, with
// the 0x88 square number. On-board 0x88 squares never have bit 3 set, so the
// colour bit cannot collide with a square, and the largest index,
// ((0x77 | 8) << 3) | 7 = 1023, fits the 1024 entries; every index is used.
// kKeyTable32[1024 + r] is the castle key of the 4-bit rights number r.
#include <cstdint>

namespace zw::chess {{

inline constexpr std::uint32_t kKeyTable32[1280] = {{
{rows(t32, 8, 6)}
}};

inline constexpr std::uint16_t kKeyTable16[1024] = {{
{rows(t16, 4, 10)}
}};

}}  // namespace zw::chess
"""
    out = pathlib.Path(__file__).resolve().parent.parent / "include/zw/chess/key_tables.h"
    if len(sys.argv) > 1:
        out = pathlib.Path(sys.argv[1])
    out.write_text(text)


if __name__ == "__main__":
    main()
