#pragma once
// Where the board's options live between runs: the animation speed and the
// board bits in the "General" record, everything else in the "Board" section.
#include "zw/board/board_options.h"

namespace zw {
class SettingsRoot;
}

namespace zw::board {

// `base` with what the section holds; values that cannot be read keep `base`'s.
BoardOptions readBoardSection(const SettingsRoot& root, BoardOptions base);
// False when a value could not be written.
bool writeBoardSection(const SettingsRoot& root, const BoardOptions& options);
// The record's speed byte and bits from the options.
void putGeneralRecord(const BoardOptions& options, CConfigGeneral& general);

}  // namespace zw::board
