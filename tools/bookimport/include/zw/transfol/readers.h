#pragma once
// The source readers. Each feeds its games through the importer and returns
// false after recording the failure that ends the whole import.
#include <string>
#include <string_view>

#include "zw/transfol/importer.h"

namespace zw::transfol {

bool readDatabase(Importer& im, const std::string& path);
bool readPgn(Importer& im, const std::string& path);
bool readEpd(Importer& im, const std::string& path);
bool readMoveList(Importer& im, const std::string& path);  // ".rbm"
bool readMoveTree(Importer& im, const std::string& path);  // ".mvs"
bool readPolyglot(Importer& im, const std::string& path);  // ".bin"

// The move text of one ".rbm" line: "%c%c-%c%c " per group, "{??} " after a bad move.
std::string moveListLineText(std::string_view line);

// The offset in one game's PGN text up to which the game object must read to
// have its main line's first `plies` plies with everything that follows them
// before the next main-line move; the text's size when the game is no longer.
// A game read only so far gives the same book text for up to `plies` plies.
std::size_t mainLineCut(std::string_view game, int plies);

}  // namespace zw::transfol
