#pragma once
// The automation members of one game controller, with the checks that outside
// callers need (ranges, paths, text), and its events as a dispatch event source.
// Both the in-process member table and the bus adaptors call these; everything
// runs on the user-interface thread.
#include <QObject>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zw/automation/database_automation.h"
#include "zw/controller/game_controller.h"
#include "zw/event_source.h"
#include "zw/status.h"

namespace zw {

namespace analysis {
class GameAnalysis;
}

// Event ids of the controller's event interface.
enum ControllerEvent : DispId {
    EVENT_DO_MOVE = 1,
    EVENT_NEW_GAME = 2,
    EVENT_SET_POSITION = 3,  // declared, never raised
    EVENT_END_ANALYZE_GAME = 4,
    EVENT_ON_TAKE_BACK = 5,  // declared, never raised
    EVENT_ASYNC_RESULT = 6,
    EVENT_ON_GAME_ENDED = 7,
};
// The event's name ("DoMove", ...), empty for an unknown id.
std::string controllerEventName(DispId id);

// Longest client text shown in a message window.
inline constexpr std::size_t kClientTextCap = 2000;
// Control characters removed (line breaks kept), cut to the cap on a character boundary.
std::string plainClientText(const std::string& text);

// Board, side to move and castling rights equal; the en passant field is left out
// because writers differ on whether they give it when no capture is possible.
bool samePosition(const std::string& fenA, const std::string& fenB);

class ControllerAutomation : public QObject {
    Q_OBJECT

  public:
    ControllerAutomation(GameController& controller, EngineHost& host, QObject* parent = nullptr);

    GameController& controller() const { return ctl_; }
    DispatchEventSource& events() { return events_; }

    // ---- optional links ----
    void setFrame(MainFrame* frame) { frame_ = frame ? frame : &nullFrame_; }
    // Folders level names are resolved in, and who reads a level file.
    void setLevelRoots(std::vector<std::filesystem::path> roots) { levelRoots_ = std::move(roots); }
    void setLevelLoader(std::function<Status(const std::filesystem::path&)> loader) {
        levelLoader_ = std::move(loader);
    }
    void setBoardRotator(std::function<void(int)> rotator) { rotator_ = std::move(rotator); }
    // Where OpenDatabase opens (shared by the game windows); without it E_NOTIMPL.
    void setDatabases(DatabaseRegistry* databases) { databases_ = databases; }

    // While an analysis runs, the members that change the game or its current
    // move refuse (false or E_FAIL); StopCompute cancels an analysis started here.
    bool gameLocked() const;

    // ---- members, in the order of the member table ----
    bool isAnalyzing() const { return ctl_.hasState(STATE_ANALYZING); }
    bool isComputing() const { return ctl_.hasState(STATE_COMPUTING); }
    bool isExpectMove() const { return ctl_.hasState(STATE_EXPECT_MOVE); }
    std::int32_t moveIndex() const;
    Status setMoveIndex(std::int32_t index);
    std::string engineName() const { return host_.name(); }
    std::string level() const { return level_; }
    Status setLevel(const std::string& relativeName);
    bool doMove(const std::string& move);
    // Starts a game analysis of this window's game; EndAnalizeGame follows when it
    // ends. The log (optional, absolute path) is written whole when the job ends.
    Status analyseGame(std::int32_t from, std::int32_t to, std::int32_t who, std::int32_t extra,
                       std::int32_t flags, std::int32_t seconds, const std::string& logFile);
    // The analysis started by analyseGame while it runs, else null.
    analysis::GameAnalysis* analysisJob() const;
    // Why the last analyseGame or openDatabase failed.
    const std::string& lastError() const { return lastError_; }
    bool startCompute(bool expectMove) { return ctl_.startCompute(expectMove); }
    // Also cancels a game analysis that analyseGame started.
    bool stopCompute(bool moveNow, bool wait);
    bool newGame();
    Status setPlayMode(std::int32_t white, std::int32_t black);
    void getPlayMode(std::int32_t* white, std::int32_t* black) const;
    Status doMove2(const std::string& move, const std::string& positionAfter);
    Status offerDraw();
    Status acceptDraw();
    Status resign();
    Status declineDraw();
    void showMessage(const std::string& text);
    Status gameEnded(std::int32_t result);
    Status gameEndedEx(std::int32_t result, const std::string& reason);
    // The views show the game's tags again and the devices get its header.
    void updateGameDetails();
    // Null with lastError() and the status when the file is no database.
    DatabaseAutomation* openDatabase(const std::string& path, Status& status);
    Status rotateBoard(std::int32_t color);
    // Milliseconds; colour 0 White, 1 Black; other colours read 0 and are ignored.
    std::int32_t clock(std::int32_t color) const;
    Status setClock(std::int32_t color, std::int32_t ms);

    // ---- the game as text ----
    std::string fen() const;
    std::string pgn() const;
    Status setPgn(const std::string& pgn);

  signals:
    // A game analysis ended (the EndAnalizeGame event), after its log was written.
    void analysisEnded(bool cancelled);

  private:
    void show(int type, const std::string& text = {});
    int remoteSide() const;

    GameController& ctl_;
    EngineHost& host_;
    DispatchEventSource events_{"controller events"};
    MainFrame nullFrame_;
    MainFrame* frame_ = &nullFrame_;
    std::vector<std::filesystem::path> levelRoots_;
    std::function<Status(const std::filesystem::path&)> levelLoader_;
    std::function<void(int)> rotator_;
    std::string level_;
    DatabaseRegistry* databases_ = nullptr;
    std::string lastError_;
    struct Analysis;
    std::shared_ptr<Analysis> analysis_;
};

}  // namespace zw
