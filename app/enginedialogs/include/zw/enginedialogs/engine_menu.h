#pragma once
// The "Engine" menu of the main frame: Select Engine, the import of engine
// executables and libraries, Detect Engines and the advanced settings.
namespace zw::enginedialogs {

// Registers the frame extension; call once before the shell runs.
void installEngineMenu();

}  // namespace zw::enginedialogs
