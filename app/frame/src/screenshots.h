#pragma once
// "--screenshot=DIR": pictures of the main window, its menus and dialogs for
// people without a desktop; the program quits afterwards without saving.
#include <string>

namespace zw::frame {

class MainFrame;

void scheduleScreenshots(MainFrame& frame, const std::string& dir);

}  // namespace zw::frame
