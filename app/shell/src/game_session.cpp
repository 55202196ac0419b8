/*
 * Keeps a game as a plain list of move strings, with a state word, play modes, a result and any
 * stored PGN, FEN or annotation text. Side to move is always derived from the move count. Most
 * mutating methods call changed() after updating. pasteText drives a GameSession through a paste:
 * it reads the play modes, stops computing, applies the classified text and finally resynchronises
 * the engine. progressPane and clockPaneText turn engine progress and seconds into status-bar
 * content.
 */
#include "zw/shell/game_session.h"

#include <cctype>
#include <cstdio>

#include "zw/shell/paste_text.h"

namespace zw::shell {

GameCommandState PlaceholderSession::commandState() const {
    GameCommandState s = state_;
    // An even count (0, 2, 4 moves) means white moves next, so the side to move cannot disagree
    // with the list.
    s.whiteToMove = moves_.size() % 2 == 0;
    return s;
}

// Unknown ids return E_NOTIMPL without notifying. Every handled id calls changed(), even when
// nothing changed, such as Back on an empty list.
Status PlaceholderSession::execute(int commandId) {
    switch (commandId) {
        case cmd::StopGame:
            state_.stateWord |= gamestate::Stopped;
            break;
        case cmd::StartGame:
            state_.stateWord &= ~gamestate::Stopped;
            break;
        case cmd::Back:
            if (!moves_.empty()) moves_.pop_back();
            break;
        case cmd::DeleteMoves:
            moves_.clear();
            break;
        case cmd::AnalysisMode:
            state_.analysisMode = !state_.analysisMode;
            break;
        case cmd::StopAutoRun:
            state_.autoRun = 0;
            break;
        default:
            return E_NOTIMPL;
    }
    changed();
    return S_OK;
}

// Only stateWord is assigned here, so play modes, analysis mode and autoRun survive a new game.
Status PlaceholderSession::newGame() {
    moves_.clear();
    pgn_.clear();
    fen_.clear();
    annotation_.clear();
    result_ = 0;
    state_.stateWord = gamestate::Stopped;
    changed();
    return S_OK;
}

Status PlaceholderSession::setPlayModes(int white, int black) {
    // Each mode must be 0, 1 or 2. Otherwise S_FALSE is returned and both modes stay as they were.
    if (white < 0 || white > 2 || black < 0 || black > 2) return S_FALSE;
    state_.whiteMode = white;
    state_.blackMode = black;
    changed();
    return S_OK;
}

Status PlaceholderSession::endGame(int result) {
    result_ = result;
    state_.stateWord |= gamestate::Stopped;
    changed();
    return S_OK;
}

// Text starting with a digit, such as a move number, is rejected; pasteText relies on that to skip
// numbers in a move list.
Status PlaceholderSession::playMove(std::string_view move) {
    // Without the game object only the shape of a move is checked.
    if (move.empty() || std::isdigit(static_cast<unsigned char>(move.front())) || move.size() > 10)
        return E_INVALIDARG;
    moves_.emplace_back(move);
    changed();
    return S_OK;
}

Status PlaceholderSession::setPgn(std::string_view pgn) {
    // newGame() runs first, so a pasted game drops earlier moves, FEN and result. The text is kept
    // verbatim and returned by pgn() instead of being rebuilt.
    newGame();
    pgn_ = std::string(pgn);
    changed();
    return S_OK;
}

Status PlaceholderSession::setFen(std::string_view fen) {
    newGame();
    fen_ = std::string(fen);
    changed();
    return S_OK;
}

Status PlaceholderSession::setAnnotation(std::string_view text) {
    annotation_ = std::string(text);
    return S_OK;
}

std::string PlaceholderSession::pgn() const {
    // Example: with no stored PGN and moves e4, e5, Nf3, the movetext is "1. e4 e5 2. Nf3 *".
    if (!pgn_.empty()) return pgn_;
    std::string out = "[Event \"?\"]\n[White \"?\"]\n[Black \"?\"]\n[Result \"*\"]\n";
    if (!fen_.empty()) out += "[SetUp \"1\"]\n[FEN \"" + fen_ + "\"]\n";
    out += '\n';
    for (std::size_t i = 0; i < moves_.size(); ++i) {
        if (i % 2 == 0) out += std::to_string(i / 2 + 1) + ". ";
        out += moves_[i] + ' ';
    }
    out += "*\n";
    return out;
}

void PlaceholderSession::giveHumanTheMove() {
    // The human takes the side to move; with an even count white is Player and black Computer, and
    // the reverse otherwise.
    const bool white = moves_.size() % 2 == 0;
    state_.whiteMode = white ? Player : Computer;
    state_.blackMode = white ? Computer : Player;
}

Status PlaceholderSession::loadEngine(const std::string& engine, const std::string&) {
    engine_ = engine.empty() ? "Placeholder" : engine;
    changed();
    return S_OK;
}

ProgressPane progressPane(const EngineProgress& p) {
    ProgressPane pane;
    // A known completion (>= 0) outside analysis shows a bar clamped to 100. Analysis or an
    // unknown completion shows nodes and nodes per second as text.
    if (!p.computingOwnMove && !p.analysing) return pane;
    if (p.completion >= 0 && !p.analysing) {
        pane.bar = true;
        pane.percent = p.completion > 100 ? 100 : p.completion;
        return pane;
    }
    pane.text = std::to_string(p.nodes) + " - " + std::to_string(p.nodesPerSecond);
    return pane;
}

std::string clockPaneText(int seconds) {
    // Example: 3725 seconds gives "01:02:05" (3725/3600 = 1, 62 % 60 = 2, 3725 % 60 = 5).
    if (seconds < 0) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

PasteResult pasteText(GameSession& session, std::string_view text) {
    PastedText p = classifyPaste(text);
    PasteResult r;
    // Modes are read before loading; only a human-versus-engine pairing hands the move to the
    // human afterwards.
    const GameCommandState s = session.commandState();
    const bool humanVsEngine = (s.whiteMode == Player && s.blackMode == Computer) ||
                               (s.whiteMode == Computer && s.blackMode == Player);
    session.stopCompute();
    switch (p.kind) {
        case PastedText::Empty:
            // An empty paste returns after stopCompute without synchronizeEngine.
            return r;
        case PastedText::Pgn:
            r.kind = PasteResult::Game;
            r.status = session.setPgn(p.body);
            if (succeeded(r.status) && humanVsEngine) session.giveHumanTheMove();
            break;
        case PastedText::Position:
            r.kind = PasteResult::Position;
            r.status = session.setFen(p.body);
            if (succeeded(r.status)) {
                if (humanVsEngine) session.giveHumanTheMove();
                if (!p.annotation.empty()) r.status = session.setAnnotation(p.annotation);
            }
            break;
        case PastedText::MoveList:
            r.kind = PasteResult::Moves;
            // A pasted list must not chatter through every move.
            session.setSound(false);
            for (const std::string& piece : p.moves) {
                // A rejected piece that starts with a digit is skipped. Any other rejection ends
                // the list, so movesPlayed counts accepted moves before the first bad one.
                if (failed(session.playMove(piece))) {
                    if (std::isdigit(static_cast<unsigned char>(piece.front()))) continue;
                    break;
                }
                ++r.movesPlayed;
            }
            session.setSound(true);
            break;
    }
    session.synchronizeEngine();
    return r;
}

}  // namespace zw::shell
