// Fuzzes the PGN splitting and the game object's reading of game texts, EPD
// records and move lists: no input may crash them or break the ply limit.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "zw/pgn/pgn_split.h"
#include "zw/transfol/import_game.h"
#include "zw/transfol/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto game = zw::transfol::makePartiturGame();
    zw::pgn::PgnSplitter games(text);
    std::string_view one;
    std::size_t total = 0;
    std::string out;
    while (games.next(one)) {
        total += one.size();
        if (one.empty() || total > size) std::abort();
        if (zw::succeeded(game->loadPgn(one))) {
            const int n = game->plyCount(3);
            if (n > 3) std::abort();
            if (n > 0) game->bookText(n, "c", &out);
        }
    }
    if (zw::succeeded(game->loadEpd(text))) game->bookText(1, "c", &out);
    game->loadMoveText(zw::transfol::moveListLineText(text.substr(0, 999)));
    game->bookText(2, "c", &out);
    return 0;
}
