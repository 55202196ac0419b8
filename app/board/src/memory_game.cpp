/*
 * Keeps a chess game in memory and tells registered views about each change. The game is a
 * position, the moves played on it, and one comment per move. Moves arrive as text through play,
 * which userMove and playMove both call. A successful move appends the move and an empty comment
 * together, so comments_ stays index-aligned with moves_. loadPosition checks a FEN on a separate
 * position before replacing the game.
 */
#include "zw/board/memory_game.h"

#include "zw/chess/notation.h"

namespace zw::board {

MemoryGame::MemoryGame() {
    pos_.reset();
}

void MemoryGame::addListener(const void* view, Listener listener) {
    listeners_.emplace_back(view, std::move(listener));
}

void MemoryGame::notify(const void* sender, int code, const void* hint) {
    // Copied: a listener may add another view while being told.
    auto listeners = listeners_;
    for (auto& [view, fn] : listeners)
        if (view != sender || sender == nullptr) fn(sender, code, hint);
}

CHSBRD MemoryGame::position() const {
    CHSBRD b{};
    pos_.getPosition(b);
    return b;
}

std::vector<EVAR> MemoryGame::validMoves() const {
    std::vector<EVAR> out;
    for (const chess::MoveNode* n = pos_.legalMoves().first; n; n = n->next) out.push_back(n->move);
    return out;
}

std::optional<EVAR> MemoryGame::lastMove() const {
    if (moves_.empty()) return std::nullopt;
    return moves_.back();
}

int MemoryGame::play(const std::string& text) {
    EVAR move{};
    // Any result other than 1 from matchMoveText, or a failed makeMatchingMove, returns status 1
    // and appends nothing.
    if (chess::matchMoveText(pos_, text, move) != 1) return 1;
    if (pos_.makeMatchingMove(move) != 0) return 1;
    moves_.push_back(move);
    comments_.emplace_back();
    return 0;
}

int MemoryGame::userMove(const std::string& text, const void* sender) {
    // The text is recorded before any check, so moves that are refused or offered during setup are
    // kept too.
    offered_.push_back(text);
    if (setup_) return 1;
    int status = play(text);
    if (status == 0) notify(sender, code::kMovePlayed, &text);
    return status;
}

int MemoryGame::playMove(const std::string& text) {
    int status = play(text);
    if (status == 0) notify(nullptr, code::kMovePlayed, &text);
    return status;
}

bool MemoryGame::loadPosition(const std::string& fen) {
    loaded_.push_back(fen);
    CHSBRD b{};
    if (chess::readFen(fen, b) != 0) return false;
    chess::ChessPosition probe;
    // The FEN is refused if the side not to move is in check. pos_ is replaced only after the
    // probe passes, so a refused FEN leaves the game as it was.
    if (probe.setPosition(b) != 0 || probe.inCheck(1 - probe.sideToMove())) return false;
    pos_ = probe;
    moves_.clear();
    comments_.clear();
    startComment_.clear();
    notify(nullptr, code::kNewGame, nullptr);
    return true;
}

std::string MemoryGame::moveComment() const {
    // Before the first move, the comment belongs to the start position.
    return comments_.empty() ? startComment_ : comments_.back();
}

void MemoryGame::setMoveComment(const std::string& text) {
    (comments_.empty() ? startComment_ : comments_.back()) = text;
    notify(nullptr, code::kDetailsChanged, nullptr);
}

}  // namespace zw::board
