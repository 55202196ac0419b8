#pragma once
// Adds the "Server" menu and the console windows to every main frame.
namespace zw::ics {
void installConsole();
}
