/*
 * Keeps the adapter's own copy of the game, so engine move texts can be turned into board moves.
 * Every position from the start is kept as a 32-bit key, one more than the plies played, and this
 * list feeds the repetition test. play checks each move against the core's legal move list and
 * records the move and its SAN before making it. undo and truncate take back the move, SAN and key
 * together. The FEN and position accessors rebuild the move number from the start snapshot plus
 * the plies played.
 */
#include "zw/relayon/game_copy.h"

#include <cctype>

#include "zw/chess/castling.h"
#include "zw/chess/notation.h"

namespace zw::relayon {

// Squares are 0x88 codes, with the file in the low three bits and the rank in bits 4–6. Example:
// from 0x14, to 0x34 gives "e2e4". The table holds n, b, r and q at indices 2 to 5, so only a
// promotion code in the kKnight..kQueen range adds a letter.
std::string coordinateText(const EVAR& move) {
    std::string s;
    s += static_cast<char>('a' + (move.from & 7));
    s += static_cast<char>('1' + ((move.from >> 4) & 7));
    s += static_cast<char>('a' + (move.to & 7));
    s += static_cast<char>('1' + ((move.to >> 4) & 7));
    static constexpr char kPromo[] = "  nbrq  ";
    const int promo = (move.flags & chess::kPromoMask) >> 4;
    if (promo >= chess::kKnight && promo <= chess::kQueen) s += kPromo[promo];
    return s;
}

GameCopy::GameCopy() {
    reset();
}

void GameCopy::reset() {
    // The Chess960 setting is read before pos_.reset() and then restored, so a reset keeps the
    // game's variant.
    const bool c960 = pos_.chess960();
    pos_.reset();
    if (c960) pos_.setPosition(pos_.startSnapshot(), chess::kStandardFiles);
    moves_.clear();
    san_.clear();
    // keys_ always holds the start key, so keys_.size() is plies() + 1.
    keys_.assign(1, pos_.key32());
}

void GameCopy::setChess960(bool on) {
    pos_.reset();
    if (on) pos_.setPosition(pos_.startSnapshot(), chess::kStandardFiles);
    moves_.clear();
    san_.clear();
    keys_.assign(1, pos_.key32());
}

// Returns false and keeps the old game when the core rejects the position.
bool GameCopy::setPosition(const CHSBRD& position) {
    int rc = 0;
    if (pos_.chess960()) {
        const chess::CastlingFiles known = pos_.castlingFiles();
        chess::CastlingFiles files = chess::filesFromBoard(position);
        const std::uint8_t rook[2] = {chess::pieceCode(chess::kRook, 0),
                                      chess::pieceCode(chess::kRook, 1)};
        for (int side = 0; side < 2; ++side)
            for (int wing = 0; wing < 2; ++wing) {
                // A known rook file is kept only when the king is on the same file as before and
                // that side's rook still stands on the file in its back rank (side * 56 picks rank
                // 1 or 8). The rook must also lie on the wing's side of the king, and a kept file
                // replaces the one read from the board.
                const int f = known.rook[side][wing];
                if (f >= 0 && known.king[side] == files.king[side] &&
                    position.board[side * 56 + f] == rook[side] &&
                    (f > files.king[side]) == (wing == 1))
                    files.rook[side][wing] = static_cast<std::int8_t>(f);
            }
        rc = pos_.setPosition(position, files);
    } else {
        rc = pos_.setPosition(position);
    }
    if (rc != 0) return false;
    moves_.clear();
    san_.clear();
    keys_.assign(1, pos_.key32());
    return true;
}

std::optional<EVAR> GameCopy::play(std::string_view text) {
    std::string t(text);
    // Coordinate moves carry the promotion piece in lower case ("e7e8q"); the
    // notation reader would take a lower-case b for a file.
    if (t.size() == 5 && std::isdigit(static_cast<unsigned char>(t[3])) &&
        std::isalpha(static_cast<unsigned char>(t[4])))
        t[4] = static_cast<char>(std::toupper(static_cast<unsigned char>(t[4])));
    chess::MoveList& list = pos_.legalMoves();
    // Anything other than exactly one match, whether none or several, goes to the Chess960
    // castling fallback.
    if (chess::matchMoveText(list, t) != 1) {
        // Engines that do not play Chess960 castle by the king's two-square step.
        const EVAR* castle = nullptr;
        auto file = [](char c) { return c >= 'a' && c <= 'h'; };
        auto rank = [](char c) { return c >= '1' && c <= '8'; };
        if (pos_.chess960() && t.size() == 4 && file(t[0]) && rank(t[1]) && file(t[2]) &&
            rank(t[3])) {
            const int from = (t[1] - '1') * 16 + (t[0] - 'a'),
                      to = (t[3] - '1') * 16 + (t[2] - 'a');
            // Looks for a castling move from the same square whose target file, as the two-square
            // king step, matches the text. The wing is taken from the listed move's target file
            // compared with the king's file.
            for (const chess::MoveNode* n = list.first; n; n = n->next)
                if ((n->move.flags & chess::kCastling) && (n->move.from & 0x77) == from &&
                    (to & 0x70) == (from & 0x70) &&
                    (to & 7) == chess::kCastleKingFile[(n->move.to & 7) > (from & 7) ? 1 : 0])
                    castle = &n->move;
        }
        if (!castle) return std::nullopt;
        const EVAR m = *castle;
        if (!play(m)) return std::nullopt;
        // Returns the move as play(const EVAR&) recorded it, with its disambiguation marks, not
        // the raw list entry.
        return moves_.back();
    }
    EVAR m = list.first->move;
    if (!play(m)) return std::nullopt;
    return moves_.back();
}

bool GameCopy::play(const EVAR& move) {
    chess::MoveList& list = pos_.legalMoves();
    for (chess::MoveNode* n = list.first; n; n = n->next) {
        if (!chess::sameMove(n->move, move)) continue;
        EVAR m = n->move;
        // The disambiguation mark and the SAN need the position before the move, so both are made
        // before makeMove.
        chess::markDisambiguation(list, m);
        std::string san = chess::moveToSan(m);
        if (!pos_.makeMove(n)) return false;
        moves_.push_back(m);
        san_.push_back(std::move(san));
        keys_.push_back(pos_.key32());
        return true;
    }
    return false;
}

void GameCopy::undo() {
    // Does nothing when no move was played; otherwise the move, SAN and key are removed together.
    if (moves_.empty()) return;
    pos_.undoMove();
    moves_.pop_back();
    san_.pop_back();
    keys_.pop_back();
}

void GameCopy::truncate(int plies) {
    while (this->plies() > plies && plies >= 0) undo();
}

std::string GameCopy::startFen() const {
    if (pos_.chess960()) return chess::writeFen960(pos_.startSnapshot(), pos_.castlingFiles());
    return chess::writeFen(pos_.startSnapshot());
}

std::string GameCopy::fen() const {
    if (pos_.chess960()) return chess::writeFen960(position(), pos_.castlingFiles());
    return chess::writeFen(position());
}

CHSBRD GameCopy::position() const {
    CHSBRD b{};
    pos_.getPosition(b);
    // The core's snapshot keeps the start's move number.
    b.ply_no = static_cast<std::uint16_t>(pos_.startSnapshot().ply_no + plies());
    return b;
}

bool GameCopy::startsFromInitialPosition() const {
    static const std::string kInitial = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    // The first 50 characters cover the board, the side to move and the castling rights, so the en
    // passant field and the counters are not compared.
    return startFen().compare(0, 50, kInitial, 0, 50) == 0;
}

std::vector<EVAR> GameCopy::legalMoves() const {
    std::vector<EVAR> out;
    for (const chess::MoveNode* n = pos_.legalMoves().first; n; n = n->next) out.push_back(n->move);
    return out;
}

// True only with no pawns, rooks or queens and at most one minor piece per side. K+N against K+B
// gives true; K+B+N against K or K+N+N against K gives false.
bool GameCopy::insufficientMaterial() const {
    const CHSBRD b = position();
    int minors[2][2] = {{0, 0}, {0, 0}};  // [side][0 knights, 1 bishops]
    for (std::uint8_t c : b.board) {
        if (!c) continue;
        const int type = c & 7;
        const int side = (c & chess::kBlackBit) ? 1 : 0;
        if (type == chess::kPawn || type == chess::kRook || type == chess::kQueen) return false;
        if (type == chess::kKnight) ++minors[side][0];
        if (type == chess::kBishop) ++minors[side][1];
    }
    for (auto& m : minors)
        if (m[0] > 1 || m[1] > 1 || (m[0] && m[1])) return false;
    return true;
}

bool GameCopy::threefoldRepetition() const {
    int same = 0;
    // The current key counts itself, so two earlier matches reach the 3.
    for (std::uint32_t k : keys_) same += k == keys_.back();
    return same >= 3;
}

}  // namespace zw::relayon
