/*
 * Carries out a game command once gameCommandUi allows it. Computer move, draw offers, resignation
 * and new game get extra handling, and other ids go straight to GameSession::execute. Questions
 * and notices go through the given Prompts, and S_FALSE means the command was refused or declined.
 */
#include "zw/shell/game_command_runner.h"

namespace zw::shell {
namespace {

bool humanAgainstEngine(const GameCommandState& s) {
    return (s.whiteMode == Player && s.blackMode == Computer) ||
           (s.whiteMode == Computer && s.blackMode == Player);
}

Status computerMove(GameSession& session, const GameCommandState& s) {
    if (humanAgainstEngine(s)) {
        // The engine takes over the side to move.
        Status st = session.setPlayModes(s.blackMode, s.whiteMode);
        if (failed(st)) return st;
    }
    if (s.analysisMode) session.execute(cmd::AnalysisMode);
    return session.startCompute();
}

Status offerDraw(GameSession& session, const GameCommandState& s, Prompts& prompts) {
    // An offer already pending is answered without asking first.
    if (!s.drawOfferPending && !prompts.confirm(7082)) return S_FALSE;
    const int toMove = s.sideToMoveMode();
    const int notToMove = s.whiteToMove ? s.blackMode : s.whiteMode;
    // Goes to the server when the side not to move is Remote, or when a pending offer is accepted
    // while the side to move is Remote.
    if (notToMove == Remote || (s.drawOfferPending && toMove == Remote))
        return session.execute(cmd::OfferDraw);  // the server session decides
    if (notToMove == Computer &&
        !engineAcceptsDraw(session.moveIndex(), session.lastScore(), s.whiteToMove)) {
        prompts.inform(7083);
        return S_FALSE;
    }
    // Reached against a local human or a computer that accepts. The game then ends at once with
    // result 3.
    Status st = session.endGame(3);
    if (succeeded(st)) prompts.inform(7085);
    return st;
}

Status resign(GameSession& session, const GameCommandState& s, Prompts& prompts) {
    if (!prompts.confirm(7081)) return S_FALSE;
    if (s.anyMode(Remote)) return session.execute(cmd::Resign);  // the server ends the game
    return session.endGame(resignationResult(s.whiteToMove));
}

}  // namespace

Status runGameCommand(GameSession& session, int id, Prompts& prompts) {
    const GameCommandState s = session.commandState();
    const CommandUi ui = gameCommandUi(id, s);
    // Ids that gameCommandUi does not know are not checked here and pass on to execute.
    if (ui.known && !ui.enabled) return S_FALSE;
    switch (id) {
        case cmd::ComputerMove:
            return computerMove(session, s);
        case cmd::OfferDraw:
            return offerDraw(session, s, prompts);
        case cmd::Resign:
            // The menu rule is looser than the command: without a Remote side only
            // the player to move may resign.
            if (!s.anyMode(Remote) && (s.computing() || s.sideToMoveMode() != Player))
                return S_FALSE;
            return resign(session, s, prompts);
        case cmd::NewGame:
            return session.newGame();
        default:
            return session.execute(id);
    }
}

}  // namespace zw::shell
