// The game object as the importer's game: loaded through its text and raw forms,
// cut by making the last wanted ply current, written out by GetPGNSpecial.
#include "zw/partitur/ipartitur.h"
#include "zw/transfol/import_game.h"

namespace zw::transfol {

namespace {

// Leading comment, no tags, no variations: what AddBookMoves reads.
constexpr std::int32_t kBookTextFlags = 12;

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

class PartiturGame final : public ImportGame {
  public:
    explicit PartiturGame(IPartitur4* game) : game_(game) {}

    Status loadPgn(std::string_view text) override {
        const Status s = game_->Clear();
        if (failed(s)) return s;
        return game_->put_PGN(text);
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
        const Status s = game_->Clear();
        if (failed(s)) return s;
        return game_->put_RawGameData(
            std::string_view(reinterpret_cast<const char*>(record.data()), record.size()));
    }

    Status loadMoveText(std::string_view text) override {
        const Status s = game_->Clear();
        if (failed(s)) return s;
        return game_->put_MoveText(text);
    }

    int plyCount() override {
        std::int32_t n = 0;
        return failed(game_->Count(&n)) ? 0 : n;
    }

    Status bookText(int plies, std::string_view comment, std::string* text) override {
        std::int32_t ix = -1;
        Status s = game_->IndexFromPly(plies - 1, -1, &ix);
        if (failed(s)) return s;
        if (failed(s = game_->put_CurrentMoveIndex(ix))) return s;
        if (failed(s = game_->put_Comment(comment))) return s;
        return game_->GetPGNSpecial(kBookTextFlags, text);
    }

  private:
    ComPtr<IPartitur4> game_;
};

}  // namespace

std::unique_ptr<ImportGame> makePartiturGame(IPartitur4* game) {
    return std::make_unique<PartiturGame>(game);
}

}  // namespace zw::transfol
