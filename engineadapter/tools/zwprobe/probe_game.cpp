/*
 * Plays one game between two engine players through the adapter interface, then writes it out as
 * PGN. playGame keeps its own board copy and both clocks. For each turn it asks the side to move
 * with StartComputerMove and pumps the apartment until that player's site reports a move. It then
 * charges the time used, checks the move on its own copy, and passes it to every engine with
 * DoMove. An empty move is read as a game-end claim, which checkClaim judges. At the end, every
 * engine is stopped and sent the result.
 */
#include "probe_game.h"

#include <algorithm>
#include <chrono>

#include "probe_site.h"
#include "zw/apartment.h"
#include "zw/engine/engine_parameters.h"
#include "zw/engine/level_ms.h"
#include "zw/relayon/game_copy.h"

namespace zw::probe {

namespace {

// A draw here means stalemate, 100 half-moves without a capture or pawn move, threefold
// repetition, or insufficient material.
bool isDrawn(const relayon::GameCopy& game) {
    return (!game.hasLegalMove() && !game.inCheck()) || game.halfMoveClock() >= 100 ||
           game.threefoldRepetition() || game.insufficientMaterial();
}

// The allowance beyond the clock for the time the move takes through pipes and threads.
constexpr std::int64_t kClockAllowanceMs = 100;

// Any text other than the three results, such as "*", is sent as RESULT_UNKNOWN. What
// SetParameters returns is not checked.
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

// Any text containing "resign" is accepted as a loss for the claimer. Otherwise only a leading
// result counts, and text without one gives "*", invalid. A loss the claimer admits is always
// valid, and a draw is checked with isDrawn. Example: Black (side 1) claims "0-1" with White to
// move. claimerLoses is "1-0" and winner is "0-1", so the claim holds only if White is checkmated.
Claim checkClaim(const relayon::GameCopy& game, const std::string& text, int claimerSide) {
    const std::string claimerLoses = claimerSide == 0 ? "0-1" : "1-0";
    if (text.find("resign") != std::string::npos) return {claimerLoses, true};
    std::string result;
    if (text.rfind("1-0", 0) == 0) result = "1-0";
    if (text.rfind("0-1", 0) == 0) result = "0-1";
    if (text.rfind("1/2", 0) == 0 || text.rfind("Draw", 0) == 0) result = "1/2-1/2";
    if (result.empty()) return {"*", false};
    if (result == claimerLoses) return {result, true};
    if (result == "1/2-1/2") return {result, isDrawn(game)};
    // A win: the side to move must be mated, and be the loser.
    const bool mated = !game.hasLegalMove() && game.inCheck();
    const std::string winner = game.sideToMove() == 0 ? "0-1" : "1-0";
    return {result, mated && result == winner};
}

// Control characters and DEL are dropped, and backslash and quote are escaped: a"b plus a newline
// becomes a\"b.
std::string pgnTagValue(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) continue;
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

// White and black may be the same Player. players then holds it once, so that engine gets each
// move a single time.
GameRecord playGame(Player& white, Player& black, const GameOptions& options, std::FILE* log) {
    GameRecord g;
    g.white = white.name;
    g.black = black.name;
    std::vector<Player*> players{&white};
    if (&black != &white) players.push_back(&black);
    auto apartment = currentApartment();
    // Marks the record as an error, stores the reason, and logs it to the log and to stderr. Every
    // caller then leaves the loop.
    auto fail = [&](const std::string& why) {
        g.error = true;
        g.termination = why;
        if (log) std::fprintf(log, "error: %s\n", why.c_str());
        std::fprintf(stderr, "zwprobe: %s\n", why.c_str());
    };

    for (Player* p : players) {
        // Returning here skips StopGame and the result report for all engines.
        if (p->engine->NewGame() != S_OK) {
            fail(p->name + ": NewGame failed");
            return g;
        }
        p->engine->put_LEVEL(&options.level);
        p->engine->StartGame();
    }
    const LEVEL& level = options.level;
    const bool clocked = level.mode == LEVEL_TOURNAMENT || level.mode == LEVEL_INCREMENT;
    // Both clocks start from the level's first period.
    std::int64_t clock[2] = {levelTime1Ms(level), levelTime1Ms(level)};
    relayon::GameCopy game;
    for (;;) {
        if (game.plies() >= options.maxPlies) {
            g.termination = "adjudicated after " + std::to_string(game.plies()) + " plies";
            break;
        }
        const int side = game.sideToMove();
        Player& p = side == 0 ? white : black;
        // Clears the site so that flags from the previous turn cannot count as this turn's answer.
        p.site->reset();
        if (clocked) {
            // The runner's clocks are the ones that count: the engine gets them.
            CLOCKS c{CLOCKS_BOTH_VALID,
                     {},
                     static_cast<std::int32_t>(clock[0]),
                     static_cast<std::int32_t>(clock[1])};
            p.engine->put_CLOCKS(&c);
        }
        const auto askedAt = std::chrono::steady_clock::now();
        const Status st = p.engine->StartComputerMove(0);
        if (st != S_OK) {
            fail(p.name + ": StartComputerMove answered " + std::to_string(st));
            break;
        }
        // On a clock the wait ends when the clock does.
        const std::int64_t wait =
            clocked ? std::min<std::int64_t>(
                          options.moveTimeoutMs,
                          std::max<std::int64_t>(0, clock[side]) + kClockAllowanceMs + 1)
                    : options.moveTimeoutMs;
        // On a clock, the wait is capped at the clock plus the allowance plus 1 ms: with 3000 ms
        // left and a 10000 ms timeout it is 3101 ms, enough to show a late move as over the limit.
        const bool arrived = apartment->pumpUntil([&] { return p.site->moveArrived; },
                                                  std::chrono::milliseconds(wait));
        const std::int64_t used = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - askedAt)
                                      .count();
        // The time forfeit applies even to a move that did arrive. Example: 500 ms left and 650 ms
        // used is over 600, so the mover loses.
        if (clocked && used > clock[side] + kClockAllowanceMs) {
            if (!arrived) p.engine->StopComputing(1);
            g.result = side == 0 ? "0-1" : "1-0";
            g.termination = std::string(side == 0 ? "White" : "Black") + " forfeits on time (" +
                            std::to_string(used) + " ms used, " + std::to_string(clock[side]) +
                            " ms left)";
            if (log) std::fprintf(log, "%s\n", g.termination.c_str());
            break;
        }
        // Reached without a clock, or when the move timeout is shorter than the clock.
        if (!arrived) {
            fail(p.name + ": no move within " + std::to_string(options.moveTimeoutMs) + " ms");
            p.engine->StopComputing(1);
            break;
        }
        if (clocked) {
            clock[side] -= used;
            // Example with moves1 40 and moves2 20: time2 is added after moves 40, 60, 80 and so
            // on. With moves2 0 it is added only once, at move 40. Under increment it is added
            // after every move.
            const int number = game.plies() / 2 + 1;  // of the move being made
            if (level.mode == LEVEL_INCREMENT) {
                clock[side] += levelTime2Ms(level);
            } else if (level.moves1 != 0 &&
                       (number == level.moves1 || (number > level.moves1 && level.moves2 != 0 &&
                                                   (number - level.moves1) % level.moves2 == 0))) {
                clock[side] += levelTime2Ms(level);
            }
        }
        // An empty move stands for a game-end claim, or for an engine that stopped without a move.
        if (p.site->move.vlen == 0) {
            // Let a game-end announcement that follows the empty move arrive.
            apartment->pumpUntil([&] { return p.site->gameEndClaimed; },
                                 std::chrono::milliseconds(500));
            if (!p.site->gameEndClaimed) {
                fail(p.name + ": stopped computing without a move");
                break;
            }
            // An announcement containing this text counts as an error, not as a result.
            if (p.site->gameEndText.find(" has ended (") != std::string::npos) {
                fail(p.site->gameEndText);
                break;
            }
            const Claim claim = checkClaim(game, p.site->gameEndText, side);
            // A false claim loses the game for the claimer and also marks the record as an error.
            if (!claim.valid) {
                fail(p.name + ": false claim \"" + p.site->gameEndText + "\"");
                g.result = side == 0 ? "0-1" : "1-0";
                break;
            }
            g.result = claim.result;
            g.termination = p.site->gameEndText;
            break;
        }
        // The first move of the reported line is the one played.
        const EVAR move = p.site->move.bstvar[0];
        const std::string text = relayon::coordinateText(move);
        // The runner's own board decides legality, before any engine sees the move.
        if (!game.play(move)) {
            fail(p.name + ": illegal move " + text);
            break;
        }
        // The move number comes from plies after the move: White's first move gives (1+1)/2 = 1,
        // and Black's reply gives (2+1)/2 = 1 with "...".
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
            // The status kept is the last engine's, which is Black's when the players differ. A
            // failed DoMove only leaves this inner loop.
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
    // Engines are stopped first and then told the result, and this happens on every way out of the
    // loop.
    for (Player* p : players) p->engine->StopGame();
    report(players, g.result);
    for (int i = 0; i < game.plies(); ++i) g.san.push_back(game.san(i));
    return g;
}

// Writes the tags, then the moves wrapped at 79 columns with a number before each White move, and
// the result as the last token.
void writePgn(std::FILE* out, const GameRecord& g, int round) {
    std::fprintf(out,
                 "[Event \"zwprobe\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"%d\"]\n"
                 "[White \"%s\"]\n[Black \"%s\"]\n[Result \"%s\"]\n",
                 round, pgnTagValue(g.white).c_str(), pgnTagValue(g.black).c_str(),
                 g.result.c_str());
    if (!g.termination.empty())
        std::fprintf(out, "[Termination \"%s\"]\n", pgnTagValue(g.termination).c_str());
    std::fprintf(out, "\n");
    std::string line;
    for (std::size_t i = 0; i < g.san.size(); ++i) {
        std::string token = (i % 2 == 0 ? std::to_string(i / 2 + 1) + ". " : "") + g.san[i];
        // The +1 allows for the blank that separates tokens.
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
