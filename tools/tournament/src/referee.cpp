/*
 * Decides when a game ends by rule, working on the position held in board_. setFen loads a
 * position and reads it as Chess960 when the board is in that mode. ruleEnd checks mate and
 * stalemate first, then dead material, the fifty-move count and repetition, and claimHolds
 * compares a claimed result with that verdict.
 */
#include "zw/tnx/referee.h"

#include "zw/chess/castling.h"
#include "zw/chess/notation.h"

namespace zw::tnx {

bool Referee::setFen(std::string_view fen) {
    CHSBRD pos{};
    chess::CastlingFiles files;
    if ((board_.chess960() ? chess::readFen960(fen, pos, files) : chess::readFen(fen, pos)) != 0)
        return false;
    return board_.setPosition(pos);
}

bool Referee::deadPosition() const {
    const CHSBRD b = board_.position();
    int minors = 0, knights = 0;
    int bishopColours = 0;  // bit 0 light squares, bit 1 dark
    // Only whether the bishops share a colour matters, so the board's square
    // order does not.
    for (int sq = 0; sq < 64; ++sq) {
        const std::uint8_t c = b.board[sq];
        if (!c) continue;
        const int type = c & 7;
        if (type == chess::kKing) continue;
        if (type != chess::kKnight && type != chess::kBishop) return false;
        ++minors;
        if (type == chess::kKnight)
            ++knights;
        else
            bishopColours |= (((sq >> 3) + (sq & 7)) & 1) ? 1 : 2;
    }
    // A lone minor piece, or bare kings, cannot mate. Two or more minors are dead only when none
    // is a knight and every bishop stands on one colour.
    if (minors <= 1) return true;
    return knights == 0 && bishopColours != 3;
}

std::optional<RuleEnd> Referee::ruleEnd() const {
    const int mover = board_.sideToMove();
    if (!board_.hasLegalMove()) {
        // With no legal move the side to move is either mated or stalemated. When side 0 is mated,
        // Black wins.
        if (board_.inCheck())
            return RuleEnd{mover == 0 ? GameResult::BlackWins : GameResult::WhiteWins,
                           mover == 0 ? "Black mates" : "White mates"};
        return RuleEnd{GameResult::Draw, "Draw by stalemate"};
    }
    if (deadPosition()) return RuleEnd{GameResult::Draw, "Draw by insufficient mating material"};
    if (board_.halfMoveClock() >= 100) return RuleEnd{GameResult::Draw, "Draw by fifty moves rule"};
    if (board_.threefoldRepetition()) return RuleEnd{GameResult::Draw, "Draw by 3-fold repetition"};
    return std::nullopt;
}

bool Referee::claimHolds(GameResult claimed) const {
    const auto end = ruleEnd();
    return end && end->result == claimed;
}

}  // namespace zw::tnx
