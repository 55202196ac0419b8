#pragma once
// The game window's clock display: digital or analog as the user chose, fed by
// the session's clock watch. The choice is kept in the settings for every window.
#include <QWidget>
#include <filesystem>

#include "zw/levelsui/clock_view.h"

namespace zw {
class SettingsRoot;
}

namespace zw::session {

class ControllerSession;

// "Digital", "Analog" or the path of a clock description.
levels::ClockChoice storedClockChoice(const SettingsRoot* settings);
void storeClockChoice(const SettingsRoot* settings, const levels::ClockChoice& choice);

// `faces` holds the clock descriptions offered by "Select Clock...".
levels::ClockView* makeClockPane(ControllerSession& session, const SettingsRoot* settings,
                                 std::filesystem::path faces, QWidget* parent);

}  // namespace zw::session
