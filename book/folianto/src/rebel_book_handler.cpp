/*
 * Reads Rebel move-tree books: files that begin with the text Bookmoves and hold, after a fixed
 * header, two-byte codes masked by XOR with kMoveTreeMask. open decodes all codes into memory and
 * stores the book in books_ under an index that close, getMoves and getProperty use. getMoves
 * replays the game text from the normal start position to get the plies played. It then walks the
 * tree depth first to find every line that continues those plies and lists the next move of each.
 * summary checks a file and counts its codes without keeping it.
 */
#include <cstdio>

#include "zw/file_io.h"
#include "zw/folianto/foreign_handlers.h"
#include "zw/folianto/game_text.h"

namespace zw::folianto {

namespace {

constexpr std::string_view kMagic = "Bookmoves";

bool isMoveTreeFile(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() >= kMagic.size() &&
           std::string_view(reinterpret_cast<const char*>(bytes.data()), kMagic.size()) == kMagic;
}

// Each code takes two bytes after the header. A trailing odd byte is dropped and a file shorter
// than the header has none, so the header plus 7 bytes gives 3.
int movesOf(std::size_t fileSize) {
    return fileSize < kMoveTreeHeaderSize ? 0
                                          : static_cast<int>((fileSize - kMoveTreeHeaderSize) / 2);
}

// Turns a square index rank*8+file into the 0x88 layout: 12 (rank 1, file 4) becomes 0x14.
int to0x88(int sq64) {
    return ((sq64 >> 3) << 4) | (sq64 & 7);
}

}  // namespace

Status CRebelBookHandler::open(const std::string& file, std::uint32_t, int* index) {
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(file, bytes) || !isMoveTreeFile(bytes)) return E_FAIL;
    auto b = std::make_unique<Book>();
    b->file = file;
    const int n = movesOf(bytes.size());
    // n*2 never exceeds the bytes after the header, so every index read below is in range.
    b->codes.resize(static_cast<std::size_t>(n) * 2);
    for (std::size_t i = 0; i < b->codes.size(); ++i)
        b->codes[i] = bytes[kMoveTreeHeaderSize + i] ^ kMoveTreeMask;
    *index = books_.add(std::move(b));
    return S_OK;
}

Status CRebelBookHandler::close(int index) {
    return books_.take(index) ? S_OK : E_FAIL;
}

Status CRebelBookHandler::getMoves(int index, std::string_view positionText, int max,
                                   MoveRecords& out) {
    const Book* book = books_.at(index);
    if (!book) return E_FAIL;
    const Book& b = *book;
    // Text from which no game can be taken fails, while a Chess960 game succeeds with no moves.
    const auto game = gameTextOf(positionText);
    if (!game) return E_FAIL;
    // The tree is normal chess from the normal start.
    if (isChess960Position(positionText)) return S_OK;

    // Replay the game: the tree starts from the normal start position.
    chess::ChessPosition board;
    board.reset();
    std::vector<std::pair<int, int>> plies;
    std::string_view text = *game;
    std::size_t pos = 0;
    // Skips leading blank characters and whole tag lines that start with [. A FEN tag means the
    // game does not start at the tree's root, so no moves are given.
    while (pos < text.size() && (text[pos] == '[' || text[pos] == ' ' || text[pos] == '\t' ||
                                 text[pos] == '\r' || text[pos] == '\n')) {
        if (text[pos] != '[') {
            ++pos;
            continue;
        }
        if (text.substr(pos).starts_with("[FEN")) return S_OK;
        const auto lf = text.find('\n', pos);
        pos = lf == std::string_view::npos ? text.size() : lf + 1;
    }
    WordReader words(text.substr(pos));
    std::string w;
    // At most 200 plies are replayed, and words beginning with { are skipped. The first word that
    // does not parse or cannot be played ends the replay, and the plies before it are what the
    // tree must match.
    while (plies.size() < 200 && words.next(&w)) {
        if (w.starts_with("{")) continue;
        const auto m = moveOfText(board, w);
        if (!m || !playMove(board, *m)) break;
        // Masking with 0x77 keeps only the rank and file bits, which are rewritten as rank*8+file
        // to match the tree's six-bit squares: 0x14 gives 12.
        const int from = m->from & 0x77, to = m->to & 0x77;
        plies.emplace_back((from >> 4) * 8 + (from & 7), (to >> 4) * 8 + (to & 7));
    }
    const std::size_t g = plies.size();

    // Depth-first walk with the line from the root to the current code.
    std::vector<std::pair<std::uint8_t, std::uint8_t>> line;
    MoveRecords found;
    const std::size_t n = b.codes.size() / 2;
    // Each code pair is one move, with the low six bits of o as origin and of d as target. Bit
    // 0x80 of o marks a move with no continuation, and bit 0x40 of o marks the last of its
    // siblings. A code without 0x80 is followed by its first child, so only leaves complete a line
    // and trigger a check.
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t o = b.codes[2 * i], d = b.codes[2 * i + 1];
        line.emplace_back(o, d);
        if (o & 0x80) {
            // A leaf matches when its line is longer than the game and agrees with every played
            // ply, and line[g] is then the book's next move. Every leaf under that move matches as
            // well, hence the duplicate check below. With g=0 every leaf matches and offers its
            // root move.
            bool match = line.size() > g;
            for (std::size_t k = 0; match && k < g; ++k)
                match = (line[k].first & 63) == plies[k].first &&
                        (line[k].second & 63) == plies[k].second;
            if (match) {
                const auto [co, cd] = line[g];
                // A square code of 12 reads as e2: the file is a+(12&7) and the rank is 1+(12>>3).
                char coord[5] = {
                    static_cast<char>('a' + (co & 7)), static_cast<char>('1' + ((co >> 3) & 7)),
                    static_cast<char>('a' + (cd & 7)), static_cast<char>('1' + ((cd >> 3) & 7)), 0};
                // Promotions are not coded: the coordinate text takes the queen.
                auto legal = legalMove(board, to0x88(co & 63), to0x88(cd & 63), 0);
                if (!legal) legal = moveOfText(board, coord);
                bool listed = false;
                for (const auto& f : found) listed |= legal && sameBookMove(f.move, *legal);
                if (legal && !listed) {
                    INTERNAL_MOVES m;
                    m.move = *legal;
                    // Moves whose target code is 64 or more, meaning bit 0x40 or 0x80 is set, get
                    // priority 3, and the rest get 0.
                    m.priority = cd >= 64 ? 3 : 0;
                    m.score = 0;
                    m.present = kHasPriority | kHasScore;
                    found.push_back(std::move(m));
                }
            }
            // Next sibling, or back up past every last sibling.
            line.pop_back();
            // After a last sibling, every ancestor that was itself a last sibling is finished too.
            // One more pop removes the ancestor whose next sibling is the next code, and an empty
            // line means the whole tree has been walked.
            if (o & 0x40) {
                while (!line.empty() && (line.back().first & 0x40)) line.pop_back();
                if (line.empty()) break;
                line.pop_back();
            }
        }
    }
    // Scores come from the order in which moves were found. max then bounds the size of out,
    // counting records it already held.
    applyMoveOrderScores(found);
    for (auto& m : found) {
        if (static_cast<int>(out.size()) >= max) break;
        out.push_back(std::move(m));
    }
    return S_OK;
}

Status CRebelBookHandler::getProperty(int index, std::string_view key, std::string* value) {
    const Book* book = books_.at(index);
    if (!book) return E_FAIL;
    const Book& b = *book;
    if (key == "Description") {
        *value = "Rebel book";
    } else if (key == "NumberOfPositions" || key == "NumberOfMoves") {
        // Every code is one move and the position it leads to.
        *value = std::to_string(b.codes.size() / 2);
    } else if (key == "FileName") {
        *value = b.file;
    } else if (key == "ReadOnly" || key == "ScoreByMoveOrder") {
        *value = "1";
    } else if (key == "HandlerDLL") {
        *value = "book.exe";
    } else {
        return E_FAIL;
    }
    return S_OK;
}

Status CRebelBookHandler::summary(const std::string& file, std::string* text) {
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(file, bytes) || !isMoveTreeFile(bytes)) return E_FAIL;
    *text = "Description=Rebel book\nNumberOfMoves=" + std::to_string(movesOf(bytes.size()));
    return S_OK;
}

}  // namespace zw::folianto
