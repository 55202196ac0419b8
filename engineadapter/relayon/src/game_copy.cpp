#include "zw/relayon/game_copy.h"

#include <cctype>

#include "zw/chess/notation.h"

namespace zw::relayon {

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
    pos_.reset();
    moves_.clear();
    san_.clear();
    keys_.assign(1, pos_.key32());
}

bool GameCopy::setPosition(const CHSBRD& position) {
    if (pos_.setPosition(position) != 0) return false;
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
    if (chess::matchMoveText(list, t) != 1) return std::nullopt;
    EVAR m = list.first->move;
    if (!play(m)) return std::nullopt;
    return moves_.back();
}

bool GameCopy::play(const EVAR& move) {
    chess::MoveList& list = pos_.legalMoves();
    for (chess::MoveNode* n = list.first; n; n = n->next) {
        if (!chess::sameMove(n->move, move)) continue;
        EVAR m = n->move;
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
    return chess::writeFen(pos_.startSnapshot());
}

std::string GameCopy::fen() const {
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
    return startFen().compare(0, 50, kInitial, 0, 50) == 0;
}

std::vector<EVAR> GameCopy::legalMoves() const {
    std::vector<EVAR> out;
    for (const chess::MoveNode* n = pos_.legalMoves().first; n; n = n->next) out.push_back(n->move);
    return out;
}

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
    for (std::uint32_t k : keys_) same += k == keys_.back();
    return same >= 3;
}

}  // namespace zw::relayon
