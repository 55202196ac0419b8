/*
 * Works out which legal move turns one position into another by playing every legal move of the
 * first FEN and comparing the result with the second. Only the first three FEN fields (board, side
 * to move and castling) are compared, so en passant and move counters may differ. The match is
 * returned as an epd::LineMove with squares and SAN. words splits text on whitespace for the other
 * analysis files.
 */
#include "zw/analysis/played_move.h"

#include <sstream>

#include "zw/chess/castling.h"
#include "zw/chess/notation.h"
#include "zw/chess/position.h"

namespace zw::analysis {
namespace {

// Cuts before the nth space: n = 3 turns "a b c d e f" into "a b c"; with fewer fields the whole
// text comes back.
std::string firstFields(const std::string& fen, int n) {
    std::size_t pos = 0;
    for (int i = 0; i < n && pos != std::string::npos; ++i) {
        pos = fen.find(' ', pos);
        if (pos != std::string::npos && i + 1 < n) ++pos;
    }
    return fen.substr(0, pos);
}

}  // namespace

std::optional<epd::LineMove> moveBetween(const std::string& before, const std::string& after,
                                         bool chess960) {
    CHSBRD board{};
    chess::ChessPosition pos;
    chess::CastlingFiles files{};
    const bool loaded =
        chess960
            ? chess::readFen960(before, board, files) == 0 && pos.setPosition(board, files) == 0
            : chess::readFen(before, board) == 0 && pos.setPosition(board) == 0;
    // An unreadable position yields no move.
    if (!loaded) return std::nullopt;
    const std::string target = firstFields(after, 3);
    std::vector<EVAR> moves;
    for (const chess::MoveNode* n = pos.legalMoves().first; n; n = n->next)
        moves.push_back(n->move);
    for (const EVAR& m : moves) {
        if (pos.makeMatchingMove(m) != 0) continue;
        CHSBRD now{};
        pos.getPosition(now);
        pos.undoMove();
        const std::string fen =
            chess960 ? chess::writeFen960(now, pos.castlingFiles()) : chess::writeFen(now);
        if (firstFields(fen, 3) != target) continue;
        // The first move whose result matches is returned in SAN; if it cannot be written, the
        // search goes on with the next move.
        const auto line = epd::readLine(before, {epd::squareMoveText(m)}, chess960);
        if (!line.empty()) return line.front();
    }
    return std::nullopt;
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

}  // namespace zw::analysis
