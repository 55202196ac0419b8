#pragma once
// ChessPosition: the chess core. A 0x88 board with piece lists, incremental
// material and keys, an undo stack and the current legal move list, built for
// replaying whole games and walking book lines quickly.
//
// Decisions where the rules leave room:
// - setPosition also refuses a snapshot with more than one king of a side, more
//   than 32 pieces of a side, a byte on the board that is no piece code, or a
//   `color` other than 0 and 1: each would break the piece lists or index past
//   them.
// - The synthetic double step of setPosition is recorded only when `ep_flag`
//   lies on the rank the side not to move passes over (rank 3 with Black to
//   move, rank 6 with White to move); an en-passant capture is generated only
//   when the double-stepped pawn really stands beyond the empty target square.
// - Castling is generated only while the king stands on its home square, even if
//   a snapshot's castle byte claims otherwise.
// - The half-move clock stops at 255 instead of wrapping.
// - A Chess960 position (setPosition with castling files) records castling as
//   the king taking its own rook; the quick counters that know standard
//   castling only are bypassed there (see zw/chess/castling.h).
//
// The legal move list is built on first use after each move, so replaying a game
// from move texts (legalMovesTo, makeMatchingMove) never builds it. Building a
// list leaves captured pieces moved to the end of their piece list (the order the
// plain make/test/unmake filter leaves). A position left without its list owes
// that reordering: the moves made and taken back meanwhile are logged, and the
// first reader of the order (a list, pieceList, perft) replays them with it, so
// every list comes out in the same order as if each had been built.
// Because of this, even the const accessors may finish pending work: a position
// is not for concurrent use, const or not.
#include <cstdint>
#include <vector>

#include "zw/chess/castling.h"
#include "zw/chess/keys.h"
#include "zw/engine/chess_records.h"

namespace zw::chess {

enum PieceType : int { kNoPiece = 0, kPawn = 1, kKnight, kBishop, kRook, kQueen, kKing };
enum Side : int { kWhiteSide = 0, kBlackSide = 1 };

inline constexpr std::uint8_t kWhiteBit = 0x10;
inline constexpr std::uint8_t kBlackBit = 0x08;
inline constexpr std::uint8_t kLeaperBit = 0x20;
inline constexpr std::uint8_t kOrthoBit = 0x40;
inline constexpr std::uint8_t kDiagBit = 0x80;

// Piece code of a type (1..6) and side (0 White, 1 Black); 0 for anything else.
constexpr std::uint8_t pieceCode(int type, int side) {
    constexpr std::uint8_t white[7] = {0, 0x11, 0x32, 0x93, 0x54, 0xD5, 0xF6};
    if (type < 1 || type > 6 || (side != 0 && side != 1)) return 0;
    return side == 0 ? white[type] : static_cast<std::uint8_t>(white[type] - 8);
}

// Move-record bits.
inline constexpr std::uint8_t kFileMark = 0x08;   // from: write the origin file
inline constexpr std::uint8_t kRankMark = 0x80;   // from: write the origin rank
inline constexpr std::uint8_t kCheckBit = 0x80;   // to: gives check
inline constexpr std::uint8_t kMateBits = 0x88;   // to: gives checkmate
inline constexpr std::uint8_t kEnPassant = 0x08;  // flags
inline constexpr std::uint8_t kPromoMask = 0x70;  // flags: promotion type << 4
inline constexpr std::uint8_t kCastling = 0x80;   // flags

// Order for sorting: origin, destination, promotion piece (marks ignored).
int compareMoves(const EVAR& a, const EVAR& b);
// The same move, whatever notation and check marks the records carry.
bool sameMove(const EVAR& a, const EVAR& b);

struct MoveNode {
    MoveNode* next;
    EVAR move;
};

struct MoveList {
    int count = 0;
    MoveNode* first = nullptr;
};

// One made move. `key16` is the raw XOR (it may be 0; key16() reports 0 as 1).
struct UndoRecord {
    EVAR move{};  // squares masked with 0x77
    std::uint8_t castle = 0;
    std::uint8_t fifty = 0;
    std::uint32_t material[2] = {0, 0};
    std::uint32_t key32 = 0;
    std::uint16_t key16 = 0;
};

class ChessPosition {
  public:
    static constexpr int kUndoGrowth = 400;
    // Room for every pseudo-legal list a position setPosition accepts can have
    // (at most 32 pieces a side: 31 queens and a king stay below 1024 moves).
    static constexpr int kPoolNodes = 1024;

    ChessPosition();
    ChessPosition(const ChessPosition& other);
    ChessPosition& operator=(const ChessPosition& other);

    void reset();
    // 0 on success, -1 when rejected (the previous state stays whole).
    int setPosition(const CHSBRD& snapshot);
    // A Chess960 position: castling moves are the king taking its own rook, from
    // the files given (a file out of 0..7 is rejected).
    int setPosition(const CHSBRD& snapshot, const CastlingFiles& files);
    bool chess960() const { return chess960_; }
    const CastlingFiles& castlingFiles() const { return files_; }
    void getPosition(CHSBRD& out) const;
    const CHSBRD& startSnapshot() const { return start_; }
    PositionKeys startKeys() const { return startKeys_; }

    // The current legal moves: non-captures, then captures, each newest first,
    // check bits set. Notation routines may reorder it and set marks.
    MoveList& legalMoves() {
        ensureList();
        return list_;
    }
    const MoveList& legalMoves() const {
        const_cast<ChessPosition*>(this)->ensureList();
        return list_;
    }
    // Upper bound of the legal moves that end on one square.
    static constexpr int kMaxMovesTo = 128;
    static constexpr unsigned kAllKinds = 0x7E;  // bit 1 << type for pawn .. king
    // The legal moves that end on `square` of the piece kinds in `kinds`
    // (castling as the king's move), check bits set, in no particular order;
    // writes them to `out` (kMaxMovesTo entries) and returns how many. Builds no
    // list.
    int legalMovesTo(int square, EVAR* out, unsigned kinds = kAllKinds);
    // Number of legal moves that sort before `move` in compareMoves order.
    int legalMovesBefore(const EVAR& move);
    // legalMovesBefore, then plays `move` as makeMatchingMove would; `played` is
    // false (and nothing changes) when it is not legal. One pass for both, for
    // replaying stored games whose move codes are still to be worked out.
    int legalMovesBeforeThenPlay(const EVAR& move, bool& played);
    bool hasLegalMoves();

    // Plays a node of the current list. Returns false (and changes nothing) for a
    // node that is not in the list.
    bool makeMove(const MoveNode* node);
    // Plays the first legal move equal to `move` (squares and promotion piece):
    // 0, or -1 when there is none.
    int makeMatchingMove(const EVAR& move);
    // Takes back the last move made since the start position, if any.
    void undoMove();

    bool attackedByWhite(int square) const;
    bool attackedByBlack(int square) const;
    bool inCheck(int side) const;

    static PositionKeys keysOf(const CHSBRD& snapshot) { return chess::keysOf(snapshot); }

    int sideToMove() const { return side_; }
    std::uint8_t castleByte() const { return castle_; }
    std::uint8_t halfMoveClock() const { return fifty_; }
    std::uint32_t key32() const { return key32_; }
    std::uint16_t key16() const { return key16_ == 0 ? std::uint16_t{1} : key16_; }
    // The top of the undo stack (the base record when no move was made).
    const UndoRecord& lastUndo() const { return undo_[undoTop_]; }
    // Number of moves that undoMove can take back.
    int movesMade() const { return undoTop_; }

    std::uint8_t pieceAt(int square) const { return (square & 0x88) ? 0 : at(square); }
    // Piece list of a side: entries 0 (the king) .. pieceCount(side).
    const std::uint8_t* pieceList(int side) const {
        const_cast<ChessPosition*>(this)->settleOrder();
        return list_sq_[side];
    }
    int pieceCount(int side) const { return nlist_[side] - 1; }
    int pawnsOnFile(int side, int file) const { return pawns_[side * 8 + file]; }
    std::uint32_t material(int side) const { return material_[side]; }

    // Leaf-node count of the legal move tree (the position is left unchanged).
    std::uint64_t perft(int depth);

    // Switches to the plain make/test/unmake legality filter (regenerates the
    // list). The results are identical; the tests compare both.
    void setReferenceFilter(bool on);

  private:
    int movesBefore(const EVAR& move, bool play, bool& played);
    struct Impl;
    friend struct Impl;
    std::uint8_t& at(int s) { return cells_[s + kPad]; }
    std::uint8_t at(int s) const { return cells_[s + kPad]; }
    const std::uint8_t* board() const { return cells_ + kPad; }
    std::uint8_t* board() { return cells_ + kPad; }

    void recompute();
    int setPositionAs(const CHSBRD& snapshot, bool chess960, const CastlingFiles& files);
    // The castle-byte bits a move from (side = mover) or onto (side = the other)
    // a square of a Chess960 position closes.
    std::uint8_t castleBits960(int side, int square) const;
    void castle960(int side, int kingFrom, int rookFrom, bool undo);
    void generate();
    void ensureList() {
        if (!listValid_) generate();
    }
    // Brings the piece lists to the order building every skipped list would have left.
    void settleOrder();
    void replayOrder();
    // Called before leaving the position by `move` (nullptr: by taking back).
    void deferOrder(const EVAR* move);
    void entered() {
        listValid_ = false;
        orderPending_ = true;
        toSquare_ = -1;
    }
    void doMove(const EVAR& m);
    void undoInternal();
    void pushUndo(const EVAR& m);
    void removeFromList(int side, int square);
    void addToList(int side, int square);
    void moveToEnd(int side, int square);
    void moveInList(int side, int from, int to);

    static constexpr int kPad = 64;  // lets leaper and pawn lookups run off the board
    std::uint8_t cells_[256] = {};
    int side_ = 0;
    std::uint8_t castle_ = 0;
    std::uint8_t fifty_ = 0;
    bool chess960_ = false;
    CastlingFiles files_ = kStandardFiles;
    std::uint8_t list_sq_[2][32] = {};
    int nlist_[2] = {0, 0};
    std::uint8_t index_[128] = {};
    int pawns_[16] = {};
    std::uint32_t material_[2] = {0, 0};
    std::uint32_t key32_ = 0;
    std::uint16_t key16_ = 0;

    CHSBRD start_{};
    PositionKeys startKeys_{};

    std::vector<UndoRecord> undo_;
    int undoTop_ = 0;

    MoveNode pool_[kPoolNodes];
    MoveList list_{};
    bool listValid_ = true;      // an empty position has its (empty) list
    bool orderPending_ = false;  // the reordering of the current position is not done yet
    bool reference_ = false;

    // Moves made (undo false) and taken back (undo true) since the piece lists
    // last had their true order, which `anchorLists_` and `anchorIndex_` hold.
    struct OrderOp {
        EVAR move;
        bool undo;
    };
    std::vector<OrderOp> orderLog_;
    std::uint8_t anchorLists_[2][32] = {};
    std::uint8_t anchorIndex_[128] = {};
    // The last answer of legalMovesTo: matching a text and playing the move ask twice.
    int toSquare_ = -1;
    unsigned toKinds_ = 0;
    int toCount_ = 0;
    EVAR toMoves_[kMaxMovesTo];
};

}  // namespace zw::chess
