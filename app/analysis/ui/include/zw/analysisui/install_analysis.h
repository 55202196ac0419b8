#pragma once

namespace zw::analysisui {

// Adds the Analysis menu (game, EPD suite, position) to every main frame.
void installAnalysis();

}  // namespace zw::analysisui
