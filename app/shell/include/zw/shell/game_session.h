#pragma once
// What a game window needs of its game controller. The window and the frame talk
// only to this interface, so the real controller plugs in behind it; until then
// PlaceholderSession keeps a game text and the play modes without an engine.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zw/shell/game_commands.h"
#include "zw/status.h"

namespace zw::shell {

// What the engine reports while it searches, copied out of its callback.
struct EngineProgress {
    bool computingOwnMove = false;
    bool analysing = false;
    int completion = -1;  // percent, -1 when the engine gives none
    unsigned long nodes = 0;
    unsigned long nodesPerSecond = 0;
};

// The progress pane: a bar for a completion of the engine's own move, node counts
// during analysis or without a completion, nothing while the engine is idle.
struct ProgressPane {
    bool bar = false;
    int percent = 0;
    std::string text;
};
ProgressPane progressPane(const EngineProgress& p);

// "h:mm:ss" style clock text of the status bar, hours always two digits.
std::string clockPaneText(int seconds);

class GameSession {
  public:
    virtual ~GameSession() = default;

    // The enabling snapshot (clipboard fields are filled by the window).
    virtual GameCommandState commandState() const = 0;
    // Commands that are one call into the controller (navigation, start and stop,
    // immediate, variations, analysis mode, engine active, ...). E_NOTIMPL for an
    // id the session does not handle.
    virtual Status execute(int commandId) = 0;

    virtual Status newGame() = 0;
    virtual Status setPlayModes(int white, int black) = 0;
    virtual Status startCompute() = 0;
    virtual Status stopCompute() = 0;
    virtual Status endGame(int result) = 0;  // 1 White wins, 2 Black wins, 3 draw
    virtual int moveIndex() const = 0;
    virtual int lastScore() const = 0;  // White's view, centipawns; 0 when unknown

    // Game text.
    virtual Status playMove(std::string_view move) = 0;
    virtual Status setPgn(std::string_view pgn) = 0;
    virtual Status setFen(std::string_view fen) = 0;
    virtual Status setAnnotation(std::string_view text) = 0;
    virtual std::string pgn() const = 0;
    virtual std::string rawGame() const = 0;  // the binary game record; empty when none
    virtual Status setRawGame(std::string_view bytes) = 0;
    virtual void synchronizeEngine() = 0;
    virtual void giveHumanTheMove() = 0;
    virtual void setSound(bool on) = 0;

    // Engine: loaded once the event loop runs; stopping is bounded.
    virtual Status loadEngine(const std::string& engine, const std::string& subEngine) = 0;
    virtual std::string engineName() const = 0;
    virtual void stopEngine(int timeoutMs) = 0;

    // Status-bar values.
    virtual std::string levelText() const = 0;
    virtual EngineProgress progress() const = 0;
    virtual int clockSeconds(int color) const = 0;  // -1: no clock

    // Called when the game changes so views and menus refresh.
    std::function<void()> onChanged;
};

class PlaceholderSession : public GameSession {
  public:
    GameCommandState commandState() const override;
    Status execute(int commandId) override;
    Status newGame() override;
    Status setPlayModes(int white, int black) override;
    Status startCompute() override { return E_NOTIMPL; }
    Status stopCompute() override { return S_OK; }
    Status endGame(int result) override;
    int moveIndex() const override { return static_cast<int>(moves_.size()); }
    int lastScore() const override { return 0; }
    Status playMove(std::string_view move) override;
    Status setPgn(std::string_view pgn) override;
    Status setFen(std::string_view fen) override;
    Status setAnnotation(std::string_view text) override;
    std::string pgn() const override;
    std::string rawGame() const override { return {}; }
    Status setRawGame(std::string_view) override { return E_NOTIMPL; }
    void synchronizeEngine() override {}
    void giveHumanTheMove() override;
    void setSound(bool on) override { sound_ = on; }
    Status loadEngine(const std::string& engine, const std::string& subEngine) override;
    std::string engineName() const override { return engine_; }
    void stopEngine(int) override {}
    std::string levelText() const override { return "5 s/move"; }
    EngineProgress progress() const override { return {}; }
    int clockSeconds(int) const override { return 0; }

    const std::vector<std::string>& moves() const { return moves_; }
    const std::string& fen() const { return fen_; }
    const std::string& annotation() const { return annotation_; }
    int result() const { return result_; }
    bool sound() const { return sound_; }

  private:
    void changed() {
        if (onChanged) onChanged();
    }
    GameCommandState state_;
    std::vector<std::string> moves_;
    std::string pgn_, fen_, annotation_, engine_;
    int result_ = 0;
    bool sound_ = true;
};

// Pastes text into the session: a PGN game, a FEN or EPD position, or a list of
// moves. Plays what it can and reports the first failing game call.
struct PasteResult {
    Status status = S_OK;
    enum Kind { Nothing, Game, Position, Moves } kind = Nothing;
    int movesPlayed = 0;
};
PasteResult pasteText(GameSession& session, std::string_view text);

}  // namespace zw::shell
