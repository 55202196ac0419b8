#pragma once
// Plugs the real game controller and its views into the main frame: every game
// window gets a controller session, the board, and the program's one engine.
#include <filesystem>
#include <map>
#include <memory>
#include <string>

class QWidget;

namespace zw {
class AutomationService;
class ControllerAutomation;
class DatabaseRegistry;
class GameController;
}  // namespace zw

namespace zw::frame {
class MainFrame;
}

namespace zw::session {

class ProgramEngine;
class ControllerSession;

// The views beside the board: moves list, histogram, statistics and engine
// output, each told by the session's controller and removed with its widget.
QWidget* makeSideViews(ControllerSession& session, QWidget* parent);

class ProgramViews {
  public:
    ProgramViews();
    // Stops the engine: keep this object inside the application object's life.
    ~ProgramViews();
    ProgramViews(const ProgramViews&) = delete;
    ProgramViews& operator=(const ProgramViews&) = delete;

    // Sets the frame's session and view factories and its extensions.
    void install();

    // The automation object of a game window: the bus's when it is published,
    // else one of our own for macros.
    ControllerAutomation* automationFor(GameController& controller);

  private:
    // Reads a level file and gives it to the engine and the game, recorded for
    // the engine; false with the reason when the file is not a level.
    bool applyLevel(GameController& controller, const std::filesystem::path& path,
                    std::string& error);
    void linkLevels(ControllerAutomation& automation);
    // Databases opened by clients and macros show as the Database menu's windows.
    void linkDatabases(DatabaseRegistry& registry);

    std::unique_ptr<ProgramEngine> engine_;
    std::unique_ptr<AutomationService> bus_;  // the session bus, when there is one
    std::map<GameController*, std::unique_ptr<ControllerAutomation>> macroAutomation_;
    std::unique_ptr<DatabaseRegistry> macroDatabases_;  // when there is no bus
    frame::MainFrame* frame_ = nullptr;                 // the main window, once built
    bool busChecked_ = false;
    std::filesystem::path levelRoot_, customLevelRoot_, clockFaces_;
};

}  // namespace zw::session
