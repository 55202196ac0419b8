#pragma once
// Plugs external devices and the Auto232 match into the main program: every
// game window gets its devices when it opens, the Tools menu the commands.

namespace zw::devices {

// Call once before the shell runs.
void installDevices();

}  // namespace zw::devices
