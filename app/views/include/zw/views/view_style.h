#pragma once
// The look of the views' text: one character format per run style and level.
#include <QFont>
#include <QTextCharFormat>

#include "zw/views/moves_text.h"

namespace zw::views {

// Left margin of a paragraph per variation level, in pixels (150 twips).
inline constexpr double kIndentPerLevel = 10.0;

QTextCharFormat runFormat(const TextRun& run);
// The system's fixed-pitch font, for the engine's output.
QFont fixedFont();

}  // namespace zw::views
