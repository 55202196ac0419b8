/*
 * Serves opening-book requests over a set of CBook objects addressed by index. open and create add
 * a book and close takes one out; calls that take an index look the book up with bookAt and answer
 * E_FAIL when there is none. Position texts become boards through setBoard or setBoardFromFen, and
 * boards become book keys through keyOf. Game texts become BookLines through the game_text
 * parsers, and linePlies turns a line's stored positions into keyed plies for adding and deleting.
 * getMoves turns stored entries back into legal moves with statistics. putMoves and
 * updateMovesByText flush the header only after at least one write, and together with addLine they
 * refuse read-only books with E_ACCESSDENIED.
 */
#include "zw/folianto/my_book_handler.h"

#include <cstdio>
#include <cstdlib>

#include "zw/component_server.h"
#include "zw/folianto/game_text.h"

namespace zw::folianto {

namespace {

int promotionOf(const EVAR& m) {
    // Same promotion extraction as the comparison in legalMove.
    return (m.flags & chess::kPromoMask) >> 4;
}

std::uint16_t storedMoveOf(const EVAR& m) {
    return book::encodeStoredMove(m.from, m.to, static_cast<std::uint8_t>(promotionOf(m)));
}

book::PositionKey keyOf(const book::CBook& b, std::uint32_t key32, std::uint16_t key16,
                        std::uint8_t castle) {
    book::PositionKey k{key32, key16};
    // Books that use castle rights take the keys unchanged. For other books the 32-bit key is
    // xored with castleKey and with a table entry indexed by the castle byte read as signed: bytes
    // 0x80 to 0xFF pick entries 896 to 1023, and 0 to 0x7F pick 1024 to 1151. key16 is never
    // changed.
    if (!b.usesCastleRights())
        k.key32 ^=
            chess::castleKey(castle) ^ chess::kKeyTable32[1024 + static_cast<std::int8_t>(castle)];
    return k;
}

// Plies with the keys of the positions before them, for add and delete; the
// positions were kept while the text was read, so the line is not replayed.
std::vector<book::LinePly> linePlies(const book::CBook& b, const BookLine& line, bool learning) {
    std::vector<book::LinePly> plies;
    plies.reserve(line.plies.size());
    for (std::size_t i = 0; i < line.plies.size(); ++i) {
        const PlyPosition& at = line.positions[i];
        book::LinePly p;
        p.key = keyOf(b, at.key32, at.key16, at.castle);
        p.move = storedMoveOf(line.plies[i]);
        p.whiteMoves = at.whiteMoves;
        p.badMove = line.bad[i];
        // Learning: a draw teaches nothing to repeat, a loss nothing for the loser.
        if (learning && (line.result == 3 || (line.result == 1 && !p.whiteMoves) ||
                         (line.result == 2 && p.whiteMoves)))
            p.badMove = true;
        plies.push_back(p);
    }
    return plies;
}

std::optional<long> numberAfter(std::string_view line, std::string_view key) {
    const auto at = line.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    // Same parsing as in game_text: up to 16 characters after the key, with 0 when no digits
    // follow.
    const std::string digits(line.substr(at + key.size(), 16));
    return std::strtol(digits.c_str(), nullptr, 10);
}

}  // namespace

book::PositionKey bookKeyOf(const book::CBook& b, const chess::ChessPosition& board) {
    return keyOf(b, board.key32(), board.key16(), board.castleByte());
}

CMyBookHandler::~CMyBookHandler() {
    // Closes every book still held when the handler is destroyed.
    books_.forEach([](book::CBook& b) { b.close(); });
}

book::CBook* CMyBookHandler::bookAt(int index) {
    return books_.at(index);
}

Status CMyBookHandler::setBoard(book::CBook& b, std::string_view positionText,
                                chess::ChessPosition& board) {
    // A book that uses castle rights is positioned from the FEN line alone. Any other book gets
    // its board by replaying the tags and moves after the first line, so its text needs that
    // second part.
    if (b.usesCastleRights()) return setBoardFromFen(board, positionText) ? S_OK : E_FAIL;
    const auto game = gameTextOf(positionText);
    if (!game) return E_FAIL;
    return setBoardFromGameText(board, *game) ? S_OK : E_FAIL;
}

Status CMyBookHandler::open(const std::string& file, std::uint32_t flags, int* index) {
    auto b = std::make_unique<book::CBook>();
    // On failure the reason goes to stderr and the book's own status is returned; index is written
    // only on success.
    if (b->open(file, flags) != book::kOpenOk) {
        std::fprintf(stderr, "book: %s: %s\n", file.c_str(), b->openProblem().c_str());
        return b->openStatus();
    }
    *index = books_.add(std::move(b));
    return S_OK;
}

Status CMyBookHandler::create(const std::string& file, std::string_view format, int* index) {
    auto b = std::make_unique<book::CBook>();
    const Status s = b->create(file, format);
    if (failed(s)) return s;
    *index = books_.add(std::move(b));
    return S_OK;
}

Status CMyBookHandler::close(int index) {
    // The book is taken out of the set before it is closed, so its index is released even when
    // close fails.
    const auto b = books_.take(index);
    if (!b) return E_FAIL;
    return b->close();
}

Status CMyBookHandler::getMoves(int index, std::string_view positionText, int max,
                                MoveRecords& out) {
    book::CBook* b = bookAt(index);
    if (!b) return E_FAIL;
    // Lines begin at the normal start and keys carry normal castling: the same
    // board in a Chess960 game is another position.
    if (isChess960Position(positionText)) return S_OK;
    chess::ChessPosition board;
    Status s = setBoard(*b, positionText, board);
    if (failed(s)) return s;
    const book::PositionKey key = bookKeyOf(*b, board);
    const bool extended = b->isExtended();
    MoveRecords moves;
    // Entries whose stored move is not legal on this board are skipped and do not count toward the
    // limit of min(max, kMaxMovesPerPosition).
    for (const book::BookEntry& e : b->readMoves(key.key32, key.key16)) {
        if (static_cast<int>(moves.size()) >= std::min(max, book::kMaxMovesPerPosition)) break;
        const book::StoredMove sm = book::decodeStoredMove(e.move);
        const auto legal = legalMove(board, sm.from, sm.to, sm.promotion);
        if (!legal) continue;
        INTERNAL_MOVES m;
        m.move = *legal;
        m.priority = book::effectivePriority(e.flags);
        m.present = kHasPriority;
        if (book::isGray(e.flags)) m.present |= kGray;
        // Plain books always supply a score. Extended ones supply win and play counts, with score
        // and flag present only when their entry flag bits are set.
        if (!extended) {
            m.score = e.score;
            m.present |= kHasScore;
        } else {
            m.whiteWins = static_cast<int>(e.whiteWins);
            m.blackWins = static_cast<int>(e.blackWins);
            m.timesPlayed = static_cast<int>(e.played);
            m.present |= kHasWhiteWins | kHasBlackWins | kHasTimesPlayed;
            if (e.flags & book::kFlagScore) {
                m.score = e.score;
                m.present |= kHasScore;
            }
            if (e.flags & book::kFlagWide) {
                m.flag = e.flagValue;
                m.present |= kHasFlag;
            }
        }
        moves.push_back(std::move(m));
    }
    if (extended) {
        long long total = 0;
        for (const auto& m : moves) total += m.timesPlayed;
        const bool white = board.sideToMove() == chess::kWhiteSide;
        for (auto& m : moves) {
            const long long t = m.timesPlayed;
            if (t <= 0) continue;
            // Each played move gets a share of 32 by how often it was played, plus a bias of 32
            // times its net white wins per game, negated with Black to move. Example: moves played
            // 30 and 10 times, the first with 12 white and 6 black wins, White to move: share 24,
            // bias 6.4, sscore 30, permilPlayed 750. Moves never played get no sscore.
            const double share = 32.0 * t / total;
            const double bias = 32.0 * (m.whiteWins - m.blackWins) / t;
            m.sscore = static_cast<int>(white ? share + bias : share - bias);
            m.permilPlayed = static_cast<int>(1000 * t / total);
            m.present |= kHasSScore | kHasPermil;
        }
    }
    // Scores by move order replace any stored score.
    if (b->scoreByMoveOrder()) applyMoveOrderScores(moves);
    // Appends to out without clearing it.
    for (auto& m : moves) out.push_back(std::move(m));
    return S_OK;
}

Status CMyBookHandler::putMoves(int index, std::string_view positionText,
                                std::span<const INTERNAL_MOVES> moves) {
    book::CBook* b = bookAt(index);
    if (!b) return E_FAIL;
    if (b->readOnly()) return E_ACCESSDENIED;
    chess::ChessPosition board;
    Status s = setBoard(*b, positionText, board);
    if (failed(s)) return s;
    const book::PositionKey key = bookKeyOf(*b, board);
    for (const INTERNAL_MOVES& m : moves) {
        // Priority sets the flag bits; kFlagScore is added only for moves carrying a score, and
        // kFlagWide only in extended books.
        std::uint8_t flags = book::encodePriority(m.priority);
        if (m.has(kHasScore)) flags |= book::kFlagScore;
        if (b->isExtended() && m.has(kHasFlag)) flags |= book::kFlagWide;
        s = b->putMove(key, storedMoveOf(m.move), m.score, flags, -1, m.flag);
        // The first failed write returns at once, without flushing the header.
        if (failed(s)) return s;
    }
    // An empty list leaves the file untouched.
    return moves.empty() ? S_OK : b->flushHeader();
}

Status CMyBookHandler::addLine(int index, std::string_view gameText, int maxPlies, bool learning) {
    book::CBook* b = bookAt(index);
    if (!b) return E_FAIL;
    if (b->readOnly()) return E_ACCESSDENIED;
    BookLine line;
    // parseBookLine fails only on tag problems, so a line with unreadable moves is still added up
    // to its last playable ply.
    const Status s = parseBookLine(gameText, maxPlies, &line);
    if (failed(s)) return s;
    const auto plies = linePlies(*b, line, learning);
    return b->addLine(plies, line.score, line.lineFlags);
}

Status CMyBookHandler::deleteLine(int index, std::string_view gameText) {
    book::CBook* b = bookAt(index);
    if (!b) return E_FAIL;
    BookLine line;
    // Deletion needs the strict form: plain moves from the standard position, every one playable.
    if (!parseStrictLine(gameText, &line)) return E_FAIL;
    // A positive deletion result such as 5 is returned as 0x80040005; zero and negative statuses
    // pass unchanged.
    const Status s = b->deleteLine(linePlies(*b, line, false));
    // Plain result numbers of a deletion become interface statuses; statuses pass.
    return s > 0 ? static_cast<Status>(0x80040000u | static_cast<std::uint32_t>(s)) : s;
}

Status CMyBookHandler::updateMovesByText(int index, std::string_view positionText,
                                         std::string_view moveList) {
    book::CBook* b = bookAt(index);
    if (!b) return E_FAIL;
    if (b->readOnly()) return E_ACCESSDENIED;
    chess::ChessPosition board;
    // The board always comes from the FEN line, whatever setBoard would do for this book.
    if (!setBoardFromFen(board, positionText)) return E_FAIL;
    const book::PositionKey key = bookKeyOf(*b, board);
    const bool byOrder = b->scoreByMoveOrder();
    int applied = 0;
    std::size_t pos = 0;
    // Using <= lets a last line without a newline be read; a trailing newline yields an empty
    // final line, which has no move and is skipped.
    while (pos <= moveList.size()) {
        auto lf = moveList.find('\n', pos);
        if (lf == std::string_view::npos) lf = moveList.size();
        std::string_view line = moveList.substr(pos, lf - pos);
        pos = lf + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        // A leading '-', after any spaces or tabs, deletes the move instead of writing it.
        const bool remove = line.starts_with("-");
        if (remove) line.remove_prefix(1);
        const auto end = line.find_first_of(" \t\r");
        // The move word ends at a space, tab or carriage return and is cut to 10 characters. Lines
        // whose word is not a move are skipped without error.
        const std::string_view word = line.substr(0, std::min<std::size_t>(end, 10));
        const auto move = moveOfText(board, word);
        if (!move) continue;
        const std::uint16_t stored = storedMoveOf(*move);
        Status s;
        if (remove) {
            s = b->deleteMove(key, stored);
        } else {
            // Options are searched for anywhere on the line; a missing priority defaults to 3.
            const int priority = static_cast<int>(numberAfter(line, "priority=").value_or(3));
            std::uint8_t flags = book::encodePriority(priority);
            int score = 0;
            int flagValue = 0;
            // When scores come from move order, score= and flag= are ignored; flag= also needs an
            // extended book.
            if (!byOrder) {
                if (auto v = numberAfter(line, "score=")) {
                    score = static_cast<int>(*v);
                    flags |= book::kFlagScore;
                }
                if (auto v = numberAfter(line, "flag="); v && b->isExtended()) {
                    flagValue = static_cast<int>(*v);
                    flags |= book::kFlagWide;
                }
            }
            s = b->putMove(key, stored, score, flags, -1, flagValue);
        }
        if (failed(s)) return s;
        ++applied;
    }
    // applied counts successful writes and deletions, so the header is flushed only after at least
    // one.
    return applied ? b->flushHeader() : S_OK;
}

Status CMyBookHandler::getProperty(int index, std::string_view key, std::string* value) {
    book::CBook* b = bookAt(index);
    if (!b) return E_FAIL;
    // HandlerDLL is answered with this module's path, without asking the book.
    if (key == "HandlerDLL") {
        *value = thisModulePath().string();
        return S_OK;
    }
    const Status s = b->getProperty(key, value);
    // A key the book rejects with E_INVALIDARG is reported as E_FAIL.
    return s == E_INVALIDARG ? E_FAIL : s;
}

Status CMyBookHandler::putProperty(int index, std::string_view key, const std::string& value) {
    book::CBook* b = bookAt(index);
    if (!b) return E_FAIL;
    // Only these three keys can be written; any other fails before reaching the book.
    if (key != "Description" && key != "ReadOnly" && key != "ScoreByMoveOrder") return E_FAIL;
    return b->putProperty(key, value);
}

Status CMyBookHandler::summary(const std::string& file, std::string* text) {
    // Opens its own read-only book object, outside the handler's set, and closes it before
    // returning.
    book::CBook b;
    if (b.open(file, book::kOpenReadOnly) != book::kOpenOk) return E_FAIL;
    char buf[200];
    // The description is cut to 65 characters, so the text fits the 200-byte buffer even with two
    // ten-digit counts.
    std::snprintf(buf, sizeof buf, "Description=%.65s\nNumberOfPositions=%u\nNumberOfMoves=%u",
                  b.description().c_str(), b.positionCount(), b.moveCount());
    b.close();
    *text = buf;
    return S_OK;
}

std::span<const int> moveOrderScores(int m) {
    // Each table sums to 100 and falls with rank.
    static constexpr int k2[] = {60, 40};
    static constexpr int k3[] = {50, 30, 20};
    static constexpr int k4[] = {40, 30, 20, 10};
    static constexpr int k5[] = {40, 25, 15, 10, 10};
    static constexpr int k6[] = {35, 25, 15, 12, 8, 5};
    switch (m) {
        case 2:
            return k2;
        case 3:
            return k3;
        case 4:
            return k4;
        case 5:
            return k5;
        case 6:
        // Seven moves share the six-entry table, so the seventh gets no score; counts of 0, 1, and
        // 8 or more give no scores.
        case 7:
            return k6;
        default:
            return {};
    }
}

void applyMoveOrderScores(MoveRecords& moves) {
    int m = 0;
    // m counts moves with priority above 2 anywhere in the list, but the scores go to entries from
    // the front in list order. Example: of four moves, three have priority above 2, so the first
    // three get 50, 30 and 20 and the fourth keeps its score.
    for (const auto& r : moves)
        if (r.priority > 2) ++m;
    const auto scores = moveOrderScores(m);
    for (std::size_t i = 0; i < scores.size() && i < moves.size(); ++i) {
        moves[i].score = scores[i];
        moves[i].present |= kHasScore;
    }
}

}  // namespace zw::folianto
