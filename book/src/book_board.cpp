/*
 * Connects chess positions to the book: a book key is the board's key16 plus a key32 that keeps
 * the castle byte's key only when the book uses castle rights, and moves are packed into their
 * stored 16-bit form. BookLine keeps a board and, for each move played, a ply holding the keys,
 * castle byte, side to move and bad-move mark from before that move. plies() turns the last
 * `count` of them into LinePly records, computing book keys at that moment from the castle-rights
 * choice it is given. addLine and deleteLine hand those records to the book.
 */
#include "zw/book/book_board.h"

#include <algorithm>
#include <cctype>

#include "zw/chess/keys.h"
#include "zw/chess/notation.h"

namespace zw::book {

namespace {

constexpr int kMaxLinePlies = 1000;  // a ply count of -1

// Copies the board's linked list of legal moves into a vector, reserving the list's own count
// first.
std::vector<EVAR> legalMovesOf(const chess::ChessPosition& board) {
    std::vector<EVAR> moves;
    moves.reserve(static_cast<std::size_t>(board.legalMoves().count));
    for (const chess::MoveNode* n = board.legalMoves().first; n; n = n->next)
        moves.push_back(n->move);
    return moves;
}

// "12." or "12..." before a move, also written onto it ("12.e4").
std::string_view withoutMoveNumber(std::string_view t) {
    const auto digits = t.find_first_not_of("0123456789");
    // Only leading digits followed by a dot are stripped; a token that starts with a non-digit, is
    // all digits, or has a non-dot after its digits comes back unchanged.
    if (digits == 0 || digits == std::string_view::npos || t[digits] != '.') return t;
    const auto move = t.find_first_not_of('.', digits);
    // "12...e5" gives "e5"; a bare "12." or "12..." gives an empty token, which playMoves skips.
    return move == std::string_view::npos ? std::string_view{} : t.substr(move);
}

bool isResult(std::string_view t) {
    // The four PGN result tokens; playMoves stops reading at the first one.
    return t == "1-0" || t == "0-1" || t == "1/2-1/2" || t == "*";
}

}  // namespace

std::uint32_t bookKey32(std::uint32_t coreKey32, std::uint8_t castle, bool castleRights) {
    // With castle rights in use the core key is already the book key.
    if (castleRights) return coreKey32;
    // The complement for Black commutes with the XOR swap of the castle key.
    const int raw = 1024 + static_cast<std::int8_t>(castle);
    // Swaps the castle byte's key for the table entry at 1024 plus the byte read as signed 8-bit,
    // e.g. castle 0xFF gives index 1023.
    return coreKey32 ^ chess::castleKey(castle) ^ chess::kKeyTable32[raw];
}

PositionKey bookKeyOf(const CBook& book, const chess::ChessPosition& board) {
    return bookKeyOf(book.usesCastleRights(), board);
}

PositionKey bookKeyOf(bool castleRights, const chess::ChessPosition& board) {
    // Only key32 depends on castle handling; key16 is the board's as is.
    return {bookKey32(board.key32(), board.castleByte(), castleRights), board.key16()};
}

PositionKey bookKeyOf(bool castleRights, const CHSBRD& position) {
    // A bare CHSBRD has no cached keys, so they are computed with keysOf.
    const chess::PositionKeys k = chess::keysOf(position);
    return {bookKey32(k.key32, position.castle, castleRights), k.key16};
}

std::uint16_t storedMoveOf(const EVAR& move) {
    // The promotion bits of flags, shifted right by 4, become the promotion code stored with from
    // and to.
    return encodeStoredMove(move.from, move.to,
                            static_cast<std::uint8_t>((move.flags & chess::kPromoMask) >> 4));
}

std::vector<BookMove> readBoardMoves(CBook& book, const chess::ChessPosition& board, int maxMoves) {
    const std::vector<EVAR> legal = legalMovesOf(board);
    // The book is told whether White is to move and gets the legal list and maxMoves unchanged.
    return book.readPositionMoves(bookKeyOf(book, board), board.sideToMove() == chess::kWhiteSide,
                                  legal, maxMoves);
}

BookLine::BookLine() {
    board_.reset();
}

void BookLine::reset() {
    board_.reset();
    plies_.clear();
}

Status BookLine::setFen(std::string_view fen) {
    CHSBRD position{};
    if (chess::readFen(fen, position) != 0) return E_INVALIDARG;
    return setPosition(position);
}

Status BookLine::setPosition(const CHSBRD& position) {
    // plies_ is cleared only after the board accepts the position, so a rejected position leaves
    // the old line intact.
    if (board_.setPosition(position) != 0) return E_INVALIDARG;
    plies_.clear();
    return S_OK;
}

Status BookLine::play(const EVAR& move, bool badMove) {
    // Captured before the move is made, so each ply records the position the move is played from.
    Ply p{board_.key32(),
          board_.key16(),
          board_.castleByte(),
          board_.sideToMove() == chess::kWhiteSide,
          badMove,
          EVAR{}};
    // On failure nothing is pushed and plies_ stays in step with the board.
    if (board_.makeMatchingMove(move) != 0) return E_INVALIDARG;
    // Stores the move as the board matched it, taken from its undo record, not the caller's EVAR.
    p.move = board_.lastUndo().move;
    plies_.push_back(p);
    return S_OK;
}

Status BookLine::play(std::string_view moveText, bool badMove) {
    // Matched without the legal list: a book line is read one text per ply.
    EVAR move{};
    // Exactly one match is required; no match or several give E_INVALIDARG.
    if (chess::matchMoveText(board_, moveText, move) != 1) return E_INVALIDARG;
    return play(move, badMove);
}

Status BookLine::playMoves(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[at]))) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
        const std::string_view token = withoutMoveNumber(text.substr(at, end - at));
        at = end;
        if (token == "{??}") {
            if (!plies_.empty()) plies_.back().badMove = true;
            continue;
        }
        if (isResult(token)) break;
        if (token.empty()) continue;
        const Status s = play(token);
        // Stops at the first unplayable move; plies played before it stay in the line.
        if (failed(s)) return s;
    }
    return S_OK;
}

bool BookLine::undo() {
    if (plies_.empty()) return false;
    // Board and ply list are undone together so they keep the same length.
    board_.undoMove();
    plies_.pop_back();
    return true;
}

std::vector<EVAR> BookLine::moves() const {
    std::vector<EVAR> out;
    out.reserve(plies_.size());
    for (const Ply& p : plies_) out.push_back(p.move);
    return out;
}

std::vector<LinePly> BookLine::plies(const CBook& book, int count) const {
    return plies(book.usesCastleRights(), count);
}

std::vector<LinePly> BookLine::plies(bool castleRights, int count) const {
    if (count < 0) count = kMaxLinePlies;
    const std::size_t n = std::min(plies_.size(), static_cast<std::size_t>(count));
    std::vector<LinePly> out;
    out.reserve(n);
    // Takes the last n plies: 10 plies with count 3 gives indices 7, 8 and 9.
    for (std::size_t i = plies_.size() - n; i < plies_.size(); ++i) {
        const Ply& p = plies_[i];
        // The book key is built now from the stored core key32, so one line yields different keys
        // for books with and without castle rights.
        out.push_back({{bookKey32(p.key32, p.castle, castleRights), p.key16},
                       storedMoveOf(p.move),
                       p.whiteMoves,
                       p.badMove});
    }
    return out;
}

Status addLine(CBook& book, const BookLine& line, int score, std::uint32_t lineFlags, int count) {
    const std::vector<LinePly> plies = line.plies(book, count);
    return book.addLine(plies, score, lineFlags);
}

Status deleteLine(CBook& book, const BookLine& line, int count) {
    const std::vector<LinePly> plies = line.plies(book, count);
    return book.deleteLine(plies);
}

}  // namespace zw::book
