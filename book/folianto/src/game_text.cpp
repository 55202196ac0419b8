/*
 * Reads game text into chess positions and book lines. setBoardFromFen and setBoardFromGameText
 * set a board from a FEN line, or from tag lines followed by moves. parseBookLine and
 * parseStrictLine replay moves into a BookLine, from the standard start or from a FEN tag:
 * WordReader splits the text into words, moveOfText matches each word and playOnto plays it. A
 * BookLine keeps plies, bad marks and the positions before each ply as parallel vectors of equal
 * length. A position text holds a FEN on its first line and game text after it, and the Chess960
 * checks look at both parts.
 */
#include "zw/folianto/game_text.h"

#include <cctype>
#include <cstdlib>

#include "zw/book/book.h"
#include "zw/chess/castling.h"
#include "zw/chess/notation.h"

namespace zw::folianto {

namespace {

// Locale-independent test for the six ASCII whitespace characters.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Plays a move of the board's list and records it with the position it left.
bool playOnto(chess::ChessPosition& board, const EVAR& m, BookLine* out) {
    // The keys and side to move are captured before the move is made. A failed move pushes
    // nothing, so plies, bad and positions stay the same length, and positions[i] is the position
    // that ply i was played from.
    const PlyPosition before{board.key32(), board.key16(), board.castleByte(),
                             board.sideToMove() == chess::kWhiteSide};
    if (!playMove(board, m)) return false;
    out->plies.push_back(m);
    out->bad.push_back(false);
    out->positions.push_back(before);
    return true;
}

// The quoted value of a tag line, or empty.
std::string_view quotedValue(std::string_view line) {
    // Takes the text between the first two double quotes, so [FEN "x y"] gives x y; with no
    // closing quote the rest of the line is returned.
    const auto a = line.find('"');
    if (a == std::string_view::npos) return {};
    const auto b = line.find('"', a + 1);
    return line.substr(a + 1, b == std::string_view::npos ? std::string_view::npos : b - a - 1);
}

// Decimal number after `key` anywhere in `text`.
std::optional<long> optionValue(std::string_view text, std::string_view key) {
    const auto at = text.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    // At most 16 characters after the key are read. strtol accepts a sign and yields 0 when no
    // digits follow, so "Score=abc" gives 0 rather than no value.
    std::string digits(text.substr(at + key.size(), 16));
    return std::strtol(digits.c_str(), nullptr, 10);
}

}  // namespace

bool setBoardFromFen(chess::ChessPosition& board, std::string_view positionText) {
    // Only the first line is read as FEN; readFen and setPosition both report success as 0.
    const auto lf = positionText.find('\n');
    CHSBRD snap{};
    if (chess::readFen(positionText.substr(0, lf), snap) != 0) return false;
    return board.setPosition(snap) == 0;
}

std::optional<EVAR> legalMove(chess::ChessPosition& board, int from, int to, int promotion) {
    chess::MoveList& list = board.legalMoves();
    // Returns the first legal move that equals the request in both squares, compared under the
    // 0x77 mask, and in promotion field (flag bits shifted right by 4). The copy is marked for
    // disambiguation against the full list before it is returned.
    for (chess::MoveNode* n = list.first; n; n = n->next) {
        const EVAR& m = n->move;
        if ((m.from & 0x77) == (from & 0x77) && (m.to & 0x77) == (to & 0x77) &&
            ((m.flags & chess::kPromoMask) >> 4) == promotion) {
            EVAR out = m;
            chess::markDisambiguation(list, out);
            return out;
        }
    }
    return std::nullopt;
}

std::optional<EVAR> moveOfText(chess::ChessPosition& board, std::string_view text) {
    if (text.empty()) return std::nullopt;
    EVAR out{};  // matched without building the legal list: one text per ply
    // Only a result of exactly 1 counts as a match; any other result gives no move.
    if (chess::matchMoveText(board, text, out) != 1) return std::nullopt;
    return out;
}

bool playMove(chess::ChessPosition& board, const EVAR& move) {
    return board.makeMatchingMove(move) == 0;
}

bool WordReader::next(std::string* word) {
    const std::string_view t = text_;
    // Before a word, whitespace, dots, commas and digits are skipped, except a digit followed by
    // '-'. So "12." vanishes as a move number, while "1-0" and "0-1" begin a word.
    while (pos_ < t.size()) {
        const char c = t[pos_];
        if (isSpace(c) || c == '.' || c == ',') {
            ++pos_;
        } else if (isDigit(c) && !(pos_ + 1 < t.size() && t[pos_ + 1] == '-')) {
            ++pos_;
        } else {
            break;
        }
    }
    if (pos_ >= t.size()) return false;
    const std::size_t begin = pos_;
    // A brace opens a comment word, returned whole with both braces; without a closing brace it
    // runs to the end of the text.
    if (t[pos_] == '{') {
        const auto close = t.find('}', pos_);
        pos_ = close == std::string_view::npos ? t.size() : close + 1;
        *word = std::string(t.substr(begin, pos_ - begin));
        return true;
    }
    while (pos_ < t.size() && !isSpace(t[pos_]) && t[pos_] != ',') ++pos_;
    *word = std::string(t.substr(begin, std::min<std::size_t>(pos_ - begin, 19)));
    return true;
}

int resultFromTextEnd(std::string_view text) {
    if (text.empty()) return 0;
    std::size_t e = text.size() - 1;
    while (!isDigit(text[e]) && e > 3) e -= 2;
    if (!isDigit(text[e]) || e < 3) return 0;
    const std::string_view r = text.substr(e - 2, 3);
    if (r == "1-0") return 1;
    if (r == "0-1") return 2;
    if (r == "1/2") return 3;
    return 0;
}

Status parseBookLine(std::string_view text, int maxPlies, BookLine* out) {
    *out = BookLine{};
    // The board starts from the standard position unless a FEN tag replaces it.
    chess::ChessPosition board;
    board.reset();
    std::size_t pos = 0;
    bool resultTag = false;
    // Tag lines are read only while the next non-space character is '['; a tag line without a
    // terminating newline fails the whole text.
    while (pos < text.size() && text[pos] == '[') {
        const auto lf = text.find('\n', pos);
        if (lf == std::string_view::npos) return FOLIANTO_E_TAGLINE;
        const std::string_view line = text.substr(pos, lf - pos);
        if (line.starts_with("[Result")) {
            const std::string_view v = quotedValue(line);
            if (v.starts_with("1-0")) out->result = 1, resultTag = true;
            if (v.starts_with("0-1")) out->result = 2, resultTag = true;
            if (v.starts_with("1/2")) out->result = 3, resultTag = true;
        } else if (line.starts_with("[FEN ")) {
            if (!setBoardFromFen(board, quotedValue(line))) return FOLIANTO_E_FENTAG;
        } else if (line.starts_with("[Variant ") && chess::isChess960Name(quotedValue(line))) {
            return FOLIANTO_E_VARIANT;
        }
        pos = lf + 1;
        while (pos < text.size() && isSpace(text[pos])) ++pos;
    }
    // A Result tag takes precedence; otherwise the result is read from the end of the text.
    if (!resultTag) out->result = resultFromTextEnd(text);
    // start is captured after the tags, so it reflects any FEN tag.
    board.getPosition(out->start);

    // A negative limit means 1000 plies; zero reads no moves but still stores the tags and the
    // result.
    if (maxPlies < 0) maxPlies = 1000;
    WordReader words(text.substr(pos));
    std::string w;
    bool first = true;
    while (static_cast<int>(out->plies.size()) < maxPlies && words.next(&w)) {
        if (w.starts_with("{")) {
            // Options are honoured only in a braced comment that comes before every move, since
            // first is cleared after each word.
            if (first) {
                if (auto v = optionValue(w, "Score=")) {
                    out->lineFlags |= book::kLineScore;
                    out->score = static_cast<int>(*v);
                }
                if (auto v = optionValue(w, "Play=")) {
                    if (*v == 1) out->lineFlags |= book::kLinePlayBlackGray;
                    if (*v == 2) out->lineFlags |= book::kLinePlayWhiteGray;
                }
                if (auto v = optionValue(w, "Minimax="); v && *v == 0)
                    out->lineFlags |= book::kLineMinimaxOff;
                if (auto v = optionValue(w, "priority="))
                    out->lineFlags |= (static_cast<std::uint32_t>(*v) & 0xEF) | 0x10;
                if (auto v = optionValue(w, "overwrite="); v && *v != 0)
                    out->lineFlags |= book::kLineOverwrite;
            } else if (w == "{??}" && !out->bad.empty()) {
                out->bad.back() = true;
            }
            first = false;
            continue;
        }
        first = false;
        const auto m = moveOfText(board, w);
        // Reading stops quietly at the first word that is not a playable move, and S_OK is still
        // returned with the plies read so far.
        if (!m || !playOnto(board, *m, out)) break;
    }
    // The result code, 0 to 3, is also stored in the line flags at kLineResultShift.
    out->lineFlags |= static_cast<std::uint32_t>(out->result) << book::kLineResultShift;
    return S_OK;
}

bool parseStrictLine(std::string_view text, BookLine* out) {
    *out = BookLine{};
    chess::ChessPosition board;
    board.reset();
    board.getPosition(out->start);
    WordReader words(text);
    std::string w;
    while (words.next(&w)) {
        const auto m = moveOfText(board, w);
        if (!m || !playOnto(board, *m, out)) return false;
    }
    return true;
}

bool setBoardFromGameText(chess::ChessPosition& board, std::string_view gameText) {
    board.reset();
    std::size_t pos = 0;
    // Tag lines and whitespace are skipped up to the first other character; a FEN tag sets the
    // board and a Chess960 variant tag fails.
    while (pos < gameText.size() && (gameText[pos] == '[' || isSpace(gameText[pos]))) {
        if (gameText[pos] != '[') {
            ++pos;
            continue;
        }
        const auto lf = gameText.find('\n', pos);
        const std::string_view line =
            gameText.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
        if (line.starts_with("[FEN ") && !setBoardFromFen(board, quotedValue(line))) return false;
        if (line.starts_with("[Variant ") && chess::isChess960Name(quotedValue(line))) return false;
        pos = lf == std::string_view::npos ? gameText.size() : lf + 1;
    }
    WordReader words(gameText.substr(pos));
    std::string w;
    while (words.next(&w)) {
        // Comment words are skipped. The first unplayable word ends the replay, yet true is still
        // returned, with the board at the last move played.
        if (w.starts_with("{")) continue;
        const auto m = moveOfText(board, w);
        if (!m || !playMove(board, *m)) break;
    }
    return true;
}

std::optional<std::string_view> gameTextOf(std::string_view positionText) {
    // Everything after the first newline is the game text. A text with no newline has none, and
    // one ending in a newline gives an empty view.
    const auto lf = positionText.find('\n');
    if (lf == std::string_view::npos) return std::nullopt;
    return positionText.substr(lf + 1);
}

bool isChess960Position(std::string_view positionText) {
    const std::string_view fen = positionText.substr(0, positionText.find('\n'));
    // The third field: anything but "KQkq" letters and "-" names rooks by file.
    std::size_t at = 0;
    // Skips two space-separated fields to reach the castling field, so in "... w KQkq - 0 1" at
    // ends on 'K'. A FEN with fewer fields leaves at as npos and skips the check.
    for (int field = 0; field < 2 && at != std::string_view::npos; ++field) {
        at = fen.find(' ', at);
        if (at != std::string_view::npos) at = fen.find_first_not_of(' ', at);
    }
    if (at != std::string_view::npos) {
        const std::string_view rights = fen.substr(at, fen.find(' ', at) - at);
        if (rights.find_first_not_of("KQkq-") != std::string_view::npos) return true;
    }
    // With standard castling letters, the game text's tags are still checked for a Chess960
    // variant.
    const auto game = gameTextOf(positionText);
    return game && namesChess960(*game);
}

bool namesChess960(std::string_view gameText) {
    std::string_view text = gameText;
    while (true) {
        const std::size_t begin = text.find_first_not_of(" \t\r\n");
        // Only the leading run of tag lines is examined; the first non-blank character that is not
        // '[' ends the search with false.
        if (begin == std::string_view::npos || text[begin] != '[') return false;
        text.remove_prefix(begin);
        const std::string_view line = text.substr(0, text.find('\n'));
        if (line.starts_with("[Variant ") && chess::isChess960Name(quotedValue(line))) return true;
        // A line as long as the remaining text means no newline is left.
        if (line.size() == text.size()) return false;
        // The newline stays in place and is skipped by the next find_first_not_of.
        text.remove_prefix(line.size());
    }
}

}  // namespace zw::folianto
