/*
 * Readers for the database, PGN, EPD, move-list and move-tree sources turn each source into games
 * for the Importer, one at a time. Each game is loaded into im.game() through feed, which passes
 * over games that fail to load and otherwise returns whether the importer accepted the game. After
 * every game the reader calls im.nextGame() and stops reading when it returns false, still
 * returning true. A reader returns false when the source can't be opened or checked, or when feed
 * reports a refused add.
 */
#include "zw/transfol/readers.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <vector>

#include "source_file.h"
#include "zw/folianto/foreign_handlers.h"
#include "zw/pgn/pgn_split.h"
#include "zw/tavxbase/tavxbase.h"
#include "zw/transfol/messages.h"

namespace zw::transfol {

namespace {

// Loads one game with `load`; an unreadable game is passed over.
template <class Load>
bool feed(Importer& im, Load&& load) {
    // A load failure returns true, so the reader goes on with the next game; only a false from
    // addGame stops the reader.
    const Status s = load(im.game());
    if (failed(s)) return true;
    return im.addGame();
}

}  // namespace

bool readDatabase(Importer& im, const std::string& path) {
    // The database is opened read-only; a zero handle means failure, and the library's last error
    // code is turned into text for stderr.
    const TAVXHANDLE db = OpenDataBase(path.c_str(), TAVX_OPEN_READONLY);
    if (db == 0) {
        const auto code = GetErrorCode();
        std::cerr << "transfol: " << path << ": " << TavxErrorText(TavxErrorOf(code)) << '\n';
        return im.fail(text::kSourceFailed);
    }
    bool ok = true;
    std::vector<std::uint8_t> buffer;
    // Games are visited with FindFirstGame, then FindNextGame. Any result other than TAVX_OK ends
    // the loop, and a negative one is reported below as an error.
    int found = FindFirstGame(db, nullptr);
    while (found == TAVX_OK) {
        std::uint16_t size = 0;
        std::uint16_t length = 0;
        // A game whose size or record can't be read is skipped without a message but is still
        // followed by im.nextGame().
        if (GetGameSize(db, &size) == TAVX_OK) {
            // The buffer is reused between games and resized to each record. The check length <=
            // size keeps the span passed to loadRecord inside it.
            buffer.resize(size);
            // The whole record as the library reports it: it keeps records exactly
            // as they were added, so nothing behind them needs cutting off.
            if (ReadGame(db, 0, 0, buffer.data(), size, &length) == TAVX_OK && length <= size) {
                ok = feed(im, [&](ImportGame& g) {
                    return g.loadRecord(std::span<const std::uint8_t>(buffer.data(), length));
                });
            }
        }
        if (!ok || !im.nextGame()) break;
        found = FindNextGame(db, nullptr);
    }
    if (found < 0) {
        std::cerr << "transfol: " << path << ": " << TavxErrorText(TavxErrorOf(GetErrorCode()))
                  << '\n';
    }
    // Every path after a successful open reaches this close, including a refused add or a stop.
    CloseDataBase(db);
    return ok;
}

bool readPgn(Importer& im, const std::string& path) {
    const MappedFile file(path.c_str());
    if (!checkSource(im, path, file)) return false;
    // Each game text is loaded with a cap of twice the "moves" option in plies; for example, 10
    // moves keeps at most 20 plies.
    pgn::PgnSplitter games(file.text());
    std::string_view game;
    while (games.next(game)) {
        if (!feed(im, [&](ImportGame& g) { return g.loadPgn(game, 2 * im.options().moves); }))
            return false;
        if (!im.nextGame()) break;
    }
    return true;
}

bool readEpd(Importer& im, const std::string& path) {
    const MappedFile file(path.c_str());
    if (!checkSource(im, path, file)) return false;
    std::string_view rest = file.text();
    // Each line holds one position. Trailing CR and spaces are trimmed, so CRLF files read like LF
    // ones. Blank lines and lines starting with ';' are skipped and are not counted as games. A
    // last line without a newline is read whole, because npos takes the rest.
    while (!rest.empty()) {
        const auto nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        if (line.empty() || line.front() == ';') continue;
        if (!feed(im, [&](ImportGame& g) { return g.loadEpd(line); })) return false;
        if (!im.nextGame()) break;
    }
    return true;
}

// A line of 5-character groups: origin and destination coordinates and a
// separator, "-" marking the move as bad.
std::string moveListLineText(std::string_view line) {
    std::string out;
    for (std::size_t i = 0; i + 4 <= line.size(); i += 5) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%c%c-%c%c ", line[i], line[i + 1], line[i + 2],
                      line[i + 3]);
        out += buf;
        if (i + 4 < line.size() && line[i + 4] == '-') out += "{??} ";
    }
    return out;
}

bool readMoveList(Importer& im, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened fails the import. Otherwise each line, after its CR is dropped,
    // becomes one game text.
    if (!in) return im.fail(text::kSourceFailed);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Long lines are cut to 999 characters, which is at most 200 groups (i = 0, 5, ..., 995).
        if (line.size() > 999) line.resize(999);
        const std::string moves = moveListLineText(line);
        if (!feed(im, [&](ImportGame& g) { return g.loadMoveText(moves); })) return false;
        if (!im.nextGame()) break;
    }
    return true;
}

bool readMoveTree(Importer& im, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return im.fail(text::kSourceFailed);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    // The first nine bytes must spell "Bookmoves". A shorter or different file fails the import
    // before any game is read.
    if (bytes.size() < 9 ||
        std::string_view(reinterpret_cast<const char*>(bytes.data()), 9) != "Bookmoves") {
        std::cerr << "transfol: " << path << ": no move-tree book\n";
        return im.fail(text::kSourceFailed);
    }
    // Everything after the header is read as two-byte codes. An odd last byte is ignored, and a
    // file no longer than the header gives no codes.
    const std::size_t codes = bytes.size() > folianto::kMoveTreeHeaderSize
                                  ? (bytes.size() - folianto::kMoveTreeHeaderSize) / 2
                                  : 0;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> line;
    std::string moves;
    for (std::size_t i = 0; i < codes; ++i) {
        const std::size_t at = folianto::kMoveTreeHeaderSize + 2 * i;
        // Both bytes are unmasked by XOR with kMoveTreeMask. In each, the low three bits give the
        // file and the next three the rank, so 12 reads as e2; the upper bits are flags and are
        // masked off when the square is written.
        const std::uint8_t o = bytes[at] ^ folianto::kMoveTreeMask;
        const std::uint8_t d = bytes[at + 1] ^ folianto::kMoveTreeMask;
        line.emplace_back(o, d);
        // A code whose origin has bit 0x80 set ends a line, and the moves gathered so far become
        // one game. Any other code only extends the line.
        if (!(o & 0x80)) continue;
        moves.clear();
        for (const auto& [mo, md] : line) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "%c%c-%c%c ", 'a' + (mo & 7), '1' + ((mo >> 3) & 7),
                          'a' + (md & 7), '1' + ((md >> 3) & 7));
            moves += buf;
            // A destination below 64, with neither upper bit set, marks that move bad.
            if (md < 64) moves += "{??} ";
        }
        if (!feed(im, [&](ImportGame& g) { return g.loadMoveText(moves); })) return false;
        if (!im.nextGame()) break;
        // The next sibling follows, or the walk backs up past every last sibling.
        line.pop_back();
        // An origin with bit 0x40 set was the last of its siblings. Example: in line [A, B, C],
        // where C and B are last siblings and A is not, C, B and then A are removed, so the next
        // code is A's sibling. An empty line means the tree is done.
        if (o & 0x40) {
            while (!line.empty() && (line.back().first & 0x40)) line.pop_back();
            if (line.empty()) break;
            line.pop_back();
        }
    }
    return true;
}

}  // namespace zw::transfol
