#pragma once
// The console session on a game window's controller: server games become games
// of the controller (tags, position, who plays each side), server moves are
// played as Remote moves, and the controller's own moves go back to the server.
#include <QObject>
#include <filesystem>
#include <functional>
#include <string>

#include "zw/controller/game_controller.h"
#include "zw/ics/session.h"

namespace zw::db {
class DatabaseDoc;
}

namespace zw::ics {

class ControllerLink final : public GameLink, public ServerSession {
  public:
    // `host` gives the clocks and the engine's name; it may be null.
    ControllerLink(Session& session, GameController& controller, EngineHost* host = nullptr);
    ~ControllerLink() override;

    // The controller is being destroyed: nothing may be asked of it any more.
    void controllerGone() { controllerGone_ = true; }

    // Finished server games go to the open database `currentDatabase` names,
    // else (or when it cannot take them) to this file: PGN appended, other
    // names a library database.
    void setSaveFile(std::filesystem::path file) { saveFile_ = std::move(file); }
    std::function<db::DatabaseDoc*()> currentDatabase;
    // The board is turned for a game played with Black.
    std::function<void(bool flipped)> onFlip;
    // Messages for the window (time control, game end).
    std::function<void(const std::string&)> onMessage;

    // GameLink
    void startGame(const GameStart& g) override;
    void serverMove(const std::string& move, const std::string& fenBefore,
                    const std::string& fenAfter) override;
    void setClocks(std::int64_t whiteMs, std::int64_t blackMs) override;
    void message(const std::string& text) override;
    void drawOffered() override;
    void endGame(int result, const std::string& reason) override;
    void beginMoveList(const GameStart& g) override;
    bool moveListMove(const std::string& move) override;
    void endMoveList(const std::string& currentFen) override;
    void saveGame() override;
    std::string engineName() const override;

    // ServerSession
    bool gameRunning() const override;
    bool allowsNavigation() const override;
    void sendMove(const std::string& move) override;
    void sendMainLine(const HintMainVar& hint) override;
    void tellGameEnd(int textId) override;
    void resign() override;
    void tell(const std::string& prefix, const std::string& text) override;

  private:
    void applyTags(const GameStart& g);
    std::string position() const;

    Session& session_;
    GameController& controller_;
    EngineHost* host_;
    std::filesystem::path saveFile_;
    bool observing_ = false;
    bool controllerGone_ = false;
};

}  // namespace zw::ics
