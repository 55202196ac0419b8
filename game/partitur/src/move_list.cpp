/*
 * Walks the flat move list by counting markers: each search keeps a depth that "(" and ")" move in
 * opposite directions, and a jump to a matching marker skips a whole variation. The path helpers
 * build on this; prevOnPath steps back over sibling variations and out of the variation holding an
 * element, and pathTo chains it to the start. Packing turns a move into one 32-bit value and back.
 */
#include "zw/partitur/move_list.h"

namespace zw {

// Markers get capture 0 and the codes 254 or 255, so a marker's code alone tells it apart from a
// move's.
SLST_4X SLST_4X::marker(bool open, std::int16_t ply, std::int32_t clock) {
    SLST_4X e;
    e.move = EVAR{kMarkerSquare, kMarkerSquare, static_cast<std::uint8_t>(open ? 0 : 1), 0};
    e.ply = ply;
    e.clock = clock;
    e.code = open ? kCodeOpen : kCodeClose;
    return e;
}

// For example from 12, to 28, flags 0, capture 0 packs to 12 | 28 << 8 = 7180.
std::uint32_t packMove(const EVAR& m) {
    return std::uint32_t{m.from} | std::uint32_t{m.to} << 8 | std::uint32_t{m.flags} << 16 |
           std::uint32_t{m.capture} << 24;
}

EVAR unpackMove(std::uint32_t v) {
    return EVAR{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

namespace line {

namespace {
int size(const MoveElements& el) {
    return static_cast<int>(el.size());
}
}  // namespace

// The scan starts at open itself, so that "(" raises depth to 1; in "( a ( b ) c )" at indices
// 0..6 depth reaches 0 first at 6.
int matchClose(const MoveElements& el, int open) {
    int depth = 0;
    for (int j = open; j < size(el); ++j) {
        if (el[j].isOpen()) {
            ++depth;
        } else if (el[j].isClose() && --depth == 0) {
            return j;
        }
    }
    return -1;
}

int matchOpen(const MoveElements& el, int close) {
    int depth = 0;
    for (int j = close; j >= 0; --j) {
        if (el[j].isClose()) {
            ++depth;
        } else if (el[j].isOpen() && --depth == 0) {
            return j;
        }
    }
    return -1;
}

// Variations nested after i are passed over by depth; the first ")" without its own "(" ends i's
// line.
int lineEnd(const MoveElements& el, int i) {
    int depth = 0;
    for (int j = i + 1; j < size(el); ++j) {
        if (el[j].isOpen()) {
            ++depth;
        } else if (el[j].isClose()) {
            if (depth == 0) return j;
            --depth;
        }
    }
    return -1;
}

int lineStart(const MoveElements& el, int i) {
    int depth = 0;
    for (int j = i - 1; j >= 0; --j) {
        if (el[j].isClose()) {
            ++depth;
        } else if (el[j].isOpen()) {
            if (depth == 0) return j;
            --depth;
        }
    }
    return -1;
}

// Each ")" to the left closes a sibling variation, so k jumps to just before its "("; for "m ( a )
// ( b )" the second "(" at 4 goes 3 to 0 and gives m. A broken ")" gives matchOpen -1, so k ends
// at -2 and the result is -1.
int replacedMove(const MoveElements& el, int open) {
    int k = open - 1;
    while (k >= 0 && el[k].isClose()) k = matchOpen(el, k) - 1;
    return k >= 0 && el[k].isMove() ? k : -1;
}

// A closed variation to the left is a sibling and not played; an unmatched "(" means i lies inside
// it, so the move it replaces is not played either.
int prevOnPath(const MoveElements& el, int i) {
    int j = i - 1;
    while (j >= 0) {
        if (el[j].isMove()) return j;
        if (el[j].isClose()) {
            j = matchOpen(el, j);
            if (j < 0) return -1;
            --j;
        } else {
            // i is in the variation opened here: continue before the move it replaces.
            int r = replacedMove(el, j);
            if (r < 0) return -1;
            j = r - 1;
        }
    }
    return -1;
}

// Variations standing at i are skipped whole; reaching ")" means i was its line's last move.
int nextInLine(const MoveElements& el, int i) {
    int j = i + 1;
    while (j < size(el)) {
        if (el[j].isMove()) return j;
        if (el[j].isClose()) return -1;
        j = matchClose(el, j);
        if (j < 0) return -1;
        ++j;
    }
    return -1;
}

// Collected from i back to the start, then reversed; i is included whatever element it is.
std::vector<int> pathTo(const MoveElements& el, int i) {
    std::vector<int> path;
    for (int j = i; j >= 0; j = prevOnPath(el, j)) path.push_back(j);
    return {path.rbegin(), path.rend()};
}

// Markers with flags other than 0 or 1 make the list fail. Needing a move right after each "(" is
// what rules out an empty variation.
bool wellFormed(const MoveElements& el) {
    int depth = 0;
    for (int j = 0; j < size(el); ++j) {
        if (el[j].isOpen()) {
            if (j == 0 || !(el[j - 1].isMove() || el[j - 1].isClose())) return false;
            if (j + 1 >= size(el) || !el[j + 1].isMove()) return false;
            ++depth;
        } else if (el[j].isClose()) {
            if (--depth < 0) return false;
        } else if (el[j].isMarker()) {
            return false;
        }
    }
    return depth == 0;
}

}  // namespace line
}  // namespace zw
