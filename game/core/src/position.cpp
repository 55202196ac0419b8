/*
 * Keeps a chess position on a padded 0x88 board, along with per-side piece lists, per-file pawn
 * counts, material totals and two incremental hash keys, and plays moves forward and back.
 * setPositionAs checks and loads a CHSBRD, and recompute derives every incremental field from the
 * cells. After that, doMove and undoInternal keep those fields in step: doMove first saves the
 * scalar state in an undo record, and undoInternal copies it back and reverses only the board,
 * lists and pawn counts. Slot 0 of the undo stack describes the loaded position itself, so
 * undoTop_ counts the moves played. makeMove, makeMatchingMove and undoMove wrap these with
 * deferOrder and entered().
 */
#include "zw/chess/position.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "board_tables.h"

namespace zw::chess {

using detail::kCastleMasks;
using detail::kMaterial;

// Orders moves by origin, then target, then promotion piece. The 0x77 mask drops the off-board
// bits, and no other flag bits or the capture take part, so two encodings of one move compare
// equal.
int compareMoves(const EVAR& a, const EVAR& b) {
    const int fa = a.from & 0x77, fb = b.from & 0x77;
    if (fa != fb) return fa < fb ? -1 : 1;
    const int ta = a.to & 0x77, tb = b.to & 0x77;
    if (ta != tb) return ta < tb ? -1 : 1;
    const int pa = a.flags & kPromoMask, pb = b.flags & kPromoMask;
    if (pa != pb) return pa < pb ? -1 : 1;
    return 0;
}

bool sameMove(const EVAR& a, const EVAR& b) {
    return compareMoves(a, b) == 0;
}

// undo_ starts with kUndoGrowth records, so slot 0 exists before any position is set.
ChessPosition::ChessPosition() : undo_(kUndoGrowth), pool_{}, toMoves_{} {}

// pool_ and toMoves_ are zeroed here because the assignment never copies them; it rebuilds the
// list inside pool_.
ChessPosition::ChessPosition(const ChessPosition& other) : pool_{}, toMoves_{} {
    *this = other;
}

ChessPosition& ChessPosition::operator=(const ChessPosition& other) {
    // Self-assignment returns early; otherwise the rebuild below would clear next links while
    // walking the same nodes.
    if (this == &other) return *this;
    std::memcpy(cells_, other.cells_, sizeof cells_);
    side_ = other.side_;
    castle_ = other.castle_;
    fifty_ = other.fifty_;
    chess960_ = other.chess960_;
    files_ = other.files_;
    std::memcpy(list_sq_, other.list_sq_, sizeof list_sq_);
    nlist_[0] = other.nlist_[0];
    nlist_[1] = other.nlist_[1];
    std::memcpy(index_, other.index_, sizeof index_);
    std::memcpy(pawns_, other.pawns_, sizeof pawns_);
    material_[0] = other.material_[0];
    material_[1] = other.material_[1];
    key32_ = other.key32_;
    key16_ = other.key16_;
    start_ = other.start_;
    startKeys_ = other.startKeys_;
    undo_ = other.undo_;
    undoTop_ = other.undoTop_;
    reference_ = other.reference_;
    listValid_ = other.listValid_;
    orderPending_ = other.orderPending_;
    orderLog_ = other.orderLog_;
    std::memcpy(anchorLists_, other.anchorLists_, sizeof anchorLists_);
    std::memcpy(anchorIndex_, other.anchorIndex_, sizeof anchorIndex_);
    // toSquare_ is not taken from other but reset to -1.
    toSquare_ = -1;
    // The list lives in the pool: copy the nodes and point the links at our own.
    list_.count = other.list_.count;
    list_.first = nullptr;
    // link always points at the pointer to fill next, so the head and each later node are linked
    // by one path and the list order is kept.
    MoveNode** link = &list_.first;
    int used = 0;
    for (const MoveNode* n = other.list_.first; n; n = n->next) {
        MoveNode* mine = &pool_[used++];
        mine->move = n->move;
        mine->next = nullptr;
        *link = mine;
        link = &mine->next;
    }
    return *this;
}

void ChessPosition::reset() {
    CHSBRD s{};
    // CHSBRD boards are indexed rank * 8 + file, so White fills 0..15 and Black fills 48..63.
    static constexpr int back[8] = {kRook, kKnight, kBishop, kQueen,
                                    kKing, kBishop, kKnight, kRook};
    for (int f = 0; f < 8; ++f) {
        s.board[f] = pieceCode(back[f], kWhiteSide);
        s.board[8 + f] = pieceCode(kPawn, kWhiteSide);
        s.board[48 + f] = pieceCode(kPawn, kBlackSide);
        s.board[56 + f] = pieceCode(back[f], kBlackSide);
    }
    // The remaining fields stay zero from the value-initialization; the result of setPosition is
    // not checked here.
    s.ply_no = 1;
    setPosition(s);
}

int ChessPosition::setPosition(const CHSBRD& s) {
    // Standard chess: chess960_ off, with the standard castling files.
    return setPositionAs(s, false, kStandardFiles);
}

int ChessPosition::setPosition(const CHSBRD& s, const CastlingFiles& files) {
    for (int side = 0; side < 2; ++side) {
        // Each king and rook file must lie in -1..7; anything else is refused with -1 before the
        // board is touched.
        if (files.king[side] < -1 || files.king[side] > 7) return -1;
        for (int wing = 0; wing < 2; ++wing)
            if (files.rook[side][wing] < -1 || files.rook[side][wing] > 7) return -1;
    }
    return setPositionAs(s, true, files);
}

int ChessPosition::setPositionAs(const CHSBRD& s, bool chess960, const CastlingFiles& files) {
    // Every failure returns -1 and leaves the current position unchanged, because the board is
    // built in a local buffer first.
    if (s.color > 1) return -1;
    std::uint8_t cells[256] = {};
    std::uint8_t* b = cells + kPad;
    int kings[2] = {0, 0}, pieces[2] = {0, 0}, kingSq[2] = {0, 0};
    for (int i = 0; i < 64; ++i) {
        const std::uint8_t c = s.board[i];
        if (c == 0) continue;
        if (!detail::isPieceCode(c)) return -1;
        const int side = (c & kBlackBit) ? 1 : 0;
        // Converts rank * 8 + file to 0x88: i = 12 (rank 1, file 4) becomes (1 << 4) | 4 = 0x14.
        const int sq = ((i >> 3) << 4) | (i & 7);
        b[sq] = c;
        ++pieces[side];
        if ((c & 7) == kKing) {
            ++kings[side];
            kingSq[side] = sq;
        }
    }
    // Exactly one king per side, and at most 32 men per side.
    if (kings[0] != 1 || kings[1] != 1 || pieces[0] > 32 || pieces[1] > 32) return -1;
    // The side that has just moved may not stand in check.
    if (detail::attackedOn(b, kingSq[s.color ^ 1], s.color)) return -1;

    std::memcpy(cells_, cells, sizeof cells_);
    side_ = s.color;
    castle_ = s.castle;
    chess960_ = chess960;
    files_ = files;
    fifty_ = s.fifty_moves;
    start_ = s;
    undoTop_ = 0;
    // Makes sure slot 0 exists even if undo_ holds no records.
    if (undo_.empty()) undo_.resize(kUndoGrowth);
    // recompute needs cells_, side_ and castle_ set first, since key32_ folds in both the side and
    // the castling state.
    recompute();
    orderLog_.clear();
    UndoRecord base{};
    base.castle = castle_;
    base.fifty = fifty_;
    base.material[0] = material_[0];
    base.material[1] = material_[1];
    base.key32 = key32_;
    base.key16 = key16_;
    const int ep = s.ep_flag;
    // ep_flag is the square the pawn passed. With Black to move it must lie on 0x20..0x27, and
    // White's double step is rebuilt as the base record's move: ep 0x24 gives from 0x14, to 0x34.
    // Values outside both ranges leave base.move zero.
    if (s.color == 1 && ep >= 0x20 && ep <= 0x27) {
        base.move =
            EVAR{static_cast<std::uint8_t>(ep - 16), static_cast<std::uint8_t>(ep + 16), kPawn, 0};
    } else if (s.color == 0 && ep >= 0x50 && ep <= 0x57) {
        base.move =
            EVAR{static_cast<std::uint8_t>(ep + 16), static_cast<std::uint8_t>(ep - 16), kPawn, 0};
    }
    undo_[0] = base;
    // Taken after recompute, so these keys match the loaded position.
    startKeys_ = PositionKeys{key32_, key16()};
    entered();
    return 0;
}

void ChessPosition::recompute() {
    // nlist_ starts at 1 because slot 0 of each piece list is reserved for the king, whatever
    // order the squares are scanned in.
    std::memset(list_sq_, 0, sizeof list_sq_);
    std::memset(index_, 0, sizeof index_);
    std::memset(pawns_, 0, sizeof pawns_);
    nlist_[0] = nlist_[1] = 1;
    material_[0] = material_[1] = 0;
    key32_ = 0;
    key16_ = 0;
    // Scans 0..0x77, skipping 0x88 off-board squares; pieces other than kings get list slots in
    // scan order.
    for (int sq = 0; sq < 0x78; ++sq) {
        if (sq & 0x88) continue;
        const std::uint8_t c = at(sq);
        if (!c) continue;
        const int side = (c & kBlackBit) ? 1 : 0;
        const int type = c & 7;
        if (type == kKing) {
            list_sq_[side][0] = static_cast<std::uint8_t>(sq);
            index_[sq] = 0;
        } else {
            list_sq_[side][nlist_[side]] = static_cast<std::uint8_t>(sq);
            index_[sq] = static_cast<std::uint8_t>(nlist_[side]++);
        }
        // pawns_ holds a pawn count per side and file, at side * 8 + file.
        if (type == kPawn) ++pawns_[side * 8 + (sq & 7)];
        material_[side] += kMaterial[type];
        const int k = pieceKeyIndex(sq, c);
        key32_ ^= kKeyTable32[k];
        key16_ ^= kKeyTable16[k];
    }
    // Castling is folded into key32_ only, and key32_ is complemented when Black is to move;
    // key16_ depends on the pieces alone. doMove keeps the same scheme by complementing after
    // every move.
    key32_ ^= castleKey(castle_);
    if (side_) key32_ = ~key32_;
}

void ChessPosition::getPosition(CHSBRD& out) const {
    for (int i = 0; i < 64; ++i) out.board[i] = at(((i >> 3) << 4) | (i & 7));
    out.castle = castle_;
    out.fifty_moves = fifty_;
    out.color = static_cast<std::uint8_t>(side_);
    // The ply number is the loaded one and does not advance with moves played.
    out.ply_no = start_.ply_no;
    out.ep_flag = 0;
    // The top undo record, which is the base record when no move has been played, shows whether a
    // double pawn step just happened; the low flag bits carry the moved piece type.
    const EVAR& m = lastUndo().move;
    if ((m.flags & 7) == kPawn) {
        // A two-rank advance by the tested piece code, up (to == from + 32) or down, reports the
        // skipped square as ep_flag; otherwise it stays 0.
        if (at(m.to) == 0x11 && m.to == m.from + 32)
            out.ep_flag = static_cast<std::uint8_t>(m.from + 16);
        else if (at(m.to) == 0x09 && m.to + 32 == m.from)
            out.ep_flag = static_cast<std::uint8_t>(m.from - 16);
    }
}

bool ChessPosition::attackedByWhite(int square) const {
    // Squares with any bit outside 0x77 give false before attackedOn reads the board.
    return !(square & ~0x77) && detail::attackedOn(board(), square, kWhiteSide);
}

bool ChessPosition::attackedByBlack(int square) const {
    return !(square & ~0x77) && detail::attackedOn(board(), square, kBlackSide);
}

bool ChessPosition::inCheck(int side) const {
    // An out-of-range side gives false; otherwise the king square comes from slot 0 of that side's
    // list.
    if (side != 0 && side != 1) return false;
    return detail::attackedOn(board(), list_sq_[side][0], side ^ 1);
}

bool ChessPosition::makeMove(const MoveNode* node) {
    // The list is built if needed, and only a node of the current list, matched by address, is
    // played; a pointer from an earlier list is reported on stderr and nothing changes.
    ensureList();
    for (const MoveNode* n = list_.first; n; n = n->next) {
        if (n == node) {
            doMove(n->move);
            entered();
            return true;
        }
    }
    std::fprintf(stderr, "ChessPosition::makeMove: the node is not in the current move list\n");
    return false;
}

int ChessPosition::makeMatchingMove(const EVAR& move) {
    // With a built list this is a linear search by sameMove; no match returns -1 with the position
    // unchanged.
    if (listValid_) {
        for (const MoveNode* n = list_.first; n; n = n->next) {
            if (sameMove(n->move, move)) {
                doMove(n->move);
                entered();
                return 0;
            }
        }
        return -1;
    }
    EVAR moves[kMaxMovesTo];
    // Without a list, only legal moves onto the target are generated, limited to the piece type in
    // the low flag bits (1u << type), which avoids a full generation.
    const int count = legalMovesTo(move.to & 0x77, moves, 1u << (move.flags & 7));
    for (int i = 0; i < count; ++i) {
        if (sameMove(moves[i], move)) {
            // The generated move is logged and played, since it carries the full flags rather than
            // the caller's.
            deferOrder(&moves[i]);
            doMove(moves[i]);
            entered();
            return 0;
        }
    }
    return -1;
}

void ChessPosition::undoMove() {
    if (undoTop_ == 0) return;
    // Must run before undoInternal: with a null move, deferOrder logs undo_[undoTop_].move, the
    // move about to be taken back.
    deferOrder(nullptr);
    undoInternal();
    entered();
}

void ChessPosition::setReferenceFilter(bool on) {
    reference_ = on;
    // A list that is already built is regenerated at once so it reflects the new filter.
    if (listValid_) generate();
}

void ChessPosition::deferOrder(const EVAR* move) {
    // Logs at most once per request, because it clears orderPending_.
    if (!orderPending_) return;
    if (orderLog_.empty()) {
        // The first entry of a log also snapshots the piece lists and index as they stand before
        // any logged change.
        std::memcpy(anchorLists_, list_sq_, sizeof anchorLists_);
        std::memcpy(anchorIndex_, index_, sizeof anchorIndex_);
    }
    orderLog_.push_back(OrderOp{move ? *move : undo_[undoTop_].move, move == nullptr});
    orderPending_ = false;
}

void ChessPosition::removeFromList(int side, int square) {
    std::uint8_t* l = list_sq_[side];
    // Shifts the later entries down one slot and reindexes them, so the remaining pieces keep
    // their relative order.
    const int n = --nlist_[side];
    for (int i = index_[square]; i < n; ++i) {
        l[i] = l[i + 1];
        index_[l[i]] = static_cast<std::uint8_t>(i);
    }
}

void ChessPosition::addToList(int side, int square) {
    // Appends at the end of the side's list.
    list_sq_[side][nlist_[side]] = static_cast<std::uint8_t>(square);
    index_[square] = static_cast<std::uint8_t>(nlist_[side]++);
}

// Rotates the square to the last slot, shifting the pieces after it down one.
void ChessPosition::moveToEnd(int side, int square) {
    std::uint8_t* l = list_sq_[side];
    const int last = nlist_[side] - 1;
    for (int i = index_[square]; i < last; ++i) {
        l[i] = l[i + 1];
        index_[l[i]] = static_cast<std::uint8_t>(i);
    }
    l[last] = static_cast<std::uint8_t>(square);
    index_[square] = static_cast<std::uint8_t>(last);
}

void ChessPosition::moveInList(int side, int from, int to) {
    // The piece keeps its slot; only the square stored there and the target's index change.
    const int i = index_[from];
    list_sq_[side][i] = static_cast<std::uint8_t>(to);
    index_[to] = static_cast<std::uint8_t>(i);
}

void ChessPosition::pushUndo(const EVAR& m) {
    // Pre-increment: slot 0 is the base record, so the first move goes to slot 1. Storage grows by
    // kUndoGrowth when the top reaches the end.
    if (++undoTop_ == static_cast<int>(undo_.size())) undo_.resize(undo_.size() + kUndoGrowth);
    UndoRecord& r = undo_[undoTop_];
    r.move.from = m.from & 0x77;
    r.move.to = m.to & 0x77;
    r.move.flags = m.flags;
    r.move.capture = m.capture;
    // The scalar state before the move is saved whole, so undoInternal restores it by copying;
    // doMove then overwrites capture with the actual captured code.
    r.castle = castle_;
    r.fifty = fifty_;
    r.material[0] = material_[0];
    r.material[1] = material_[1];
    r.key32 = key32_;
    r.key16 = key16_;
}

void ChessPosition::doMove(const EVAR& m) {
    pushUndo(m);
    const int us = side_, them = us ^ 1;
    const int from = m.from & 0x77, to = m.to & 0x77;
    const std::uint8_t piece = at(from);
    std::uint8_t castle = castle_;
    // The counter stops at 255 instead of wrapping.
    if (fifty_ < 255) ++fifty_;
    // flip XORs a piece on a square into both keys; applying it twice for the same piece and
    // square cancels.
    auto flip = [this](int sq, std::uint8_t code) {
        const int k = pieceKeyIndex(sq, code);
        key32_ ^= kKeyTable32[k];
        key16_ ^= kKeyTable16[k];
    };
    // In chess960 a castling move's target is the rook's square, so the wing comes from comparing
    // the rook's file with the king's.
    if ((m.flags & kCastling) && chess960_) {
        const bool kingSide = (to & 7) > (from & 7);
        castle |= kingSide ? (us ? 0xB0 : 0x0B) : (us ? 0xE0 : 0x0E);
        castle960(us, from, to, false);
    } else if (m.flags & kCastling) {
        int rf, rt;
        // Here to is the king's target: e1 (0x04) to g1 (0x06) moves the rook from 0x07 to 0x05,
        // and e1 to c1 (0x02) moves it from 0x00 to 0x03.
        if (to > from) {
            rf = from + 3;
            rt = from + 1;
            castle |= us ? 0xB0 : 0x0B;
        } else {
            rf = from - 4;
            rt = from - 1;
            castle |= us ? 0xE0 : 0x0E;
        }
        const std::uint8_t rook = at(rf);
        at(from) = 0;
        at(to) = piece;
        moveInList(us, from, to);
        at(rf) = 0;
        at(rt) = rook;
        moveInList(us, rf, rt);
        flip(from, piece);
        flip(to, piece);
        flip(rf, rook);
        flip(rt, rook);
    } else if (m.flags & kEnPassant) {
        // The captured pawn stands behind the target: White e5xd6 (to 0x53) takes the pawn on
        // 0x43.
        const int cs = to + (us == 0 ? -16 : 16);
        const std::uint8_t cap = at(cs);
        undo_[undoTop_].move.capture = cap;
        removeFromList(them, cs);
        at(cs) = 0;
        flip(cs, cap);
        material_[them] -= kMaterial[kPawn];
        --pawns_[them * 8 + (cs & 7)];
        at(from) = 0;
        at(to) = piece;
        moveInList(us, from, to);
        flip(from, piece);
        flip(to, piece);
        --pawns_[us * 8 + (from & 7)];
        ++pawns_[us * 8 + (to & 7)];
        fifty_ = 0;
    } else {
        const std::uint8_t cap = at(to);
        undo_[undoTop_].move.capture = cap;
        if (cap) {
            // The captured piece is removed first, because moveInList will overwrite index_[to]
            // with the mover's slot.
            removeFromList(them, to);
            flip(to, cap);
            material_[them] -= kMaterial[cap & 7];
            if ((cap & 7) == kPawn) --pawns_[them * 8 + (to & 7)];
            fifty_ = 0;
        }
        std::uint8_t placed = piece;
        if ((piece & 7) == kPawn) {
            fifty_ = 0;
            const int promo = (m.flags >> 4) & 7;
            if (promo) {
                // The promoted pawn leaves its file count, and since placed differs from piece,
                // the keys drop the pawn on from and add the new piece on to.
                placed = pieceCode(promo, us);
                material_[us] += kMaterial[promo] - kMaterial[kPawn];
                --pawns_[us * 8 + (from & 7)];
            } else if ((from & 7) != (to & 7)) {
                --pawns_[us * 8 + (from & 7)];
                ++pawns_[us * 8 + (to & 7)];
            }
        }
        at(from) = 0;
        at(to) = placed;
        moveInList(us, from, to);
        flip(from, piece);
        flip(to, placed);
        // Leaving or landing on a back-rank king or rook square costs rights: chess960 checks the
        // loaded files for the mover's origin and the opponent's target, and standard chess uses
        // tables indexed by side and square.
        if (chess960_)
            castle |= castleBits960(us, from) | castleBits960(them, to);
        else
            castle |= kCastleMasks.from[us][from] | kCastleMasks.to[us][to];
    }
    // Castling keys change only when the rights did; the side complement follows in every case.
    if (castle != castle_) {
        key32_ ^= castleKey(castle_) ^ castleKey(castle);
        castle_ = castle;
    }
    key32_ = ~key32_;
    side_ = them;
}

void ChessPosition::undoInternal() {
    // The record is copied before undoTop_ drops, and side_ is flipped first so us is the side
    // that made the move.
    const UndoRecord r = undo_[undoTop_--];
    side_ ^= 1;
    const int us = side_, them = us ^ 1;
    castle_ = r.castle;
    fifty_ = r.fifty;
    material_[0] = r.material[0];
    material_[1] = r.material[1];
    key32_ = r.key32;
    key16_ = r.key16;
    const int from = r.move.from, to = r.move.to;
    // The keys were already restored from the record, so castle960 runs with undo set and leaves
    // them alone.
    if ((r.move.flags & kCastling) && chess960_) {
        castle960(us, from, to, true);
    } else if (r.move.flags & kCastling) {
        const bool kingSide = to > from;
        const int rf = kingSide ? from + 3 : from - 4;
        const int rt = kingSide ? from + 1 : from - 1;
        at(from) = at(to);
        at(to) = 0;
        moveInList(us, to, from);
        at(rf) = at(rt);
        at(rt) = 0;
        moveInList(us, rt, rf);
    } else if (r.move.flags & kEnPassant) {
        const int cs = to + (us == 0 ? -16 : 16);
        at(from) = at(to);
        at(to) = 0;
        moveInList(us, to, from);
        ++pawns_[us * 8 + (from & 7)];
        --pawns_[us * 8 + (to & 7)];
        // The captured pawn's code comes back from the record, and the pawn is appended to its
        // side's list.
        at(cs) = r.move.capture;
        addToList(them, cs);
        ++pawns_[them * 8 + (cs & 7)];
    } else {
        const std::uint8_t placed = at(to);
        std::uint8_t piece = placed;
        // A promotion turns the placed piece back into a pawn of us and restores its file count,
        // since the promoted piece was never counted in pawns_.
        if (r.move.flags & kPromoMask) {
            piece = pieceCode(kPawn, us);
            ++pawns_[us * 8 + (from & 7)];
        } else if ((piece & 7) == kPawn && (from & 7) != (to & 7)) {
            ++pawns_[us * 8 + (from & 7)];
            --pawns_[us * 8 + (to & 7)];
        }
        at(from) = piece;
        at(to) = r.move.capture;
        moveInList(us, to, from);
        if (r.move.capture) {
            // addToList appends, so a restored capture takes the last slot of its list rather than
            // its old one, and list order can differ after a take-back.
            addToList(them, to);
            if ((r.move.capture & 7) == kPawn) ++pawns_[them * 8 + (to & 7)];
        }
    }
}

std::uint8_t ChessPosition::castleBits960(int side, int square) const {
    // Only the side's own back rank (rank 0 for White, 7 for Black) can cost rights; a file of -1
    // never matches.
    if ((square >> 4) != (side ? 7 : 0)) return 0;
    const int file = square & 7;
    std::uint8_t bits = 0;
    if (file == files_.king[side]) bits |= kingMovedBit(side);
    for (int wing = 0; wing < 2; ++wing)
        if (file == files_.rook[side][wing]) bits |= rookMovedBit(side, wing);
    return bits;
}

void ChessPosition::castle960(int side, int kingFrom, int rookFrom, bool undo) {
    const int rank = kingFrom & 0x70;
    // wing is 1 when the rook's file is above the king's, and it indexes the target-file tables.
    const int wing = (rookFrom & 7) > (kingFrom & 7) ? 1 : 0;
    const int kingTo = rank | kCastleKingFile[wing], rookTo = rank | kCastleRookFile[wing];
    // The four squares may overlap (a king or rook already on its target), so
    // both pieces leave before either lands, and their list slots are taken first.
    const int kf = undo ? kingTo : kingFrom, rf = undo ? rookTo : rookFrom;
    const int kt = undo ? kingFrom : kingTo, rt = undo ? rookFrom : rookTo;
    // Example: king f1 and rook g1 castling on the king side swap squares; placing the king first
    // would overwrite the rook.
    const std::uint8_t king = at(kf), rook = at(rf);
    const std::uint8_t ki = index_[kf], ri = index_[rf];
    at(kf) = 0;
    at(rf) = 0;
    at(kt) = king;
    at(rt) = rook;
    list_sq_[side][ki] = static_cast<std::uint8_t>(kt);
    list_sq_[side][ri] = static_cast<std::uint8_t>(rt);
    index_[kt] = ki;
    index_[rt] = ri;
    if (undo) return;
    // When a piece already stands on its target, its two terms cancel and leave the keys unchanged
    // for it.
    for (const auto& [sq, code] : {std::pair{kf, king}, {kt, king}, {rf, rook}, {rt, rook}}) {
        const int k = pieceKeyIndex(sq, code);
        key32_ ^= kKeyTable32[k];
        key16_ ^= kKeyTable16[k];
    }
}

}  // namespace zw::chess
