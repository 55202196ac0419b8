/*
 * Reads and writes chess notation: moveToSan and markDisambiguation turn a move record into SAN,
 * the two matchMoveText forms find which legal moves a typed move text names, and readFen and
 * writeFen convert a board record to and from FEN. A move text is first parsed into a TextFilter,
 * which holds the destination, promotion, capture marks and an Origin saying how the start is
 * given. applyFilter then runs a chain of stable partitions through keep, so the fitting moves end
 * up at the head of the linked MoveList and their count is returned. Move squares use the 0x88
 * layout (rank << 4 | file), with marker bits above it masked off by & 0x77, while the FEN board
 * is a plain 64-byte array indexed rank * 8 + file. Castling rights are stored as lost-right bits,
 * and a move record with both squares 0xFF is written as a parenthesis instead of a move.
 */
#include "zw/chess/notation.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace zw::chess {
namespace {

// Indexed by piece type, pawn through king at 1 to 6, the order readFen counts them in; writeFen
// lowers the letter for black.
constexpr const char* kOutLetters = " PNBRQK";
// Each table gives its accepted letters at the same type positions; positions 0 and 1 are never
// read.
constexpr const char* kInLetters[6] = {"  NBRQK", "  nBrqk", "  PLTDK",
                                       "  pltDk", "  SLTDK", "  sltDk"};

// Read for every move text; a letter in several tables means the lowest piece.
constexpr auto kPieceOfLetter = [] {
    std::array<std::uint8_t, 256> t{};
    // Walking from king down to knight lets a lower type overwrite a higher one, which gives the
    // lowest-piece rule. Bytes in no table stay 0, so pieceOfLetter returns 0 for them, and no
    // letter maps to a pawn.
    for (int type = kKing; type >= kKnight; --type)
        for (const char* table : kInLetters)
            t[static_cast<unsigned char>(table[type])] = static_cast<std::uint8_t>(type);
    return t;
}();

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A full square ("e4", "E4") as a 0x88 number, else -1.
int fullSquare(char f, char r) {
    if (f >= 'A' && f <= 'H') f = static_cast<char>(f - 'A' + 'a');
    if (f < 'a' || f > 'h' || r < '1' || r > '8') return -1;
    // "e4" gives (3 << 4) | 4 = 0x34; an upper-case file is lowered first.
    return ((r - '1') << 4) | (f - 'a');
}

// A partial square: 0xF0 + file for a lower-case file, rank * 16 + 0x0F for a
// rank digit, 0xFF for anything else.
int partialSquare(char c) {
    // 'c' gives 0xF2 and '3' gives 0x2F; a high nibble of F marks a file, since no rank digit
    // reaches it.
    if (c >= 'a' && c <= 'h') return 0xF0 + (c - 'a');
    if (c >= '1' && c <= '8') return ((c - '1') << 4) | 0x0F;
    return 0xFF;
}

// `from` must already be masked to 0x77. The no-partial value 0xFF compares against file 15 and so
// never matches.
bool onPartial(int from, int partial) {
    if ((partial & 0xF0) == 0xF0) return (from & 7) == (partial & 0x0F);
    return (from >> 4 & 7) == (partial >> 4);
}

// Keeps the first `active` moves of the list that pass, in order, ahead of the
// rest; returns how many passed.
template <class Pred>
int keep(MoveList& list, int active, Pred pass) {
    // Builds a passing chain and a failing chain through tail pointers, so both keep their
    // relative order. list.count is left as is and every node stays linked, so the next filter can
    // run on just the first `kept` nodes.
    MoveNode* passHead = nullptr;
    MoveNode** passTail = &passHead;
    MoveNode* failHead = nullptr;
    MoveNode** failTail = &failHead;
    MoveNode* n = list.first;
    int kept = 0;
    // The `&& n` check covers an `active` larger than the list.
    for (int i = 0; i < active && n; ++i) {
        MoveNode* next = n->next;
        if (pass(n->move)) {
            *passTail = n;
            passTail = &n->next;
            ++kept;
        } else {
            *failTail = n;
            failTail = &n->next;
        }
        n = next;
    }
    *failTail = n;
    *passTail = failHead;
    list.first = passHead;
    return kept;
}

// The low three bits of flags hold the moving piece's type, and bits 4 to 6 hold the promotion
// type, 0 for none.
int typeOf(const EVAR& m) {
    return m.flags & 7;
}
int promoOf(const EVAR& m) {
    return (m.flags >> 4) & 7;
}
bool isCapture(const EVAR& m) {
    return m.capture != 0;
}

// Any covers both the '*' wildcard and the case with no start given, and PawnsOnly is a bare
// destination; the other values are set by parseText.
enum class Origin { Any, PawnsOnly, Piece, PawnFrom, Square, Promo, PieceElsePawnAt, PieceOn };

// A move text read into the filters it stands for.
struct TextFilter {
    // 0 when the text is not castling.
    int castle = 0;  // 2 or 6: the file a castling king goes to
    // 0x88 destination, -1 until read.
    int dest = -1;
    int promo = 0;
    // colon is a trailing ':' and cross an 'x' before the destination; each asks for a capture.
    bool colon = false, cross = false;
    Origin origin = Origin::Any;
    // partial holds a partialSquare value and square a full 0x88 start square.
    int piece = 0, partial = 0xFF, square = -1;
};

// False when `text` is no move text.
bool parseText(std::string_view text, TextFilter& f) {
    if (text.empty()) return false;
    char t[8];
    std::size_t n = text.size();
    if (n > 11) return false;  // longer than any form with all suffixes
    // Suffixes: "+" or "++", then "#", then "ep".
    auto ends = [&](std::string_view s) {
        return n >= s.size() && text.substr(n - s.size(), s.size()) == s;
    };
    // Suffixes are stripped from the end in this order, so in the text they must stand as "ep",
    // then "#", then "+".
    if (ends("+")) --n;
    if (ends("+")) --n;
    if (ends("#")) --n;
    if (ends("ep")) n -= 2;
    // Six characters is the longest form left, as in "Ng1xf3" or "e7e8=Q"; t has room for it.
    if (n < 1 || n > 6) return false;
    std::memcpy(t, text.data(), n);

    auto lower = [](char c) { return c == 'O' ? 'o' : c; };
    auto castlePrefix = [&](std::size_t len) {
        if (n < len) return false;
        const bool letters = [&] {
            for (std::size_t i = 0; i < len; ++i)
                if ((i % 2 == 0 ? lower(t[i]) != 'o' : t[i] != '-')) return false;
            return true;
        }();
        const bool digits = [&] {
            for (std::size_t i = 0; i < len; ++i)
                if (t[i] != (i % 2 == 0 ? '0' : '-')) return false;
            return true;
        }();
        return letters || digits;
    };
    // "O-O-O" is tried first because "O-O" is a prefix of it. Letters may be 'o' or 'O' but must
    // not be mixed with '0', and characters past the prefix are not checked.
    if (lower(t[0]) == 'o' || t[0] == '0') {
        if (castlePrefix(5)) {
            f.castle = 2;
            return true;
        }
        if (castlePrefix(3)) {
            f.castle = 6;
            return true;
        }
    }

    if (n >= 1 && t[n - 1] == '/') --n;
    if (n >= 1) {
        // Only knight to queen counts as a promotion piece; an optional '=' may stand before the
        // letter.
        const int p = pieceOfLetter(t[n - 1]);
        if (p >= kKnight && p <= kQueen) {
            f.promo = p;
            --n;
            if (n >= 1 && t[n - 1] == '=') --n;
        }
    }
    if (n >= 1 && t[n - 1] == ':') {
        f.colon = true;
        --n;
    }
    if (n < 2) return false;
    // The last two characters are the destination. A text of just "e4" leaves n == 2 and so means
    // a pawn move.
    f.dest = fullSquare(t[n - 2], t[n - 1]);
    if (f.dest < 0) return false;
    std::size_t rest = n - 2;
    if (rest >= 1 && (t[rest - 1] == 'x' || t[rest - 1] == 'X')) {
        f.cross = true;
        --rest;
    } else if (rest >= 1 && t[rest - 1] == '-') {
        --rest;
    }
    // When anything stands before the destination, one to three start characters must remain;
    // "xe4" leaves none and is refused.
    if (n > 2 && (rest < 1 || rest > 3)) return false;

    f.origin = n == 2 ? Origin::PawnsOnly : Origin::Any;
    if (n > 2) {
        if (rest == 1) {
            const char c = t[0];
            // With one start character, a promotion takes it as the pawn's file or rank. Otherwise
            // a piece letter wins over a file, so "Nxc3" is a knight but "bxc3" is a pawn from the
            // b file, since a lower-case b is in no table.
            if (c != '*') {
                if (f.promo) {
                    f.partial = partialSquare(c);
                    if (f.partial == 0xFF) return false;
                    f.origin = Origin::Promo;
                } else if ((f.piece = pieceOfLetter(c)) != 0) {
                    f.origin = Origin::Piece;
                } else if ((f.partial = partialSquare(c)) != 0xFF) {
                    f.origin = Origin::PawnFrom;
                } else {
                    return false;
                }
            }
        } else if (rest == 3) {
            // "Ng1f3": the first character is not examined, only the square after it.
            f.square = fullSquare(t[1], t[2]);
            if (f.square < 0) return false;
            f.origin = Origin::Square;
        } else {
            // Two characters are read both as a square and as a piece letter: "e2e4" gives a
            // square, "Nbd7" a knight on the b file, and "R1a3" a rook on rank 1.
            f.square = fullSquare(t[0], t[1]);
            f.piece = pieceOfLetter(t[0]);
            if (f.square >= 0 && !f.piece) {
                f.origin = Origin::Square;
            } else if (f.square >= 0) {
                // "B3xd4", "D7d6": the SAN of a bishop or (German) queen told apart by
                // its rank. Read as the piece first, so what the writer writes reads
                // back; only when no such piece move exists, as a pawn from the square.
                f.partial = partialSquare(t[1]);
                f.origin = Origin::PieceElsePawnAt;
            } else {
                if (!f.piece) return false;
                f.partial = partialSquare(t[1]);
                if (f.partial == 0xFF) return false;
                f.origin = Origin::PieceOn;
            }
        }
    }
    return true;
}

// Moves the moves that fit a parsed text to the front; returns how many fit.
// `toDest`: the list holds only moves to the text's destination.
int applyFilter(MoveList& list, const TextFilter& f, bool toDest = false) {
    // Each keep runs only on the survivors of the one before, through `active`.
    int active = list.count;
    if (f.castle) {
        const int file = f.castle;
        // A castling text is decided here alone, and the other fields are not consulted.
        return keep(list, active, [file](const EVAR& m) {
            // The king-side castling heads for the h file, the king's
            // target in a standard game, its rook in Chess960.
            return (m.flags & kCastling) && ((m.to & 7) > (m.from & 7)) == (file == 6);
        });
    }
    const int promo = f.promo, dest = f.dest, piece = f.piece, partial = f.partial,
              square = f.square;
    if (promo) active = keep(list, active, [&](const EVAR& m) { return promoOf(m) == promo; });
    if (f.colon) active = keep(list, active, isCapture);
    // The move's `to` is masked because it may carry check and mate bits.
    if (!toDest) active = keep(list, active, [&](const EVAR& m) { return (m.to & 0x77) == dest; });
    if (f.origin == Origin::PawnsOnly)
        active = keep(list, active, [&](const EVAR& m) { return typeOf(m) == kPawn; });
    if (f.cross) active = keep(list, active, isCapture);
    const auto from = [](const EVAR& m) { return m.from & 0x77; };
    switch (f.origin) {
        case Origin::Any:
        case Origin::PawnsOnly:
            break;
        case Origin::Piece:
            active = keep(list, active, [&](const EVAR& m) { return typeOf(m) == piece; });
            break;
        case Origin::PawnFrom:
            active = keep(list, active, [&](const EVAR& m) {
                return typeOf(m) == kPawn && onPartial(from(m), partial);
            });
            break;
        case Origin::Promo:
            active = keep(list, active, [&](const EVAR& m) { return onPartial(from(m), partial); });
            break;
        case Origin::Square:
            active = keep(list, active, [&](const EVAR& m) { return from(m) == square; });
            break;
        case Origin::PieceElsePawnAt: {
            const int pieces = keep(list, active, [&](const EVAR& m) {
                return typeOf(m) == piece && onPartial(from(m), partial);
            });
            // A keep that passes nothing leaves the order unchanged, so the pawn try sees the same
            // moves.
            active = pieces ? pieces : keep(list, active, [&](const EVAR& m) {
                return typeOf(m) == kPawn && from(m) == square;
            });
            break;
        }
        case Origin::PieceOn:
            active = keep(list, active, [&](const EVAR& m) {
                return typeOf(m) == piece && onPartial(from(m), partial);
            });
            break;
    }
    // A text without a promotion letter that still fits several promotions, such as "e8" fitting
    // four, settles on the queen. After the keeps, the head is one of the fitting moves.
    if (active > 1 && !promo && promoOf(list.first->move) != 0)
        active = keep(list, active, [](const EVAR& m) { return promoOf(m) == kQueen; });
    return active;
}

// Returns 0 for an empty list, -1 for a text that is not a move, otherwise how many moves fit,
// which are moved to the front.
int matchText(MoveList& list, std::string_view text) {
    if (list.count == 0 || !list.first) return 0;
    TextFilter f;
    if (!parseText(text, f)) return -1;
    return applyFilter(list, f);
}

}  // namespace

// Returns 0 for any byte that is not a piece letter.
int pieceOfLetter(char c) {
    return kPieceOfLetter[static_cast<unsigned char>(c)];
}

// Writes a NUL-terminated SAN string into `out` and returns its length without the NUL.
int moveToSan(const EVAR& m, char* out) {
    int n = 0;
    if (m.from == 0xFF && m.to == 0xFF) {
        // Flags 0 and 1 write an opening or closing parenthesis; any other flags give an empty
        // string.
        if (m.flags <= 1) out[n++] = m.flags == 0 ? '(' : ')';
        out[n] = '\0';
        return n;
    }
    if (m.flags & kCastling) {
        // The move is queen-side when the destination lies on a lower file than the start; this
        // also holds when `to` names the rook's square.
        const char* text = (m.to & 7) < (m.from & 7) ? "O-O-O" : "O-O";
        while (*text) out[n++] = *text++;
    } else {
        const int type = m.flags & 7;
        if (type != kPawn) out[n++] = kOutLetters[type];
        const char file = static_cast<char>('a' + (m.from & 7));
        const char rank = static_cast<char>('1' + ((m.from >> 4) & 7));
        // Marks set by markDisambiguation decide which parts of the start square are shown.
        if (m.from & kFileMark) out[n++] = file;
        if (m.from & kRankMark) out[n++] = rank;
        // An unmarked pawn capture shows its start file, as in "exd5".
        if (!(m.from & (kFileMark | kRankMark)) && type == kPawn && m.capture) out[n++] = file;
        if (m.capture) out[n++] = 'x';
        out[n++] = static_cast<char>('a' + (m.to & 7));
        out[n++] = static_cast<char>('1' + ((m.to >> 4) & 7));
        const int promo = (m.flags >> 4) & 7;
        if (promo) {
            out[n++] = '=';
            out[n++] = kOutLetters[promo];
        }
    }
    // Mate is tested before check, so only one of the two signs is written.
    if ((m.to & kMateBits) == kMateBits)
        out[n++] = '#';
    else if (m.to & kCheckBit)
        out[n++] = '+';
    out[n] = '\0';
    return n;
}

std::string moveToSan(const EVAR& move) {
    char buf[kSanBufferSize];
    const int n = moveToSan(move, buf);
    return std::string(buf, static_cast<std::size_t>(n));
}

// Only knight to queen moves get marks, and a move already marked is left as is. Queens on a1, a5
// and e1 all reaching e5: the a1 move has one rival on its file and one on its rank, so both marks
// give "Qa1e5".
void markDisambiguation(const MoveList& list, EVAR& move) {
    const int type = move.flags & 7;
    if (type < kKnight || type > kQueen || (move.from & (kFileMark | kRankMark))) return;
    const int from = move.from & 0x77, to = move.to & 0x77;
    bool rival = false, sameFile = false, sameRank = false;
    for (const MoveNode* n = list.first; n; n = n->next) {
        const EVAR& o = n->move;
        const int of = o.from & 0x77;
        // A rival is a move of the same type to the same square from a different square.
        if ((o.flags & 7) != type || (o.to & 0x77) != to || of == from) continue;
        rival = true;
        sameFile |= (of & 7) == (from & 7);
        sameRank |= (of >> 4) == (from >> 4);
    }
    if (!rival) return;
    if (!sameFile)
        move.from |= kFileMark;
    else if (!sameRank)
        move.from |= kRankMark;
    else
        move.from |= kFileMark | kRankMark;
}

int matchMoveText(MoveList& list, std::string_view text) {
    // Remember the order so that a text found malformed midway changes nothing.
    MoveNode* order[ChessPosition::kPoolNodes];
    int count = 0;
    // Capped at the size of the saved array.
    for (MoveNode* n = list.first; n && count < ChessPosition::kPoolNodes; n = n->next)
        order[count++] = n;
    const int result = matchText(list, text);
    if (result < 0) {
        // Relinks the nodes in their saved order.
        for (int i = 0; i < count; ++i) order[i]->next = i + 1 < count ? order[i + 1] : nullptr;
        list.first = count ? order[0] : nullptr;
    }
    return result;
}

// Returns the same codes as the list form and sets `out`, with disambiguation marks, only when
// exactly one move fits.
int matchMoveText(ChessPosition& pos, std::string_view text, EVAR& out) {
    TextFilter f;
    // No move text: -1, or 0 when there is no legal move at all (as on a list).
    if (!parseText(text, f)) return pos.hasLegalMoves() ? -1 : 0;
    // Every text names its destination (castling the king's), and every filter
    // keeps only moves to it: the moves to that square decide alone.
    int dest = f.castle ? (pos.sideToMove() ? 0x70 : 0x00) | f.castle : f.dest;
    if (f.castle && pos.chess960()) {
        const int rook = pos.castlingFiles().rook[pos.sideToMove()][f.castle == 6 ? 1 : 0];
        // A negative rook file means no rook for that side, so no move fits.
        if (rook < 0) return 0;
        dest = (pos.sideToMove() ? 0x70 : 0x00) | rook;
    }
    // Likewise the piece kinds the filters let through; markDisambiguation sees
    // every rival, as rivals are of the same kind.
    constexpr unsigned pawn = 1u << kPawn;
    // One bit per piece type, shifted by the type.
    unsigned kinds = ChessPosition::kAllKinds;
    switch (f.origin) {
        case Origin::PawnsOnly:
        case Origin::PawnFrom:
            kinds = pawn;
            break;
        case Origin::Piece:
        case Origin::PieceOn:
            kinds = 1u << f.piece;
            break;
        case Origin::PieceElsePawnAt:
            kinds = pawn | 1u << f.piece;
            break;
        default:
            break;
    }
    if (f.castle) kinds = 1u << kKing;
    // A promotion text can only be a pawn move, so a piece origin together with a promotion leaves
    // no kinds and no moves.
    if (f.promo) kinds &= pawn;
    EVAR moves[ChessPosition::kMaxMovesTo];
    MoveNode nodes[ChessPosition::kMaxMovesTo];
    const int count = pos.legalMovesTo(dest, moves, kinds);
    MoveList list{count, count ? nodes : nullptr};
    // Nodes are chained in generated order; when nothing was found the list head is null.
    for (int i = 0; i < count; ++i)
        nodes[i] = MoveNode{i + 1 < count ? &nodes[i + 1] : nullptr, moves[i]};
    // toDest skips the destination keep, since every generated move already goes there.
    const int fits = applyFilter(list, f, true);
    if (fits == 1) {
        out = list.first->move;
        // The list still holds every generated move, only reordered, so all rivals are present.
        markDisambiguation(list, out);
    }
    return fits;
}

// Writes FEN into `out` and returns its length; the board is read from rank 8 down.
int writeFen(const CHSBRD& p, char* out) {
    int n = 0;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const std::uint8_t c = p.board[rank * 8 + file];
            const int type = c & 7;
            // A byte counts as a piece only if rebuilding it from its type and colour bit gives
            // the same byte; any other byte is written as empty.
            const bool piece = c != 0 && pieceCode(type, (c & kBlackBit) ? 1 : 0) == c;
            if (!piece) {
                ++empty;
                continue;
            }
            if (empty) out[n++] = static_cast<char>('0' + empty);
            empty = 0;
            char letter = kOutLetters[type];
            if (c & kBlackBit) letter = static_cast<char>(letter - 'A' + 'a');
            out[n++] = letter;
        }
        if (empty) out[n++] = static_cast<char>('0' + empty);
        if (rank) out[n++] = '/';
    }
    out[n++] = ' ';
    out[n++] = p.color ? 'b' : 'w';
    out[n++] = ' ';
    const int before = n;
    // A set bit means a lost right. 0x02 lies in both white masks, so castle == 0x02 writes "kq".
    if (!(p.castle & 0x03)) out[n++] = 'K';
    if (!(p.castle & 0x06)) out[n++] = 'Q';
    if (!(p.castle & 0x30)) out[n++] = 'k';
    if (!(p.castle & 0x60)) out[n++] = 'q';
    if (n == before) out[n++] = '-';
    out[n++] = ' ';
    // 0 means no target, and a value with 0x88 bits set is off the board.
    if (p.ep_flag && !(p.ep_flag & 0x88)) {
        out[n++] = static_cast<char>('a' + (p.ep_flag & 7));
        out[n++] = static_cast<char>('1' + (p.ep_flag >> 4));
    } else {
        out[n++] = '-';
    }
    // (ply_no + 1) >> 1 turns the ply into the move number: plies 1 and 2 give 1 and ply 3 gives
    // 2, matching readFen's 2m - 1 and 2m.
    n += std::snprintf(out + n, kFenBufferSize - static_cast<std::size_t>(n), " %d %d",
                       p.fifty_moves, (p.ply_no + 1) >> 1);
    return n;
}

std::string writeFen(const CHSBRD& position) {
    char buf[kFenBufferSize];
    const int n = writeFen(position, buf);
    return std::string(buf, static_cast<std::size_t>(n));
}

// Returns 0 and writes `out` on success, or 1 on failure with `out` untouched. Only the board,
// both kings and the side to move are required, and any later field may be missing.
int readFen(std::string_view text, CHSBRD& out) {
    CHSBRD r{};
    r.ply_no = 1;
    if (text.empty()) return 1;
    std::size_t i = 0;
    const std::size_t len = text.size();
    int rank = 7, file = 0;
    bool kings[2] = {false, false};
    while (i < len && rank >= 0) {
        const char c = text[i];
        if (isBlank(c)) break;
        ++i;
        // Digits add to the file and '/' moves down a rank; a short rank is not refused, and the
        // rest of its squares stay empty.
        if (c >= '0' && c <= '9') {
            file += c - '0';
            if (file > 8) return 1;
        } else if (c == '/') {
            --rank;
            file = 0;
        } else {
            const char* w = std::strchr("PNBRQK", c);
            const char* b = std::strchr("pnbrqk", c);
            if (c == '\0' || (!w && !b)) return 1;
            if (file >= 8) return 1;
            const int type = static_cast<int>((w ? w - "PNBRQK" : b - "pnbrqk")) + 1;
            const int side = w ? 0 : 1;
            r.board[rank * 8 + file++] = pieceCode(type, side);
            if (type == kKing) kings[side] = true;
        }
        if (rank == 0 && file == 8) break;  // eight ranks read
    }
    if (!kings[0] || !kings[1]) return 1;

    auto skipBlanks = [&] {
        while (i < len && isBlank(text[i])) ++i;
    };
    auto token = [&] {
        const std::size_t start = i;
        while (i < len && !isBlank(text[i])) ++i;
        return text.substr(start, i - start);
    };
    skipBlanks();
    if (i >= len || (text[i] != 'w' && text[i] != 'b')) return 1;
    r.color = text[i] == 'b' ? 1 : 0;
    ++i;
    if (i < len && !isBlank(text[i])) return 1;
    const std::uint8_t* bd = r.board;
    // A corner or king square that does not hold the byte listed sets the bit writeFen reads as
    // lost. The castling field below can only add lost bits, so it never grants a right the board
    // rules out.
    if (bd[0] != 0x54) r.castle |= 0x04;
    if (bd[4] != 0xF6) r.castle |= 0x02;
    if (bd[7] != 0x54) r.castle |= 0x01;
    if (bd[56] != 0x4C) r.castle |= 0x40;
    if (bd[60] != 0xEE) r.castle |= 0x20;
    if (bd[63] != 0x4C) r.castle |= 0x10;

    auto done = [&] {
        out = r;
        return 0;
    };
    skipBlanks();
    if (i >= len) return done();
    // A field that does not start with one of these characters is taken as the en-passant field.
    if (std::strchr("-KQkq", text[i])) {
        // 0x77 starts with every right lost, and each letter clears its bits. "Kq" leaves 0x14,
        // which writeFen writes back as "Kq".
        std::uint8_t gone = 0x77;
        for (char c : token()) {
            switch (c) {
                case 'K':
                    gone &= ~0x03;
                    break;
                case 'Q':
                    gone &= ~0x06;
                    break;
                case 'k':
                    gone &= ~0x30;
                    break;
                case 'q':
                    gone &= ~0x60;
                    break;
                case '-':
                    break;
                default:
                    return 1;
            }
        }
        r.castle |= gone;
        skipBlanks();
        if (i >= len) return done();
    }
    {
        const std::string_view ep = token();
        if (ep == "-") {
            r.ep_flag = 0;
        } else if (ep.size() == 2 && ep[0] >= 'a' && ep[0] <= 'h' &&
                   (ep[1] == '3' || ep[1] == '6')) {
            // "e3" gives (2 << 4) | 4 = 0x24.
            r.ep_flag = static_cast<std::uint8_t>(((ep[1] - '1') << 4) | (ep[0] - 'a'));
        } else {
            return 1;
        }
    }
    // A clock field: "-", a number (clamped), or anything else, which ends the text.
    auto number = [](std::string_view s, long limit, long& value) {
        if (s.empty()) return false;
        long v = 0;
        for (char c : s) {
            if (c < '0' || c > '9') return false;
            if (v < limit) v = v * 10 + (c - '0');
        }
        value = v < limit ? v : limit;
        return true;
    };
    skipBlanks();
    if (i >= len) return done();
    {
        const std::string_view f = token();
        long v = 0;
        if (f != "-") {
            // An unreadable clock ends the parse with what was read so far, not with an error.
            if (!number(f, 255, v)) return done();
            r.fifty_moves = static_cast<std::uint8_t>(v);
        }
    }
    skipBlanks();
    if (i >= len) return done();
    {
        const std::string_view f = token();
        long m = 0;
        if (f != "-" && number(f, 32767, m)) {
            // Move "12" with black to move gives ply 24; a move number of 0 is read as 1.
            if (m < 1) m = 1;
            r.ply_no = static_cast<std::uint16_t>(r.color ? 2 * m : 2 * m - 1);
        }
    }
    return done();
}

}  // namespace zw::chess
