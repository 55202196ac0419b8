#pragma once
// The "Engine" menu of the main frame: Select Engine, the import of engine
// executables and libraries, Detect Engines and the advanced settings.
#include "zw/enginehost/engine_choice.h"

namespace zw::session {
class ControllerSession;
}

namespace zw::enginedialogs {

// Stops the session's engine (bounded) and starts `choice` in its place; the
// choice is stored first. The host's status.
Status switchEngine(session::ControllerSession& session, const EngineChoice& choice);

// Registers the frame extension; call once before the shell runs.
void installEngineMenu();

}  // namespace zw::enginedialogs
