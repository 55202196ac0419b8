#pragma once
// Helpers for the game text tests: the move list as text and PGN round trips.
#include <string>

#include "zw/chess/notation.h"
#include "zw/partitur/partitur.h"

namespace zw::test {

// "e4 e5 ( c5 Nf3 ) Nf3": the elements in order, moves in SAN.
inline std::string listText(CPartitur& g) {
    std::int32_t n = 0;
    g.Count(&n);  // decodes a loaded record first
    std::string out;
    for (const SLST_4X& e : g.elementsSnapshot()) {
        if (!out.empty()) out += ' ';
        out += e.isOpen() ? "(" : e.isClose() ? ")" : chess::moveToSan(e.move);
    }
    return out;
}

inline std::string pgnOf(CPartitur& g) {
    std::string s;
    g.get_PGN(&s);
    return s;
}

inline std::string moveTextOf(CPartitur& g) {
    std::string s;
    g.get_MoveText(&s);
    return s;
}

inline std::string saved(CPartitur& g) {
    std::string s;
    g.saveRecord(&s);
    return s;
}

// Every field of every element, for comparing two games exactly.
inline std::string elementDump(CPartitur& g) {
    std::int32_t n = 0;
    g.Count(&n);
    std::string out;
    for (const SLST_4X& e : g.elementsSnapshot()) {
        out += std::to_string(packMove(e.move)) + "," + std::to_string(e.ply) + "," +
               std::to_string(e.score) + "," + std::to_string(e.code) + "," +
               std::to_string(e.nags) + "," + std::to_string(e.key32) + "," +
               std::to_string(e.key16) + "," + std::to_string(e.clock) + ",{" + e.comment + "}\n";
    }
    return out;
}

}  // namespace zw::test
