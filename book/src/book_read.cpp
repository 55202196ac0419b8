// Reading a position's moves for the service: legality, statistics, move-order scores.
#include <array>

#include "zw/book/book.h"

namespace zw::book {

namespace {

// Finds the legal move with the same from and to squares, masked with 0x77, and the same promotion
// in flag bits 4 to 6. The caller skips a book move that matches none.
const EVAR* matchLegal(std::uint16_t stored, std::span<const EVAR> legal) {
    const StoredMove m = decodeStoredMove(stored);
    for (const EVAR& e : legal)
        if ((e.from & 0x77) == m.from && (e.to & 0x77) == m.to &&
            ((e.flags >> 4) & 7) == m.promotion)
            return &e;
    return nullptr;
}

}  // namespace

std::vector<BookMove> CBook::readPositionMoves(PositionKey key, bool whiteToMove,
                                               std::span<const EVAR> legalMoves, int maxMoves) {
    std::vector<BookMove> out;
    const bool extended = isExtended();
    for (const BookEntry& e : readMoves(key.key32, key.key16)) {
        // maxMoves counts only moves that matched a legal one.
        if (static_cast<int>(out.size()) >= maxMoves) break;
        const EVAR* legal = matchLegal(e.move, legalMoves);
        if (!legal) continue;
        BookMove m;
        m.move = *legal;
        m.priority = effectivePriority(e.flags);
        m.gray = isGray(e.flags);
        if (extended) {
            m.whiteWins = e.whiteWins;
            m.blackWins = e.blackWins;
            m.played = e.played;
            m.hasScore = (e.flags & kFlagScore) != 0;
            m.hasFlagValue = (e.flags & kFlagWide) != 0;
            m.flagValue = e.flagValue;
        } else {
            m.hasScore = true;
        }
        if (m.hasScore) m.score = e.score;
        out.push_back(m);
    }
    if (extended) {
        // sscore mixes the share of plays with the win balance seen from the mover's side. Take a
        // move played 60 of 100 times, with 30 white and 10 black wins, white to move: 32*0.6 +
        // 32*20/60 = 29.87, stored as 29, and permilPlayed is 600. Moves never played are skipped,
        // so total is above zero whenever it divides.
        double total = 0;
        for (const auto& m : out) total += m.played;
        for (auto& m : out) {
            if (m.played == 0) continue;
            const double t = m.played;
            const double bias = 32.0 * (static_cast<double>(m.whiteWins) - m.blackWins) / t;
            m.sscore = static_cast<int>(32.0 * t / total + (whiteToMove ? bias : -bias));
            m.permilPlayed = static_cast<int>(1000.0 * t / total);
        }
    }
    // The number of moves with priority above 2 picks a row, but its scores go to the first moves
    // in out's order. With 3 such moves, out[0..2] get 50, 30 and 20. With 0 or 1 such moves, or 8
    // or more, nothing changes.
    if (scoreByMoveOrder()) {
        static const std::array<std::vector<int>, 8> kScores = {{
            {},
            {},
            {60, 40},
            {50, 30, 20},
            {40, 30, 20, 10},
            {40, 25, 15, 10, 10},
            {35, 25, 15, 12, 8, 5},
            {35, 25, 15, 12, 8, 5},
        }};
        int m = 0;
        for (const auto& mv : out) m += mv.priority > 2;
        if (m < static_cast<int>(kScores.size())) {
            const auto& scores = kScores[static_cast<std::size_t>(m)];
            for (std::size_t i = 0; i < scores.size() && i < out.size(); ++i) {
                out[i].score = scores[i];
                out[i].hasScore = true;
            }
        }
    }
    return out;
}

}  // namespace zw::book
