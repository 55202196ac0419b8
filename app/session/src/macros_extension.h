#pragma once
// The "Macros" menu of the main frame: macro windows are document windows, and
// a macro's `Engine` is the current game window's controller.
#include <functional>

namespace zw {
class ControllerAutomation;
class GameController;
}  // namespace zw

namespace zw::frame {
class MainFrame;
}

namespace zw::session {

using AutomationOf = std::function<ControllerAutomation*(GameController&)>;

void addMacrosMenu(frame::MainFrame& frame, AutomationOf automationOf);

}  // namespace zw::session
