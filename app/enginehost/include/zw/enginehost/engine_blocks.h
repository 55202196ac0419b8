#pragma once
// The SetParameters blocks the host sends after starting an engine.
#include <string_view>

#include "zw/engine/engine_parameters.h"

namespace zw {

class CConfigBrain;

// The piece letters (" NBRQK", blank first) as the contract's 10-byte record of
// code 12, alone in its block: engines refuse trailing bytes.
ParameterBlock pieceLetterBlock(std::string_view letters);

// The host marker and the eight on/off records of the brain settings; without a
// record the defaults: ponder off, analysis off, hash on, own book on, user book
// on, user book priority on, fifty-move rule on, endgame databases off.
ParameterBlock brainOptionsBlock(const CConfigBrain* brain);

}  // namespace zw
