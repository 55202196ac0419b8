#pragma once
// Plugs the real game controller and its views into the main frame: every game
// window gets a controller session, the board, and the program's one engine.
#include <filesystem>
#include <memory>

class QWidget;

namespace zw {
class AutomationService;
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

    // Sets the frame's session and view factories.
    void install();

  private:
    std::unique_ptr<ProgramEngine> engine_;
    std::unique_ptr<AutomationService> bus_;  // the session bus, when there is one
    bool busChecked_ = false;
    std::filesystem::path levelRoot_, customLevelRoot_;
};

}  // namespace zw::session
