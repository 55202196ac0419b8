// The move list: insertion, navigation, deletion, variations and position queries.
#include <algorithm>
#include <iostream>

#include "zw/chess/castling.h"
#include "zw/chess/position.h"
#include "zw/partitur/partitur.h"

namespace zw {

namespace {
using std::size_t;
// Turns a non-negative element index into a vector subscript, so the many el_ lookups below avoid
// sign-conversion casts.
size_t at(int i) {
    return static_cast<size_t>(i);
}
}  // namespace

// The first move's ply is 1 when the start position's color field is nonzero and 0 otherwise, so
// plies stay in step with whichever side moves first.
std::int16_t CPartitur::startPly() const {
    return static_cast<std::int16_t>(board_->start().color ? 1 : 0);
}

namespace {
// Plays or takes back moves on `board` (now after the elements of `path`) until
// it stands after element `target`; false when a stored move cannot be played.
bool walkTo(const MoveElements& el, Board& board, std::vector<int>& path, int target) {
    // Keeps the shared prefix of the current and wanted paths, takes back the rest and plays
    // forward. Example: path {0,1,2} and want {0,1,5,6} give common 2, one undo, then moves 5 and
    // 6. On failure, path still lists exactly the moves the board has played.
    std::vector<int> want = target < 0 ? std::vector<int>{} : line::pathTo(el, target);
    size_t common = 0;
    while (common < path.size() && common < want.size() && path[common] == want[common]) ++common;
    while (path.size() > common) {
        board.undo();
        path.pop_back();
    }
    for (size_t i = common; i < want.size(); ++i) {
        if (!board.play(el[at(want[i])].move)) {
            std::cerr << "partitur: stored move " << want[i] << " is not legal; stopping there\n";
            return false;
        }
        path.push_back(want[i]);
    }
    return true;
}
}  // namespace

// The cursor follows the moves actually reached, so if walkTo stops early the cursor rests on the
// last playable move, not on target.
void CPartitur::gotoElement(int target) {
    walkTo(el_, *board_, path_, target);
    cursor_ = path_.empty() ? -1 : path_.back();
}

// Fills in move codes deferred with kCodeLater, at most once per batch of deferred inserts. It is
// const, so the board and the flag it changes must be mutable.
void CPartitur::fillCodes() const {
    if (!codesLater_) return;
    codesLater_ = false;
    // A board of its own, so that the game's board keeps its state (move order
    // included); kept, since copying a board costs more than setting one up.
    std::vector<int> path;
    // The kept board is reused only if variant and castling files match and it can be reset to the
    // start, which leaves it at an empty path. Otherwise it is cloned from board_, which stands
    // after path_, so path copies path_.
    if (!codeBoard_ || codeBoard_->chess960() != board_->chess960() ||
        !(codeBoard_->castlingFiles() == board_->castlingFiles()) ||
        !codeBoard_->setPosition(board_->start())) {
        codeBoard_ = board_->clone();
        path = path_;
    }
    Board* board = codeBoard_.get();
    // The codes are written into the elements even though this method is const.
    auto& el = const_cast<MoveElements&>(el_);
    for (int i = 0; i < count(); ++i) {
        SLST_4X& e = el[at(i)];
        if (!e.isMove() || e.code != kCodeLater) continue;
        // Along a line the board already stands before the move: walking there
        // from the start for every move would make this quadratic.
        const int before = line::prevOnPath(el, i);
        // Storage order mostly follows lines, so the board often already stands right before
        // element i and needs no walk.
        const bool there = path.empty() ? before < 0 : path.back() == before;
        if (!there && !walkTo(el, *board, path, before)) {
            // A move whose earlier moves cannot be replayed gets code 0 and stays out of path, so
            // later moves on that line are walked to afresh.
            e.code = 0;
            continue;
        }
        bool played = false;
        // The code is worked out before the move is played. The move is added to path only if it
        // was played, keeping path equal to the board's state.
        e.code = board->codeOfThenPlay(e.move, played);
        if (played) path.push_back(i);
    }
}

void CPartitur::setCodesAtOnce(bool on) {
    Lock lock(mutex_);
    codesAtOnce_ = on;
}

void CPartitur::rebuildPath() {
    path_ = cursor_ < 0 ? std::vector<int>{} : line::pathTo(el_, cursor_);
}

// ---- insertion ----

Status CPartitur::InsertMove(std::string_view text) {
    return guarded("InsertMove", [&] { return insertLocked(text, true); });
}

Status CPartitur::InsertMove2(std::string_view text, bool checkDups) {
    return guarded("InsertMove2", [&] { return insertLocked(text, checkDups); });
}

// Returns the element index reached (as a Status) or E_FAIL. Every failure after the move is
// played goes through refuse so board_ is rolled back.
Status CPartitur::insertLocked(std::string_view text, bool checkDups) {
    decodePending();
    EVAR mv{};
    if (board_->matchMove(text, mv) != 1) return E_FAIL;
    // Bit 0x80 of the matched move's target square carries the check flag. It is read before
    // playing and rewritten below.
    const bool check = (mv.to & 0x80) != 0;  // the matched move carries its check bit
    std::uint8_t code = kCodeLater;
    bool played = false;
    if (codesAtOnce_)
        code = board_->codeOfThenPlay(mv, played);
    else
        played = board_->play(mv);
    if (!played) {
        std::cerr << "partitur: matched move could not be played\n";
        return E_FAIL;
    }
    // Masking with 0x77 clears bits 0x80 and 0x08. A checking move then gets 0x80 when the other
    // side still has a legal move and 0x88 when it has none.
    mv.to = static_cast<std::uint8_t>(mv.to & 0x77);
    if (check) mv.to |= board_->hasLegalMoves() ? 0x80 : 0x88;

    // Landing on index ix pushes it onto path_, because board_ already stands after the new or
    // duplicate move.
    auto land = [&](int ix) {
        cursor_ = ix;
        path_.push_back(ix);
        return static_cast<Status>(ix);
    };
    // The move was already played on board_, so every refusal must take it back.
    auto refuse = [&] {
        board_->undo();
        return E_FAIL;
    };
    auto sameAt = [&](int ix) {
        return ix < count() && el_[at(ix)].isMove() && chess::sameMove(el_[at(ix)].move, mv);
    };

    // Variations stand right after the move they replace. Example: [m0,(,v,),m1] with cursor 0:
    // n=1 is an open, its close is 3, so n becomes 4 and m1 is the next move of the cursor's line.
    int n = cursor_ + 1;
    if (n < count() && el_[at(n)].isOpen()) {
        // Variations standing here belong to the cursor's move: continue its line after them.
        while (n < count() && el_[at(n)].isOpen()) {
            int c = line::matchClose(el_, n);
            if (c < 0) return refuse();
            n = c + 1;
        }
        if (checkDups && sameAt(n)) return land(n);
    }

    SLST_4X e;
    e.move = mv;
    e.ply = cursor_ >= 0 ? static_cast<std::int16_t>(el_[at(cursor_)].ply + 1) : startPly();
    e.code = code;
    if (code == kCodeLater) codesLater_ = true;
    // The stored keys are those of the position after the move. FindPosition and repetitionLocked
    // compare against them.
    PositionKeys k = board_->keys();
    e.key32 = k.key32;
    e.key16 = k.key16;

    // At the end of the list or before a closing bracket the line simply ends, so the move is
    // appended to it without brackets.
    if (n >= count() || el_[at(n)].isClose()) {
        if (count() + 1 > kMaxElements) return refuse();
        el_.insert(el_.begin() + n, std::move(e));
        modified_ = true;
        return land(n);
    }
    if (checkDups && sameAt(n)) return land(n);

    // A new variation for the move at n, after those already standing there.
    int j = n + 1;
    while (j < count() && el_[at(j)].isOpen()) {
        if (checkDups && sameAt(j + 1)) return land(j + 1);
        int c = line::matchClose(el_, j);
        if (c < 0) return refuse();
        j = c + 1;
    }
    // A new variation needs three elements: open marker, move and close marker.
    if (count() + 3 > kMaxElements) return refuse();
    const SLST_4X& replaced = el_[at(n)];
    // The new move replaces the move at n, so it shares its ply. The markers take ply and clock
    // from the same move.
    e.ply = replaced.ply;
    SLST_4X open = SLST_4X::marker(true, replaced.ply, replaced.clock);
    SLST_4X close = SLST_4X::marker(false, replaced.ply, replaced.clock);
    el_.insert(el_.begin() + j, {std::move(open), std::move(e), std::move(close)});
    modified_ = true;
    return land(j + 1);
}

// ---- navigation ----

Status CPartitur::MoveForward(std::int32_t mode) {
    return guarded("MoveForward", [&] { return forwardLocked(mode); });
}

// Mode 0 follows the current line past variations, mode 1 steps into variations in reading order,
// and mode 2 leaves the variation holding the cursor. S_FALSE means there is nowhere to go.
Status CPartitur::forwardLocked(std::int32_t mode) {
    decodePending();
    if (mode < 0 || mode > 2) return E_INVALIDARG;
    int j = cursor_ + 1;
    if (j >= count()) return S_FALSE;
    // Leaving the variation opened at `open`: the move after its group in the parent
    // line, or the replaced move itself when that line ends there too.
    auto leave = [&](int open) {
        int r = line::replacedMove(el_, open);
        if (r < 0) return -2;
        int t = line::nextInLine(el_, r);
        return t >= 0 ? t : r;
    };
    int target = -2;
    if (mode == 2) {
        if (cursor_ < 0) return S_FALSE;
        int open = line::lineStart(el_, cursor_);
        if (open < 0) return S_FALSE;
        target = leave(open);
    } else if (el_[at(j)].isMove()) {
        target = j;
    } else if (el_[at(j)].isOpen()) {
        if (mode == 1) {
            target = j + 1;
        } else {
            // In mode 0 the variations after the cursor are skipped. Before the first move (cursor
            // -1) there is no line to follow, so the call reports S_FALSE.
            target = cursor_ < 0 ? -2 : line::nextInLine(el_, cursor_);
            if (target < 0) return S_FALSE;
        }
    } else if (mode == 1) {
        // The next move in reading order: the next variation, or the parent line going on.
        int k = j;
        while (k < count() && !el_[at(k)].isMove()) ++k;
        target = k < count() ? k : leave(line::matchOpen(el_, j));
    } else {
        target = leave(line::matchOpen(el_, j));
    }
    // Helper failures show up as -2. Anything below -1 means the brackets do not match.
    if (target < -1) return E_FAIL;  // broken bracket structure
    gotoElement(target);
    return S_OK;
}

Status CPartitur::MoveBackward(std::int32_t) {
    return guarded("MoveBackward", [&] {
        // One step back along path_ is always one undo. Before the first move, nothing changes.
        decodePending();
        if (cursor_ < 0) return S_FALSE;
        board_->undo();
        path_.pop_back();
        cursor_ = path_.empty() ? -1 : path_.back();
        return S_OK;
    });
}

Status CPartitur::get_CurrentMoveIndex(std::int32_t* ix) {
    if (!ix) return E_POINTER;
    return guarded("get_CurrentMoveIndex", [&] {
        decodePending();
        *ix = cursor_;
        return S_OK;
    });
}

Status CPartitur::put_CurrentMoveIndex(std::int32_t ix) {
    return guarded("put_CurrentMoveIndex", [&] {
        decodePending();
        // An index past the end is clamped to the last element. Example: ix 100 in a 10-element
        // list becomes 9.
        int t = std::clamp(ix, -1, count() - 1);
        // Example: [m0,(,v1,v2,),m1] with ix 4 lands on v2, the last move before the close. An
        // open at 1 moves on to v1.
        if (t >= 0 && el_[at(t)].isClose()) {
            while (t >= 0 && !el_[at(t)].isMove()) --t;
        } else if (t >= 0 && el_[at(t)].isOpen()) {
            ++t;
        }
        gotoElement(t);
        return static_cast<Status>(cursor_);
    });
}

// Searches from baseix (or the cursor) along that line: forward past whole variations when the
// base ply is smaller, otherwise backward. -1 gives index -1 with S_OK.
Status CPartitur::IndexFromPly(std::int32_t ply, std::int32_t baseix, std::int32_t* ix) {
    if (!ix) return E_POINTER;
    return guarded("IndexFromPly", [&] {
        decodePending();
        *ix = -1;
        if (count() == 0 || ply > count() || ply < -1) return S_FALSE;
        if (ply == -1) return S_OK;
        int b = baseix < 0 ? cursor_ : baseix;
        if (b >= count()) b = count() - 1;
        if (b < 0) b = 0;
        int j = b;
        if (el_[at(b)].ply < ply) {
            while (j < count()) {
                const auto& e = el_[at(j)];
                if (e.isMove()) {
                    if (e.ply == ply) return *ix = j, S_OK;
                    ++j;
                } else if (e.isOpen()) {
                    int c = line::matchClose(el_, j);
                    if (c < 0) return E_FAIL;
                    j = c + 1;
                } else {
                    // A close ends the line being searched forward.
                    break;
                }
            }
        } else {
            while (j >= 0) {
                const auto& e = el_[at(j)];
                if (e.isMove()) {
                    if (e.ply == ply) return *ix = j, S_OK;
                    --j;
                } else if (e.isClose()) {
                    int o = line::matchOpen(el_, j);
                    if (o < 0) return E_FAIL;
                    j = o - 1;
                } else {
                    // Stepping back over an open marker takes the search out into the parent line.
                    --j;
                }
            }
        }
        return S_FALSE;
    });
}

// ---- editing ----

Status CPartitur::DeleteMoves(std::int32_t ix) {
    return guarded("DeleteMoves", [&] { return deleteLocked(ix); });
}

Status CPartitur::deleteLocked(int ix) {
    decodePending();
    if (!inRange(ix) || el_[at(ix)].isMarker()) return S_FALSE;
    // If ix is the first move of a variation, the whole bracket group goes. Otherwise ix and the
    // rest of its line go.
    int first = ix, last;  // [first, last) goes
    if (ix > 0 && el_[at(ix - 1)].isOpen()) {
        first = ix - 1;
        int c = line::matchClose(el_, first);
        if (c < 0) return E_FAIL;
        last = c + 1;
    } else {
        int end = line::lineEnd(el_, ix);
        last = end < 0 ? count() : end;
    }
    // The board must leave the doomed range before erasing, while indices and prevOnPath still
    // refer to the old list.
    if (cursor_ >= first && cursor_ < last) gotoElement(line::prevOnPath(el_, ix));
    el_.erase(el_.begin() + first, el_.begin() + last);
    // Example: [m0,m1,(,v,),m2] deleting ix 3 removes elements 2 to 4, so a cursor at 5 becomes 2.
    // rebuildPath then renumbers path_.
    if (cursor_ >= last) cursor_ -= last - first;
    rebuildPath();
    return S_OK;
}

Status CPartitur::MoveVariation(std::int32_t ix, std::int32_t direction) {
    return guarded("MoveVariation", [&] { return moveVariationLocked(ix, direction); });
}

Status CPartitur::moveVariationLocked(int ix, int direction) {
    decodePending();
    if (!inRange(ix)) return E_FAIL;
    const auto& e = el_[at(ix)];
    // The group to move is found from its open marker, its close marker or any move inside it.
    int open = e.isOpen() ? ix : e.isClose() ? line::matchOpen(el_, ix) : line::lineStart(el_, ix);
    if (open < 0 || (direction != 0 && direction != 1)) return E_FAIL;
    int close = line::matchClose(el_, open);
    if (close < 0) return E_FAIL;

    // The new list as old indices in their new order; every element keeps its fields.
    std::vector<int> order;
    order.reserve(el_.size());
    auto add = [&](int from, int to) {
        for (int i = from; i < to; ++i) order.push_back(i);
    };
    // Direction 1 swaps the variation with the one just before it. Example: [r,(,A,),(,B,)] moving
    // B gives order 0,4,5,6,1,2,3.
    if (direction == 1) {
        if (open == 0 || !el_[at(open - 1)].isClose()) return S_FALSE;  // already the first
        int prevOpen = line::matchOpen(el_, open - 1);
        if (prevOpen < 0) return E_FAIL;
        add(0, prevOpen);
        add(open, close + 1);
        add(prevOpen, open);
        add(close + 1, count());
    } else {
        int r = line::replacedMove(el_, open);
        if (r < 0) return E_FAIL;
        int groupEnd = r + 1;  // the variations of the replaced move
        while (groupEnd < count() && el_[at(groupEnd)].isOpen()) {
            int c = line::matchClose(el_, groupEnd);
            if (c < 0) return E_FAIL;
            groupEnd = c + 1;
        }
        int end = line::lineEnd(el_, r);
        int tailEnd = end < 0 ? count() : end;  // the replaced move's continuation ends here
        int m1 = open + 1;
        int innerGroupEnd = m1 + 1;  // alternatives to the promoted move inside its variation
        while (innerGroupEnd < close && el_[at(innerGroupEnd)].isOpen()) {
            int c = line::matchClose(el_, innerGroupEnd);
            if (c < 0) return E_FAIL;
            innerGroupEnd = c + 1;
        }
        add(0, r);
        order.push_back(m1);
        add(r + 1, open);       // variations before the promoted one
        order.push_back(open);  // the replaced move with its continuation
        order.push_back(r);
        add(groupEnd, tailEnd);
        order.push_back(close);
        add(close + 1, groupEnd);  // variations after the promoted one
        add(m1 + 1, innerGroupEnd);
        add(innerGroupEnd, close);  // the promoted move's continuation
        add(tailEnd, count());
    }
    MoveElements moved;
    moved.reserve(el_.size());
    int newCursor = -1;
    for (size_t i = 0; i < order.size(); ++i) {
        // The cursor follows its element to its new index. rebuildPath then recomputes the path,
        // whose board moves are unchanged since the cursor's position is the same.
        if (order[i] == cursor_) newCursor = static_cast<int>(i);
        moved.push_back(std::move(el_[at(order[i])]));
    }
    el_ = std::move(moved);
    cursor_ = newCursor;
    rebuildPath();
    return S_OK;
}

// ---- queries ----

Status CPartitur::Moves(std::int32_t ix, std::int32_t* move) {
    if (!move) return E_POINTER;
    return guarded("Moves", [&] {
        decodePending();
        *move = 0;
        if (!inRange(ix)) return S_FALSE;
        *move = static_cast<std::int32_t>(packMove(el_[at(ix)].move));
        return S_OK;
    });
}

Status CPartitur::Count(std::int32_t* n) {
    if (!n) return E_POINTER;
    return guarded("Count", [&] {
        decodePending();
        *n = count();
        return S_OK;
    });
}

Status CPartitur::PlyNumber(std::int32_t ix, std::int32_t* ply) {
    if (!ply) return E_POINTER;
    return guarded("PlyNumber", [&] {
        decodePending();
        *ply = 0;
        if (!inRange(ix)) return S_FALSE;
        *ply = el_[at(ix)].ply;
        return S_OK;
    });
}

Status CPartitur::BracketLevel(std::int32_t ix, std::int32_t* level) {
    if (!level) return E_POINTER;
    return guarded("BracketLevel", [&] {
        decodePending();
        *level = 0;
        if (!inRange(ix)) return S_FALSE;
        // An open counts inside its variation and a close outside it. Example: [m0,(,v,)] gives
        // levels 0,1,1,0.
        int depth = 0;
        for (int j = 0; j <= ix; ++j)
            depth += el_[at(j)].isOpen() ? 1 : el_[at(j)].isClose() ? -1 : 0;
        *level = depth;
        return S_OK;
    });
}

Status CPartitur::ValidMoves(std::int32_t ix, std::int32_t* out) {
    if (!out) return E_POINTER;
    return guarded("ValidMoves", [&] {
        decodePending();
        *out = 0;
        // Index -1 asks for the number of legal moves in the current position. Other indices
        // select one of those moves, packed.
        if (ix == -1) {
            *out = board_->legalMoveCount();
            return S_OK;
        }
        auto moves = board_->legalMoves();
        if (ix < 0 || ix >= static_cast<int>(moves.size())) return S_FALSE;
        *out = static_cast<std::int32_t>(packMove(moves[at(ix)]));
        return S_OK;
    });
}

Status CPartitur::ValidateMove(std::string_view text, std::int32_t* move) {
    if (!move) return E_POINTER;
    return guarded("ValidateMove", [&] {
        decodePending();
        *move = 0;
        if (text.empty()) return E_INVALIDARG;
        EVAR mv{};
        // Only a text that matches exactly one legal move is accepted.
        if (board_->matchMove(text, mv) != 1) return S_FALSE;
        *move = static_cast<std::int32_t>(packMove(mv));
        return S_OK;
    });
}

Status CPartitur::CurrentColor(std::int16_t* color) {
    if (!color) return E_POINTER;
    return guarded("CurrentColor", [&] {
        decodePending();
        *color = static_cast<std::int16_t>(board_->sideToMove());
        return S_OK;
    });
}

Status CPartitur::get_StartPosition(std::string* fen) {
    if (!fen) return E_POINTER;
    return guarded("get_StartPosition", [&] {
        decodePending();
        *fen = board_->fen(board_->start());
        return S_OK;
    });
}

Status CPartitur::put_StartPosition(std::string_view) {
    return guarded("put_StartPosition", [&] { return S_OK; });
}

Status CPartitur::get_Position(std::string* fen) {
    if (!fen) return E_POINTER;
    return guarded("get_Position", [&] {
        decodePending();
        *fen = board_->fen(board_->current());
        return S_OK;
    });
}

Status CPartitur::put_Position(std::string_view fen) {
    return guarded("put_Position", [&] {
        CHSBRD pos{};
        // A Chess960 board reads only the Chess960 form. A standard board falls back to it, so
        // FENs with castling by rook file still load.
        if (board_->chess960()) {
            chess::CastlingFiles files;
            if (chess::readFen960(fen, pos, files) != 0) return S_FALSE;
            if (!board_->setPosition960(pos, files)) return E_FAIL;
        } else if (board_->readFen(fen, pos)) {
            if (!board_->setPosition(pos)) return E_FAIL;
        } else {
            // Castling by rook file (Shredder-FEN) exists only in Chess960.
            chess::CastlingFiles files;
            if (chess::readFen960(fen, pos, files) != 0) return S_FALSE;
            if (!board_->setPosition960(pos, files)) return E_FAIL;
        }
        // A new start position empties the game, so the cursor returns to before the first move.
        el_.clear();
        pendingRecord_.clear();
        pendingScores_.clear();
        path_.clear();
        cursor_ = -1;
        startSet_ = true;
        return S_OK;
    });
}

Status CPartitur::FindPosition(std::int32_t ix, std::string_view fen, std::int32_t* index) {
    if (!index) return E_POINTER;
    return guarded("FindPosition", [&] {
        decodePending();
        *index = -2;
        CHSBRD pos{};
        // Element keys hold positions after moves, so -1 stands for the start position. Otherwise
        // the search runs from ix to the end in storage order, across all variations.
        if (ix < -1 || ix >= count() || !board_->readFen(fen, pos)) return E_INVALIDARG;
        PositionKeys k = board_->keysOf(pos);
        if (ix == -1 && k == board_->startKeys()) {
            *index = -1;
            return S_OK;
        }
        for (int j = std::max(ix, 0); j < count(); ++j) {
            const auto& e = el_[at(j)];
            if (e.isMove() && e.key32 == k.key32 && e.key16 == k.key16) {
                *index = j;
                return S_OK;
            }
        }
        return E_FAIL;
    });
}

// Counts earlier positions on the current path equal to the present one, using the position before
// each move. S_OK means at least two such matches. The scan stops at a capture or at a move whose
// low three flag bits equal 1.
Status CPartitur::repetitionLocked() const {
    PositionKeys now = board_->keys();
    int seen = 0;
    for (int i = static_cast<int>(path_.size()) - 1; i >= 0; --i) {
        const EVAR& m = el_[at(path_[at(i)])].move;
        if (m.capture != 0 || (m.flags & 7) == 1) break;  // nothing before it can recur
        PositionKeys before = board_->startKeys();
        if (i > 0) {
            const auto& p = el_[at(path_[at(i - 1)])];
            before = PositionKeys{p.key32, p.key16};
        }
        if (before == now) ++seen;
    }
    return seen >= 2 ? S_OK : S_FALSE;
}

}  // namespace zw
