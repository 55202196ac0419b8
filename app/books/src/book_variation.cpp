/*
 * Reads the path from a game's start to its current move and renders it as book text. currentLine
 * walks back from the current index one ply at a time, keeping only a chain whose plies fall by
 * one, then converts the moves to SAN in forward order. variationText adds an optional FEN header
 * and a Score/Play/Minimax tag before the moves; movesText gives the bare moves. appendMoves stops
 * at the first non-move token or once the text passes kTextLimit.
 */
#include "zw/books/book_variation.h"

#include "zw/books/book_text.h"
#include "zw/chess/notation.h"

namespace zw::books {

namespace {

constexpr const char* kNormalStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr std::size_t kTextLimit = 2000;

// Splits the 32-bit value into its four bytes, lowest byte first.
EVAR unpack(std::int32_t packed) {
    const auto v = static_cast<std::uint32_t>(packed);
    return EVAR{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

// The board, side, castling and en-passant fields: move counters do not make
// another start position.
std::string positionPart(const std::string& fen) {
    std::size_t cut = 0;
    for (int fields = 0; fields < 4 && cut != std::string::npos; ++fields)
        cut = fen.find(' ', cut == 0 ? 0 : cut + 1);
    return fen.substr(0, cut);
}

}  // namespace

GameLine currentLine(IPartitur4* game) {
    GameLine line;
    if (!game) return line;
    std::string start;
    // A start FEN is kept only when its board, side, castling or en-passant fields differ from the
    // normal start, so the normal start with other move counters gets no FEN header.
    if (game->get_StartPosition(&start) == S_OK && !start.empty() &&
        positionPart(start) != positionPart(kNormalStart))
        line.startFen = start;
    std::int32_t ix = -1;
    if (game->get_CurrentMoveIndex(&ix) != S_OK) return line;
    std::vector<std::int32_t> indexes;
    std::int32_t ply = 0;
    // The walk stops at ply 0, or when the preceding ply's index is not earlier or does not hold
    // ply-1. The indexes therefore strictly decrease, and the loop ends.
    while (ix >= 0 && game->PlyNumber(ix, &ply) == S_OK) {
        indexes.push_back(ix);
        std::int32_t prev = -1, prevPly = 0;
        if (ply <= 0 || game->IndexFromPly(ply - 1, ix, &prev) != S_OK || prev < 0 || prev >= ix ||
            game->PlyNumber(prev, &prevPly) != S_OK || prevPly != ply - 1)
            break;
        ix = prev;
    }
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
        std::int32_t packed = 0;
        if (game->Moves(*it, &packed) != S_OK) break;
        // firstPly is taken from the earliest collected move, so numbering starts where the chain
        // actually begins.
        if (line.moves.empty()) game->PlyNumber(*it, &line.firstPly);
        line.moves.push_back(chess::moveToSan(unpack(packed)));
    }
    return line;
}

namespace {

void appendMoves(const GameLine& line, VariationText& out) {
    for (std::size_t i = 0; i < line.moves.size(); ++i) {
        const std::string& move = line.moves[i];
        // Nothing but a move may reach the text.
        if (!isMoveToken(move) || out.text.size() > kTextLimit) break;
        const int ply = line.firstPly + static_cast<int>(i);
        // Even plies start a new number, and each odd ply after the first is appended after a
        // comma. For example, firstPly 0 with e4 e5 Nf3 gives "1. e4, e5 2. Nf3", and a line
        // starting at ply 5 begins "3... e5 ".
        const std::string number = std::to_string(ply / 2 + 1);
        if (ply % 2 == 0)
            out.text += number + ". " + move;
        else if (i == 0)
            out.text += number + "... " + move + " ";
        else
            out.text += ", " + move + " ";
        ++out.plies;
    }
}

}  // namespace

VariationText variationText(const GameLine& line, int play, int score, bool minimax) {
    VariationText out;
    // The FEN passes through escapeComment, so a double quote in it cannot end the quoted value
    // early.
    if (!line.startFen.empty()) out.text += "[FEN \"" + escapeComment(line.startFen) + "\"]\n\n";
    out.text += "{Score=" + std::to_string(score) + " Play=" + std::to_string(play) +
                " Minimax=" + std::to_string(minimax ? 1 : 0) + "} ";
    appendMoves(line, out);
    return out;
}

VariationText movesText(const GameLine& line) {
    VariationText out;
    appendMoves(line, out);
    return out;
}

}  // namespace zw::books
