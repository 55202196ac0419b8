#pragma once
// The automation members of one game controller, with the checks that outside
// callers need (ranges, paths, text), and its events as a dispatch event source.
// Both the in-process member table and the bus adaptors call these; everything
// runs on the user-interface thread.
#include <QObject>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "zw/controller/game_controller.h"
#include "zw/event_source.h"
#include "zw/status.h"

namespace zw {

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
    bool startCompute(bool expectMove) { return ctl_.startCompute(expectMove); }
    bool stopCompute(bool moveNow, bool wait) { return ctl_.stopCompute(moveNow, wait); }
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
    Status rotateBoard(std::int32_t color);
    // Milliseconds; colour 0 White, 1 Black; other colours read 0 and are ignored.
    std::int32_t clock(std::int32_t color) const;
    Status setClock(std::int32_t color, std::int32_t ms);

    // ---- the game as text ----
    std::string fen() const;
    std::string pgn() const;
    Status setPgn(const std::string& pgn);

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
};

}  // namespace zw
