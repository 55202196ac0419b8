#include "probe_game.h"

#include <chrono>

#include "probe_site.h"
#include "zw/apartment.h"
#include "zw/engine/engine_parameters.h"
#include "zw/relayon/game_copy.h"

namespace zw::probe {

namespace {

std::string claimedResult(const std::string& text, int engineSide) {
    if (text.rfind("1-0", 0) == 0) return "1-0";
    if (text.rfind("0-1", 0) == 0) return "0-1";
    if (text.rfind("1/2", 0) == 0 || text.rfind("Draw", 0) == 0) return "1/2-1/2";
    if (text.find("resign") != std::string::npos) return engineSide == 0 ? "0-1" : "1-0";
    return "*";
}

void report(const std::vector<Player*>& players, const std::string& result) {
    GameResultCode code = RESULT_UNKNOWN;
    if (result == "1-0") code = RESULT_WHITE_WON;
    if (result == "0-1") code = RESULT_BLACK_WON;
    if (result == "1/2-1/2") code = RESULT_DRAW;
    ParameterBlock block;
    block.gameResult(code);
    for (Player* p : players) p->engine->SetParameters(block.data(), block.size());
}

}  // namespace

GameRecord playGame(Player& white, Player& black, const GameOptions& options, std::FILE* log) {
    GameRecord g;
    g.white = white.name;
    g.black = black.name;
    std::vector<Player*> players{&white};
    if (&black != &white) players.push_back(&black);
    auto apartment = currentApartment();
    auto fail = [&](const std::string& why) {
        g.error = true;
        g.termination = why;
        if (log) std::fprintf(log, "error: %s\n", why.c_str());
        std::fprintf(stderr, "zwprobe: %s\n", why.c_str());
    };

    for (Player* p : players) {
        if (p->engine->NewGame() != S_OK) {
            fail(p->name + ": NewGame failed");
            return g;
        }
        p->engine->put_LEVEL(&options.level);
        p->engine->StartGame();
    }
    relayon::GameCopy game;
    for (;;) {
        if (game.plies() >= options.maxPlies) {
            g.termination = "adjudicated after " + std::to_string(game.plies()) + " plies";
            break;
        }
        const int side = game.sideToMove();
        Player& p = side == 0 ? white : black;
        p.site->reset();
        const Status st = p.engine->StartComputerMove(0);
        if (st != S_OK) {
            fail(p.name + ": StartComputerMove answered " + std::to_string(st));
            break;
        }
        const bool arrived = apartment->pumpUntil([&] { return p.site->moveArrived; },
                                                  std::chrono::milliseconds(options.moveTimeoutMs));
        if (!arrived) {
            fail(p.name + ": no move within " + std::to_string(options.moveTimeoutMs) + " ms");
            p.engine->StopComputing(1);
            break;
        }
        if (p.site->move.vlen == 0) {
            // Let a game-end announcement that follows the empty move arrive.
            apartment->pumpUntil([&] { return p.site->gameEndClaimed; },
                                 std::chrono::milliseconds(500));
            if (!p.site->gameEndClaimed) {
                fail(p.name + ": stopped computing without a move");
                break;
            }
            if (p.site->gameEndText.find(" has ended (") != std::string::npos) {
                fail(p.site->gameEndText);
                break;
            }
            g.result = claimedResult(p.site->gameEndText, side);
            g.termination = p.site->gameEndText;
            break;
        }
        const EVAR move = p.site->move.bstvar[0];
        const std::string text = relayon::coordinateText(move);
        if (!game.play(move)) {
            fail(p.name + ": illegal move " + text);
            break;
        }
        if (log)
            std::fprintf(log, "%d. %s %s (%s)\n", (game.plies() + 1) / 2, side ? "..." : "",
                         game.san(game.plies() - 1).c_str(), p.name.c_str());
        int status = MSG_PLAY_ON;
        for (Player* q : players) {
            MOVES r{};
            const Status ds = q->engine->DoMove(text.c_str(), &r);
            if (ds != S_OK) {
                fail(q->name + ": DoMove " + text + " answered " + std::to_string(ds));
                break;
            }
            status = r.iStatus;
        }
        if (g.error) break;
        if (status == MSG_CHECKMATE) {
            g.result = side == 0 ? "1-0" : "0-1";
            g.termination = "checkmate";
            break;
        }
        if (status == MSG_STALEMATE || status == MSG_DRAW_REPETITION ||
            status == MSG_DRAW_FIFTY_MOVES || status == MSG_DRAW_MATERIAL) {
            g.result = "1/2-1/2";
            g.termination = "draw (" + std::to_string(status) + ")";
            break;
        }
    }
    for (Player* p : players) p->engine->StopGame();
    report(players, g.result);
    for (int i = 0; i < game.plies(); ++i) g.san.push_back(game.san(i));
    return g;
}

void writePgn(std::FILE* out, const GameRecord& g, int round) {
    std::fprintf(out,
                 "[Event \"zwprobe\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"%d\"]\n"
                 "[White \"%s\"]\n[Black \"%s\"]\n[Result \"%s\"]\n",
                 round, g.white.c_str(), g.black.c_str(), g.result.c_str());
    if (!g.termination.empty()) std::fprintf(out, "[Termination \"%s\"]\n", g.termination.c_str());
    std::fprintf(out, "\n");
    std::string line;
    for (std::size_t i = 0; i < g.san.size(); ++i) {
        std::string token = (i % 2 == 0 ? std::to_string(i / 2 + 1) + ". " : "") + g.san[i];
        if (line.size() + token.size() + 1 > 79) {
            std::fprintf(out, "%s\n", line.c_str());
            line.clear();
        }
        line += (line.empty() ? "" : " ") + token;
    }
    const std::string end = g.result;
    if (line.size() + end.size() + 1 > 79) {
        std::fprintf(out, "%s\n", line.c_str());
        line.clear();
    }
    line += (line.empty() ? "" : " ") + end;
    std::fprintf(out, "%s\n\n", line.c_str());
}

}  // namespace zw::probe
