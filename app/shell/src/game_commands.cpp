/*
 * Decides for each game command whether its menu item and button are enabled and, for toggles,
 * whether they show as checked, from one snapshot of the game state. Ids it does not list come
 * back with known set to false. Also holds the rule for whether the engine accepts a draw offer.
 */
#include "zw/shell/game_commands.h"

namespace zw::shell {

CommandUi gameCommandUi(int id, const GameCommandState& s) {
    const bool computing = s.computing();
    const bool playerToMove = s.sideToMoveMode() == Player;
    // A server game whose engine is switched off blocks commands that would start the engine.
    const bool serverBlocksEngine = s.serverGame && !s.serverEngineActive;
    const bool analysing =
        (s.stateWord & (gamestate::Analysing | gamestate::PositionAnalysis)) != 0;
    CommandUi ui;
    ui.known = true;
    switch (id) {
        case cmd::ComputerMove:
            ui.enabled = !computing && !s.setupMode && playerToMove && !serverBlocksEngine;
            break;
        case cmd::Immediate:
            ui.enabled = computing && !s.setupMode;
            break;
        case cmd::StopGame:
        case cmd::StopAutoRun:
        case cmd::CopyGame:
            ui.enabled = true;
            break;
        case cmd::StartGame:
            ui.enabled = (s.stateWord & gamestate::Stopped) != 0 && !s.setupMode;
            break;
        case cmd::Back:
        case cmd::Forward:
        case cmd::ForwardInVariation:
        case cmd::MainVariation:
            ui.enabled = s.navigationAllowed();
            break;
        case cmd::FastForward:
        case cmd::FastBack:
            ui.enabled = s.navigationAllowed();
            ui.checkable = true;
            // Checked while the matching automatic run is on: autoRun 1 for fast forward, 2 for
            // fast back.
            ui.checked = s.autoRun == (id == cmd::FastForward ? 1 : 2);
            break;
        case cmd::DeleteMoves:
            // Deleting moves of a server game would leave the board out of step
            // with the server.
            ui.enabled = !computing && !s.serverGame;
            break;
        case cmd::PromoteVariation:
        case cmd::MoveVariationUp:
        case cmd::Clocks:
            ui.enabled = !computing;
            break;
        case cmd::Resign:
            // Against a Remote side, resigning stays possible while computing; runGameCommand
            // applies its own stricter check.
            ui.enabled = s.anyMode(Remote) || !computing;
            break;
        case cmd::OfferDraw:
            ui.enabled = !computing && (playerToMove || s.drawOfferPending);
            break;
        case cmd::Hint:
            ui.enabled = !computing && !s.setupMode && !s.serverGame;
            break;
        case cmd::NextBest:
            ui.enabled = playerToMove && (s.nextBookMoveWaiting || s.nextBestAvailable);
            break;
        case cmd::AnalysisMode:
            ui.enabled = !analysing && !s.setupMode && !serverBlocksEngine;
            ui.checkable = true;
            // Shown checked only for analysis while no side is Computer.
            ui.checked = s.analysisMode && !s.anyMode(Computer);
            break;
        case cmd::Paste:
            ui.enabled = !computing && !s.serverGame && (s.clipboardHasGame || s.clipboardHasText);
            break;
        case cmd::EngineActive:
            ui.enabled = s.serverSession;
            ui.checkable = true;
            ui.checked = s.serverEngineActive;
            break;
        case cmd::NewGame:
        case cmd::Players:
            ui.enabled = !s.serverGame && !s.setupMode && !analysing;
            break;
        case cmd::Level:
            ui.enabled = !computing;
            break;
        default:
            ui.known = false;
            break;
    }
    return ui;
}

bool engineAcceptsDraw(int moveIndex, int lastScoreWhiteView, bool whiteToMove) {
    // The engine never accepts before move index 20.
    if (moveIndex < 20) return false;
    // The engine is the side not to move.
    const int engineView = whiteToMove ? -lastScoreWhiteView : lastScoreWhiteView;
    return engineView <= 49;
}

}  // namespace zw::shell
