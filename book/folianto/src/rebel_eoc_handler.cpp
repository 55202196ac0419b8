/*
 * Reads Rebel EOC books: a set of files sharing one stem, with separate member files for White to
 * move and for Black to move. The set holds records with an index keyed by the top 16 bits of the
 * first key, an extended list with Elo figures, and optional best-game and player texts. open
 * requires the .eoc name, loads each member for both sides into a Book in books_ and returns its
 * index. getMoves plays each legal move and hashes the resulting position into two 32-bit keys
 * with eocKeysOf. It looks those keys up in the mover's side with lookup and turns the win, loss
 * and draw counts into move records with a playable flag.
 */
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "zw/ascii_text.h"
#include "zw/chess/notation.h"
#include "zw/file_io.h"
#include "zw/folianto/foreign_handlers.h"
#include "zw/folianto/game_text.h"

namespace zw::folianto {

namespace fs = std::filesystem;

namespace {

// The format's key table is known here only by the rows below; the other entries
// come from a fixed SplitMix64 sequence (seed 0x45_4F_43 "EOC") so that files built
// by this program read back. Sets made by the original program need its own table.
constexpr std::array<std::uint32_t, 2240> makeEocTable() {
    // Each word keeps bits 16 to 47 of a 64-bit mixed value. eocKeysOf reads the first 1120 words
    // for the first key and the last 1120 for the second.
    std::array<std::uint32_t, 2240> t{};
    std::uint64_t x = 0x454F43;
    for (auto& v : t) {
        x += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = x;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        v = static_cast<std::uint32_t>((z ^ (z >> 31)) >> 16);
    }
    t[600] = 0xF8F8ACE3;
    t[1720] = 0xEF21E267;
    t[201] = 0x37BA2841;
    return t;
}
constexpr auto kEocTable = makeEocTable();

// Indexed by how far a score percentage lies above 50, from 0 to 50. eocPerformance mirrors the
// table for scores below 50.
constexpr int kPerformance[51] = {0,   7,   14,  21,  29,  36,  43,  50,  57,  65,  72,  80,  87,
                                  95,  102, 110, 117, 125, 133, 141, 149, 158, 166, 175, 184, 193,
                                  202, 211, 220, 230, 240, 251, 262, 273, 284, 296, 309, 322, 336,
                                  351, 366, 383, 401, 422, 444, 470, 501, 538, 589, 677, 736};

// Reads four bytes in host byte order with no bounds check, so every caller checks the offset
// against the size first.
std::uint32_t u32At(const std::vector<std::uint8_t>& v, std::size_t off) {
    std::uint32_t x = 0;
    std::memcpy(&x, v.data() + off, 4);
    return x;
}

// The set's file with this extension, its name compared in lower case.
std::optional<fs::path> findMember(const fs::path& dir, const std::string& base, const char* ext) {
    const std::string want = asciiLowered(base) + ext;
    std::error_code ec;
    // A directory that cannot be read ends the loop at once, so the member counts as absent. The
    // first name that matches wins.
    for (const auto& e : fs::directory_iterator(dir.empty() ? "." : dir, ec))
        if (asciiLowered(e.path().filename().string()) == want) return e.path();
    return std::nullopt;
}

// Returns slot k of a file of 64-byte texts, cut at the first NUL or at 64 characters. A file too
// short for slot k gives an empty string.
std::string text64(const std::vector<std::uint8_t>& v, std::size_t k) {
    if (v.size() < 64 * (k + 1)) return {};
    const char* p = reinterpret_cast<const char*>(v.data() + 64 * k);
    return std::string(p, strnlen(p, 64));
}

}  // namespace

const std::array<std::uint32_t, 2240>& eocKeyTable() {
    return kEocTable;
}

// A piece of type t gives v = t+1 for White and t+7 for Black, and the square at rank r, file f
// gives c = r+10*f. The first key XORs word c+80*v and the second XORs word 1120+c+80*v, so a
// White piece of type 2 on 0x14 gives c=41, v=3 and words 281 and 1401.
EocKeys eocKeysOf(const chess::ChessPosition& board) {
    EocKeys k;
    for (int s = 0; s < 128; ++s) {
        if (s & 0x88) continue;
        const std::uint8_t piece = board.pieceAt(s);
        if (!piece) continue;
        const int type = piece & 7;
        const int v = (piece & chess::kBlackBit) ? type + 7 : type + 1;
        const int c = (s >> 4) + 10 * (s & 0x0F);
        if (c < 1 || c > 78) continue;
        k.first ^= kEocTable[c + 80 * v];
        k.second ^= kEocTable[1120 + c + 80 * v];
    }
    return k;
}

// Percentages are clamped to 0..100: 75 gives kPerformance[25] = 193, and 25 gives -193.
int eocPerformance(int percent) {
    percent = std::clamp(percent, 0, 100);
    return percent >= 50 ? kPerformance[percent - 50] : -kPerformance[50 - percent];
}

// First searches the extended list of 20-byte entries, holding two keys and then wins, losses and
// draws as 32-bit words, in order. Its position i also selects the i-th Elo word and the i-th
// best-game and player texts, and absent ones read as 0 or empty. Failing that, it scans the
// 11-byte records from the offset stored in index slot k.first>>16. It stops once a first key
// exceeds the one sought, which relies on the records being sorted by first key, and each record
// count is a single byte.
bool CRebelEOCHandler::lookup(const Side& s, EocKeys k, Stats* out) {
    for (std::size_t off = 0, i = 0; off + 20 <= s.extended.size(); off += 20, ++i) {
        if (u32At(s.extended, off) != k.first || u32At(s.extended, off + 4) != k.second) continue;
        out->wins = u32At(s.extended, off + 8);
        out->losses = u32At(s.extended, off + 12);
        out->draws = u32At(s.extended, off + 16);
        out->avgElo = s.elo.size() >= 4 * (i + 1) ? u32At(s.elo, 4 * i) : 0;
        out->bestGame = text64(s.best, i);
        out->player = text64(s.players, i);
        return true;
    }
    const std::size_t slot = (k.first >> 16) * 4;
    if (slot + 4 > s.index.size()) return false;
    for (std::size_t off = u32At(s.index, slot); off + 11 <= s.records.size(); off += 11) {
        const std::uint32_t first = u32At(s.records, off);
        if (first > k.first) break;
        if (first == k.first && u32At(s.records, off + 4) == k.second) {
            *out = Stats{};
            out->wins = s.records[off + 8];
            out->losses = s.records[off + 9];
            out->draws = s.records[off + 10];
            return true;
        }
    }
    return false;
}

// Flags are ignored. Members are found by the path's stem in its directory, and for each kind the
// first extension is White's file and the second is Black's. Any required member that is missing
// or unreadable for either side fails the whole open.
Status CRebelEOCHandler::open(const std::string& file, std::uint32_t, int* index) {
    const fs::path path(file);
    if (asciiLowered(path.extension().string()) != ".eoc") return E_FAIL;
    const std::string base = path.stem().string();
    const fs::path dir = path.parent_path();
    auto b = std::make_unique<Book>();
    b->file = file;
    struct Member {
        const char* ext[2];
        std::vector<std::uint8_t> Side::*field;
        bool required;
    };
    const Member members[] = {
        {{".eoc", ".bal"}, &Side::records, true},  {{".wbi", ".bbi"}, &Side::index, true},
        {{".wbx", ".bbx"}, &Side::extended, true}, {{".wbe", ".bbe"}, &Side::elo, true},
        {{".wbo", ".bbo"}, &Side::best, false},    {{".wbp", ".bbp"}, &Side::players, false},
    };
    for (const Member& m : members) {
        for (int side = 0; side < 2; ++side) {
            const auto p = findMember(dir, base, m.ext[side]);
            if (!p || !readWholeFile(*p, b->side[side].*m.field)) {
                if (m.required) return E_FAIL;
            }
        }
    }
    // Both sides' records must be whole 11-byte entries. The position count is their total, so
    // 2200 and 1100 bytes give 300.
    for (const Side& s : b->side)
        if (s.records.size() % 11 != 0) return E_FAIL;
    b->positions =
        static_cast<std::uint32_t>((b->side[0].records.size() + b->side[1].records.size()) / 11);
    *index = books_.add(std::move(b));
    return S_OK;
}

Status CRebelEOCHandler::close(int index) {
    return books_.take(index) ? S_OK : E_FAIL;
}

Status CRebelEOCHandler::getMoves(int index, std::string_view positionText, int max,
                                  MoveRecords& out) {
    const Book* book = books_.at(index);
    if (!book) return E_FAIL;
    const Book& b = *book;
    // Keys of normal chess positions: the same board in a Chess960 game is another.
    if (isChess960Position(positionText)) return S_OK;
    chess::ChessPosition board;
    if (!setBoardFromFen(board, positionText)) return E_FAIL;
    // side[0] holds the data for positions with White to move.
    const bool white = board.sideToMove() == chess::kWhiteSide;
    const Side& side = b.side[white ? 0 : 1];
    std::vector<EVAR> moves;
    // Moves are copied out of the board's own list, each with its disambiguation marked, before
    // any is played, because playMove and undoMove below change that board.
    chess::MoveList& list = board.legalMoves();
    for (chess::MoveNode* n = list.first; n; n = n->next) {
        EVAR m = n->move;
        chess::markDisambiguation(list, m);
        moves.push_back(m);
    }
    for (const EVAR& move : moves) {
        // max bounds the size of out, counting records it already held.
        if (static_cast<int>(out.size()) >= max) break;
        if (!playMove(board, move)) continue;
        // Keys are taken after the move and the board is restored at once, so each move starts
        // from the same position. A move is listed only when its resulting position is found with
        // at least one game.
        const EocKeys keys = eocKeysOf(board);
        board.undoMove();
        Stats st;
        if (!lookup(side, keys, &st)) continue;
        const std::uint64_t games = std::uint64_t{st.wins} + st.losses + st.draws;
        if (games == 0) continue;
        // The score percentage from the mover's side is truncated to an integer: 30 wins, 20 draws
        // and 10 losses give (60+20)*50/60 = 66.
        const int pct = static_cast<int>((2 * std::uint64_t{st.wins} + st.draws) * 50 / games);
        // The threshold starts at 55 for White and 45 for Black and drops by one for each of 25,
        // 50, 100 and 500 that the game count exceeds. With 60 games White's threshold is 53, and
        // since 60 >= 10-66+53 the example move is playable with priority 3.
        int t = white ? 55 : 45;
        for (std::uint64_t step : {25, 50, 100, 500}) t -= games > step ? 1 : 0;
        const bool playable = pct >= t && static_cast<long long>(games) >= 10 - pct + t;
        INTERNAL_MOVES r;
        r.move = move;
        r.priority = playable ? 3 : 0;
        // Counts are stored by colour, so the mover's wins count as White's wins when White moves.
        r.whiteWins = static_cast<int>(white ? st.wins : st.losses);
        r.blackWins = static_cast<int>(white ? st.losses : st.wins);
        r.timesPlayed = static_cast<int>(games);
        r.score = 0;
        r.present = kHasPriority | kHasScore | kHasWhiteWins | kHasBlackWins | kHasTimesPlayed;
        if (st.avgElo) {
            r.avgElo = static_cast<int>(st.avgElo);
            // This is the same score as a 0..100 percentage: the example's 66 adds
            // kPerformance[16] = 117 to the average Elo. An Elo of 0 leaves both Elo fields out.
            const int perf = static_cast<int>(100.0 * (st.wins + st.draws / 2.0) / games);
            r.avgEloPerf = r.avgElo + eocPerformance(perf);
            r.present |= kHasAvgElo | kHasAvgEloPerf;
        }
        if (!st.player.empty()) {
            r.player = st.player;
            r.present |= kHasPlayer;
        }
        if (!st.bestGame.empty()) {
            r.bestGame = st.bestGame;
            r.present |= kHasBestGame;
        }
        out.push_back(std::move(r));
    }
    return S_OK;
}

Status CRebelEOCHandler::getProperty(int index, std::string_view key, std::string* value) {
    const Book* book = books_.at(index);
    if (!book) return E_FAIL;
    const Book& b = *book;
    if (key == "Description") {
        *value = "Rebel book";
    } else if (key == "NumberOfPositions") {
        *value = std::to_string(b.positions);
    } else if (key == "FileName") {
        *value = b.file;
    } else if (key == "ReadOnly" || key == "ScoreByMoveOrder") {
        *value = "1";
    } else {
        return E_FAIL;
    }
    return S_OK;
}

// Registers the set through open only long enough to read its position count, then closes it. The
// index is valid only between those two calls.
Status CRebelEOCHandler::summary(const std::string& file, std::string* text) {
    int index = -1;
    if (failed(open(file, 0, &index))) return E_FAIL;
    *text = "Description=Rebel EOC book\nNumberOfPositions=" +
            std::to_string(books_.at(index)->positions);
    close(index);
    return S_OK;
}

}  // namespace zw::folianto
