/*
 * Works out what a physical board shows compared with the game's position. The verdict is one of:
 * no change, a move part-way done, a finished move given as text, or a state no single move
 * explains. devicePieces turns a device's raw square bytes into the game's piece codes.
 * recogniseMove then collects emptied and changed squares and turns them into a verdict, passing
 * them to castling first. Squares run 0 for a1 to 63 for h8, rank by rank.
 */
#include "zw/devices/move_recognition.h"

#include <optional>
#include <vector>

#include "zw/chess/position.h"

namespace zw::devices {

namespace {

using chess::pieceCode;

int typeOf(std::uint8_t code) {
    return code & 7;
}
bool isBlack(std::uint8_t code) {
    return (code & chess::kBlackBit) != 0;
}
std::string squareName(int sq) {
    return {static_cast<char>('a' + sq % 8), static_cast<char>('1' + sq / 8)};
}

// King and rook squares before and after each castling, with side as passed to pieceCode, e.g. the
// first row is king e1-g1 and rook h1-f1.
struct Castling {
    int kingFrom, rookFrom, kingTo, rookTo;
    int side;
    const char* text;
};
constexpr Castling kCastlings[] = {
    {4, 7, 6, 5, 0, "O-O"},
    {4, 0, 2, 3, 0, "O-O-O"},
    {60, 63, 62, 61, 1, "O-O"},
    {60, 56, 58, 59, 1, "O-O-O"},
};

bool contains(const std::vector<int>& v, int x) {
    for (int e : v)
        if (e == x) return true;
    return false;
}

// Castling in progress or done, in whatever order the two pieces were lifted
// and put down. nullopt when the differences are not part of a castling.
std::optional<Recognition> castling(const Squares& game, const Squares& device,
                                    const std::vector<int>& origins,
                                    const std::vector<int>& dests) {
    for (const Castling& c : kCastlings) {
        const std::uint8_t king = pieceCode(chess::kKing, c.side);
        const std::uint8_t rook = pieceCode(chess::kRook, c.side);
        if (game[c.kingFrom] != king || game[c.rookFrom] != rook) continue;
        if (game[c.kingTo] != 0 || game[c.rookTo] != 0) continue;
        // Some difference must exist. Every origin must be that castling's king or rook square,
        // and every destination must hold the right piece on its target square.
        bool fits = !origins.empty() || !dests.empty();
        for (int o : origins) fits = fits && (o == c.kingFrom || o == c.rookFrom);
        for (int d : dests)
            fits = fits &&
                   ((d == c.kingTo && device[d] == king) || (d == c.rookTo && device[d] == rook));
        if (!fits) continue;
        // Each piece put down must have left its square.
        if (contains(dests, c.kingTo) && !contains(origins, c.kingFrom)) continue;
        if (contains(dests, c.rookTo) && !contains(origins, c.rookFrom)) continue;
        const bool complete = origins.size() == 2 && dests.size() == 2;
        if (complete) return Recognition{BoardVerdict::Move, c.text};
        // The rook moved alone is an ordinary rook move, not half a castling.
        if (origins.size() == 1 && origins[0] == c.rookFrom && dests.size() == 1) continue;
        // A single lifted king or rook is handled as any lifted piece.
        if (dests.empty() && origins.size() < 2) continue;
        // A castling part-way done, e.g. king and rook both lifted from e1 and h1, or the king set
        // on g1 while the rook is still in hand.
        return Recognition{BoardVerdict::Waiting, {}};
    }
    return std::nullopt;
}

}  // namespace

// Only the low nibble of each raw byte counts. Bits 0-2 give the type, which must be 1 to 6, and
// bit 3 marks black. Anything else is an empty square, e.g. 0x0A gives type 2 for black and 0x07
// gives empty.
Squares devicePieces(const std::uint8_t raw[64]) {
    Squares out{};
    for (int i = 0; i < 64; ++i) {
        const int nibble = raw[i] & 0x0F;
        const int type = nibble & 7;
        out[static_cast<std::size_t>(i)] =
            (type >= 1 && type <= 6) ? pieceCode(type, nibble >= 8 ? 1 : 0) : 0;
    }
    return out;
}

Recognition recogniseMove(const Squares& game, const Squares& device) {
    const Recognition unexplained{BoardVerdict::Unexplained, {}};
    const Recognition waiting{BoardVerdict::Waiting, {}};
    std::vector<int> origins, dests;
    // An origin is a square the device shows empty where the game has a piece. A destination shows
    // a piece the game does not have there. A third of either cannot be one move.
    for (int sq = 0; sq < 64; ++sq) {
        const std::uint8_t g = game[static_cast<std::size_t>(sq)];
        const std::uint8_t d = device[static_cast<std::size_t>(sq)];
        if (d == 0 && g != 0) {
            if (origins.size() == 2) return unexplained;
            origins.push_back(sq);
        } else if (d != 0 && d != g) {
            if (dests.size() == 2) return unexplained;
            dests.push_back(sq);
        }
    }
    if (origins.empty() && dests.empty()) return {BoardVerdict::Agrees, {}};
    if (origins.empty() || dests.empty()) {
        // Pieces lifted and not yet put down, or set down before being lifted.
        if (!dests.empty() || origins.size() <= 2) return waiting;
    }
    if (auto c = castling(game, device, origins, dests)) return *c;

    // The king's two-square step alone: the rook comes next.
    if (origins.size() == 1 && dests.size() == 1) {
        const int from = origins[0], to = dests[0];
        const std::uint8_t piece = game[static_cast<std::size_t>(from)];
        if (typeOf(piece) == chess::kKing && device[static_cast<std::size_t>(to)] == piece &&
            (from == 4 || from == 60) && (to == from + 2 || to == from - 2))
            return waiting;
    }
    // Two destinations outside castling cannot be one move.
    if (dests.size() == 2) return unexplained;

    const int dest = dests[0];
    const std::uint8_t placed = device[static_cast<std::size_t>(dest)];
    int from = origins[0];
    int other = origins.size() == 2 ? origins[1] : -1;
    // Origins come in square order; the one whose piece now stands on the
    // destination is the mover (an en-passant victim may sort first).
    if (other >= 0 && game[static_cast<std::size_t>(other)] == placed &&
        game[static_cast<std::size_t>(from)] != placed)
        std::swap(from, other);
    const std::uint8_t mover = game[static_cast<std::size_t>(from)];

    std::string promotion;
    // A pawn reaching 56..63 as white or 0..7 as black must be replaced by a knight, bishop, rook
    // or queen of its own colour, and that piece gives the promotion letter.
    const bool lastRank = typeOf(mover) == chess::kPawn && (isBlack(mover) ? dest < 8 : dest > 55);
    if (lastRank) {
        if (isBlack(placed) != isBlack(mover)) return unexplained;
        switch (typeOf(placed)) {
            case chess::kKnight:
                promotion = "N";
                break;
            case chess::kBishop:
                promotion = "B";
                break;
            case chess::kRook:
                promotion = "R";
                break;
            case chess::kQueen:
                promotion = "Q";
                break;
            default:
                return unexplained;
        }
    } else if (placed != mover) {
        return unexplained;
    }

    // A capture means the game had a piece on the destination. A pawn changing file without one is
    // taken as en passant.
    const bool capture = game[static_cast<std::size_t>(dest)] != 0;
    const bool enPassant = typeOf(mover) == chess::kPawn && !capture && from % 8 != dest % 8;
    if (enPassant) {
        // The victim stands beside the mover on the mover's rank, e.g. from e5 (36) to d6 (43): 36
        // / 8 * 8 + 43 % 8 = 32 + 3 = 35, d5.
        const int victim = from / 8 * 8 + dest % 8;
        const std::uint8_t expected = pieceCode(chess::kPawn, isBlack(mover) ? 0 : 1);
        if (game[static_cast<std::size_t>(victim)] != expected) return unexplained;
        if (other < 0) return waiting;  // the captured pawn still stands
        if (other != victim) return unexplained;
    } else if (other >= 0) {
        // A second emptied square is allowed only as the en-passant victim.
        return unexplained;
    }
    // Long algebraic with a dash or an x, e.g. e2-e4 or e7xd8Q.
    return {BoardVerdict::Move,
            squareName(from) + (capture ? "x" : "-") + squareName(dest) + promotion};
}

}  // namespace zw::devices
