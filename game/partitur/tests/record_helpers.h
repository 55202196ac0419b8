#pragma once
// Shared helpers for the game record tests: a tiny script of operations and a
// rendering of the move list, so each case is one row of a table.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "zw/partitur/partitur.h"

namespace zw::test {

// The list as text: SAN (or the board's move names) and "(" ")".
inline std::string listText(CPartitur& g, const Board& names) {
    std::string out;
    for (const auto& e : g.elementsSnapshot()) {
        if (!out.empty()) out += ' ';
        out += e.isOpen() ? "(" : e.isClose() ? ")" : names.san(e.move);
    }
    return out;
}

inline std::int32_t cursorOf(CPartitur& g) {
    std::int32_t c = -9;
    g.get_CurrentMoveIndex(&c);
    return c;
}

// Runs blank-separated operations; returns the status of the last one.
//   i:TEXT InsertMove   I:TEXT InsertMove2 without duplicate check
//   <  MoveBackward     >0 >1 >2 MoveForward in that mode
//   g:N go to index N   x:N DeleteMoves   p:N promote   u:N move variation up
inline Status run(CPartitur& g, const std::string& ops) {
    std::istringstream in(ops);
    std::string op;
    Status s = S_OK;
    while (in >> op) {
        std::string arg = op.size() > 2 ? op.substr(2) : "";
        auto n = [&] { return static_cast<std::int32_t>(std::stol(arg)); };
        switch (op[0]) {
            case 'i':
                s = g.InsertMove(arg);
                break;
            case 'I':
                s = g.InsertMove2(arg, false);
                break;
            case '<':
                s = g.MoveBackward(0);
                break;
            case '>':
                s = g.MoveForward(op.size() > 1 ? op[1] - '0' : 0);
                break;
            case 'g':
                s = g.put_CurrentMoveIndex(n());
                break;
            case 'x':
                s = g.DeleteMoves(n());
                break;
            case 'p':
                s = g.MoveVariation(n(), 0);
                break;
            case 'u':
                s = g.MoveVariation(n(), 1);
                break;
            default:
                ADD_FAILURE() << "bad op " << op;
        }
    }
    return s;
}

}  // namespace zw::test
