#include "zw/ics/controller_link.h"

#include <sstream>

#include "zw/databases/database_doc.h"
#include "zw/enginehost/engine_text.h"
#include "zw/ics/game_archive.h"
#include "zw/partitur/partitur.h"

namespace zw::ics {
namespace {

int mode(Side s) {
    switch (s) {
        case Side::Engine:
            return MODE_COMPUTER;
        case Side::Remote:
            return MODE_REMOTE;
        default:
            return MODE_PLAYER;
    }
}

// Board, side, castling and en passant: the counters may differ between a
// server's FEN and ours without the position being another.
std::string positionKey(const std::string& fen) {
    std::istringstream in(fen);
    std::string board, side, castle, ep;
    in >> board >> side >> castle >> ep;
    return board + " " + side + " " + castle;
}

}  // namespace

ControllerLink::ControllerLink(Session& session, GameController& controller, EngineHost* host)
    : session_(session), controller_(controller), host_(host) {
    session_.setGameLink(this);
    controller_.setServer(this);
}

ControllerLink::~ControllerLink() {
    session_.setGameLink(nullptr);
    if (!controllerGone_) controller_.setServer(nullptr);
}

std::string ControllerLink::position() const {
    std::string fen;
    if (controller_.game()) controller_.game()->get_Position(&fen);
    return fen;
}

void ControllerLink::applyTags(const GameStart& g) {
    IPartitur4* game = controller_.game();
    if (!game) return;
    game->put_White(g.white);
    game->put_Black(g.black);
    game->put_Site(g.site);
    game->put_WhiteELO(g.whiteRating);
    game->put_BlackELO(g.blackRating);
    game->put_Result(0);
}

void ControllerLink::startGame(const GameStart& g) {
    observing_ = g.observing;
    controller_.stopCompute(false, false);
    // Both sides Remote while the position is set, so no engine starts early.
    controller_.setPlayMode(MODE_REMOTE, MODE_REMOTE);
    controller_.newGame();
    if (!g.fen.empty()) controller_.loadPosition(g.fen);
    applyTags(g);
    if (onFlip) onFlip(g.flipped);
    controller_.setPlayMode(mode(g.whiteSide), mode(g.blackSide));
    // A stopped game restarted: the engine moves at once when it is its turn.
    controller_.stopGame();
    controller_.startGame();
}

void ControllerLink::serverMove(const std::string& move, const std::string& fenBefore,
                                const std::string& fenAfter) {
    const std::string now = position();
    // Already there (our own move in an examined game): nothing to do.
    if (!fenAfter.empty() && positionKey(now) == positionKey(fenAfter)) return;
    int rc = move.empty() ? -1 : controller_.remoteMove(move, fenBefore);
    if (rc == 0 && !fenAfter.empty() && positionKey(position()) != positionKey(fenAfter)) rc = -1;
    // A move that does not fit: the server's position is the truth.
    if (rc != 0 && !fenAfter.empty()) controller_.loadPosition(fenAfter);
}

void ControllerLink::setClocks(std::int64_t whiteMs, std::int64_t blackMs) {
    if (!host_) return;
    CLOCKS c{};
    c.Command = 3;
    c.wtime = static_cast<std::int32_t>(whiteMs < 0 ? 0 : whiteMs);
    c.btime = static_cast<std::int32_t>(blackMs < 0 ? 0 : blackMs);
    if (host_->putClocks(c) == S_OK) controller_.storeClocks();
}

void ControllerLink::message(const std::string& text) {
    if (onMessage) onMessage(text);
}

void ControllerLink::drawOffered() {
    controller_.remoteOffersDraw();
}

void ControllerLink::endGame(int result, const std::string& reason) {
    controller_.stopCompute(false, false);
    controller_.endGame(result);
    if (onMessage) onMessage(reason);
    controller_.setPlayMode(MODE_PLAYER, MODE_PLAYER);
    observing_ = false;
}

void ControllerLink::beginMoveList(const GameStart& g) {
    const int white = controller_.whiteMode(), black = controller_.blackMode();
    controller_.setPlayMode(MODE_REMOTE, MODE_REMOTE);
    controller_.newGame();
    applyTags(g);
    controller_.setPlayMode(white, black);
}

bool ControllerLink::moveListMove(const std::string& move) {
    return controller_.remoteMove(move, {}) == 0;
}

void ControllerLink::endMoveList(const std::string& currentFen) {
    if (!currentFen.empty() && positionKey(position()) != positionKey(currentFen))
        controller_.loadPosition(currentFen);
    if (controller_.engineToMove()) {
        controller_.stopGame();
        controller_.startGame();
    }
}

void ControllerLink::saveGame() {
    if (controllerGone_ || !controller_.game()) return;
    std::string pgn;
    if (controller_.game()->get_PGN(&pgn) != S_OK || pgn.empty()) return;
    CPartitur game;  // a copy: the database takes it whatever the controller's game is
    game.put_PGN(pgn);
    db::DatabaseDoc* doc = currentDatabase ? currentDatabase() : nullptr;
    ArchiveResult r;
    std::string where;
    if (doc) {
        where = doc->path().filename().string();
        r = saveToDatabase(*doc, game);
    }
    if (!r.ok && !saveFile_.empty()) {
        // The open database could not take it: the game is kept in the file instead.
        const std::string firstError = r.error;
        where = saveFile_.filename().string();
        r = saveToFile(saveFile_, game);
        if (r.ok && !firstError.empty()) r.error = firstError;
    }
    if (!onMessage) return;
    if (!r.ok)
        onMessage("The game could not be saved: " + r.error);
    else if (!r.error.empty())
        onMessage("The game went to " + where + " (" + r.error + ")");
    else
        onMessage("Game saved to " + where);
}

std::string ControllerLink::engineName() const {
    return host_ ? host_->name() : std::string();
}

bool ControllerLink::gameRunning() const {
    return session_.playing();
}

bool ControllerLink::allowsNavigation() const {
    return !session_.playing() && session_.relation() != Session::OBSERVING;
}

void ControllerLink::sendMove(const std::string& move) {
    // The last board is the position the move was made in (server games).
    session_.doMove(move, session_.lastFen());
}

void ControllerLink::sendMainLine(const HintMainVar& hint) {
    std::string pv;
    const int n = hint.line.vlen < 0 ? 0 : hint.line.vlen > 32 ? 32 : hint.line.vlen;
    for (int i = 0; i < n && i < 12; ++i) {
        if (i) pv += ' ';
        pv += coordinateMoveText(hint.line.bstvar[i]);
    }
    session_.analysisLine(hint.line.score, hint.line.depth, hint.book,
                          hint.line.iCommand == MAINVAR_MOVE, pv);
}

void ControllerLink::tellGameEnd(int textId) {
    // On a server the server decides; between two copies the side that sees the
    // end says so (the other's duplicate arrives after its game ended).
    if (!session_.directGame()) return;
    if (textId == 7101)
        session_.endDirectGame(controller_.sideToMove() == 0 ? 2 : 1, "Checkmate");
    else
        session_.endDirectGame(3, textId == 7111 ? "Stalemate" : "Draw");
}

void ControllerLink::resign() {
    session_.resign();
}

void ControllerLink::tell(const std::string& prefix, const std::string& text) {
    if (prefix == "tellall ")
        session_.sendCommand("kibitz " + text);
    else
        session_.sendCommand("say " + text);
}

}  // namespace zw::ics
