#pragma once
// Text pieces shared by the views: evaluation symbols as NAG numbers, scores,
// clock times and engine lines. No widgets.
#include <cstdint>
#include <string>

#include "zw/engine/engine_records.h"
#include "zw/enginehost/engine_text.h"

namespace zw::views {

// The menu's evaluation symbols: 1..9 judge the move, 10..19 the position.
enum class SymbolKind { Move, Position };
// The standard NAG number of menu symbol 1..19; 0 for anything else.
int nagOfSymbol(int symbol);
SymbolKind kindOfNag(int nag);
// The packed NAG value (one number per byte) after choosing `symbol`: a move
// symbol replaces the move judgement, a position symbol the position one.
std::uint32_t applySymbol(std::uint32_t nags, int symbol);
// Removes every NAG of one kind, keeping the others in their order.
std::uint32_t clearSymbols(std::uint32_t nags, SymbolKind kind);
// The text of one NAG ("!", "+-", ...), "$n" when it has no symbol.
std::string nagText(int nag);
// All NAGs of a packed value, each preceded by what separates it from the move.
std::string nagsText(std::uint32_t nags);

// "+0.35", "-1.20", "#3", "-#2" from a score in centipawns (the engine texts').
using zw::scoreText;
// "1:02:03" or "2:03" from milliseconds; empty for an unknown clock.
std::string clockText(std::int32_t ms);
// A move in SAN from the game's packed 32-bit form (from in the lowest byte).
std::string sanOfPacked(std::int32_t packed);
// A move as the moves list writes it: SAN, or long notation ("Ng1-f3",
// "e5xd6ep", "e7-e8=Q+"); with figurines the piece letters become chess
// symbols (UTF-8).
std::string moveTextOfPacked(std::int32_t packed, bool longNotation, bool figurines);
// The piece letters K, Q, R, B, N of a move text as figurines.
std::string withFigurines(const std::string& moveText);
EVAR unpackMove(std::int32_t packed);
bool isOpenMarker(std::int32_t packed);
bool isCloseMarker(std::int32_t packed);

}  // namespace zw::views
