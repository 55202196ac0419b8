// The game object as the importer's game: loaded through its text forms and its
// binary record, cut by making the last wanted ply current, written out by
// GetPGNSpecial.
#include <iostream>

#include "zw/partitur/partitur.h"
#include "zw/transfol/import_game.h"
#include "zw/transfol/readers.h"

namespace zw::transfol {

namespace {

// The tag lines, the game comment and the line through the current move up to
// it: what AddBookMoves reads.
constexpr std::int32_t kBookTextFlags = 12;

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The book manager ends a line at the first word that is no move, so the "$n"
// annotations of the movetext go (comments are skipped there and stay).
void dropNags(std::string& text) {
    std::size_t start = 0;  // behind the tag lines
    while (start < text.size() && text[start] == '[') {
        const auto nl = text.find('\n', start);
        start = nl == std::string::npos ? text.size() : nl + 1;
    }
    std::size_t out = start;
    bool inComment = false;
    for (std::size_t i = start; i < text.size();) {
        const char c = text[i];
        if (inComment) {
            inComment = c != '}';
        } else if (c == '{') {
            inComment = true;
        } else if (c == '$' && (i == 0 || blank(text[i - 1]))) {
            std::size_t e = i + 1;
            while (e < text.size() && text[e] >= '0' && text[e] <= '9') ++e;
            if (e > i + 1 && (e == text.size() || blank(text[e]))) {
                i = e;
                continue;
            }
        }
        text[out++] = c;
        ++i;
    }
    text.resize(out);
}

class PartiturGame final : public ImportGame {
  public:
    PartiturGame() : game_(CPartitur::create()) {}

    Status loadPgn(std::string_view text, int maxPlies) override {
        const Status s = game_->Clear();
        if (failed(s)) return s;
        // Most games run far beyond the plies a book takes; reading the rest would
        // only be taken back again.
        return refuseChess960(game_->put_PGN(text.substr(0, mainLineCut(text, maxPlies))));
    }

    Status loadEpd(std::string_view line) override {
        Status s = game_->Clear();
        if (failed(s)) return s;
        std::size_t p = 0;
        for (int field = 0; field < 4; ++field) {
            while (p < line.size() && blank(line[p])) ++p;
            while (p < line.size() && !blank(line[p])) ++p;
        }
        std::string_view rest = line.substr(p);
        while (!rest.empty() && blank(rest.front())) rest.remove_prefix(1);
        if (!rest.empty() && failed(s = game_->put_Comment(rest))) return s;
        if (failed(s = game_->put_Position(line.substr(0, p)))) return s;
        // The first best move, when the record names one, is the game's move.
        const auto bm = rest.find("bm ");
        if (bm != std::string_view::npos &&
            (bm == 0 || blank(rest[bm - 1]) || rest[bm - 1] == ';')) {
            std::size_t b = bm + 3, e = b;
            while (e < rest.size() && !blank(rest[e]) && rest[e] != ';') ++e;
            if (e > b && failed(s = game_->InsertMove(rest.substr(b, e - b)))) return s;
        }
        return S_OK;
    }

    Status loadRecord(std::span<const std::uint8_t> record) override {
        // The whole record (tags and moves) as the database keeps it.
        return refuseChess960(game_->loadRecord(
            std::string_view(reinterpret_cast<const char*>(record.data()), record.size())));
    }

    Status loadMoveText(std::string_view text) override {
        const Status s = game_->Clear();
        if (failed(s)) return s;
        return game_->put_MoveText(text);
    }

    int plyCount(int atMost) override {
        std::int32_t first = 0;
        if (atMost <= 0 || !firstPly(&first)) return 0;
        // The main line's plies are numbered without gaps: the count is the
        // highest number found on it.
        if (onMainLine(first + atMost - 1)) return atMost;
        int lo = 1, hi = atMost - 1;  // lo plies are there, hi + 1 are not
        while (lo < hi) {
            const int mid = lo + (hi - lo + 1) / 2;
            if (onMainLine(first + mid - 1))
                lo = mid;
            else
                hi = mid - 1;
        }
        return lo;
    }

    Status bookText(int plies, std::string_view comment, std::string* text) override {
        std::int32_t first = 0;
        if (!firstPly(&first)) return E_FAIL;
        std::int32_t ix = -1;
        // Searched from the first element, so a variation the reading ended in is
        // never taken for the main line; ply numbers begin at 1 when Black moves first.
        Status s = game_->IndexFromPly(first + plies - 1, 0, &ix);
        if (s != S_OK) return failed(s) ? s : E_FAIL;
        if (failed(s = game_->put_CurrentMoveIndex(ix))) return s;
        if (failed(s = game_->put_Comment(comment))) return s;
        if (failed(s = game_->GetPGNSpecial(kBookTextFlags, text))) return s;
        dropNags(*text);
        return S_OK;
    }

  private:
    // A Chess960 game is passed over: the book's lines all begin at the normal
    // start, and its castling would not even read there.
    Status refuseChess960(Status loaded) {
        if (failed(loaded) || !game_->chess960()) return loaded;
        ++chess960Skipped_;
        if (chess960Skipped_ == 1)
            std::cerr << "transfol: Chess960 games are left out of the book\n";
        return E_FAIL;
    }

    // The number of the first ply; false for a game without moves.
    bool firstPly(std::int32_t* ply) {
        std::int32_t n = 0;
        if (failed(game_->Count(&n)) || n == 0) return false;
        return game_->PlyNumber(0, ply) == S_OK;
    }
    bool onMainLine(std::int32_t ply) {
        std::int32_t ix = -1;
        return game_->IndexFromPly(ply, 0, &ix) == S_OK;
    }

    ComPtr<CPartitur> game_;
    int chess960Skipped_ = 0;
};

}  // namespace

std::unique_ptr<ImportGame> makePartiturGame() {
    return std::make_unique<PartiturGame>();
}

}  // namespace zw::transfol
