/*
 * Builds the parameter blocks the host hands to an engine's SetParameters. One block carries the
 * piece letters. The other starts with a host marker and then carries one on-or-off flag each for
 * pondering, analysis, the engine's own books, the user book, user book priority, the fifty-move
 * rule, endgame tables and hashing. Without a brain configuration, fixed defaults are sent, and
 * hashing comes third instead of last.
 */
#include "zw/enginehost/engine_blocks.h"

#include <string>

#include "zw/settings/config.h"

namespace zw {

ParameterBlock pieceLetterBlock(std::string_view letters) {
    // The input is cut to six characters and then padded with spaces, so the record always holds
    // six letters: " NB" becomes " NB   " and " NBRQKXYZ" becomes " NBRQK".
    std::string six(letters.substr(0, 6));
    six.resize(6, ' ');
    ParameterBlock b;
    b.pieceLetters(six);
    return b;
}

namespace {
constexpr std::uint8_t kUseEngineBooks = 0x02;  // bit 0 is the program's own books
}  // namespace

ParameterBlock brainOptionsBlock(const CConfigBrain* brain) {
    ParameterBlock b;
    // The marker always comes first; the tests see it as code 13 in both branches.
    b.hostMarker();
    if (!brain) {
        for (std::uint8_t code :
             {PAR_PONDER_ON, PAR_ANALYSIS_OFF, PAR_HASH_ON, PAR_OWN_BOOK_ON, PAR_USER_BOOK_ON,
              PAR_USER_BOOK_PRIORITY_ON, PAR_FIFTY_MOVES_ON, PAR_EGTB_OFF})
            b.flag(code);
        return b;
    }
    auto pick = [&](std::size_t byte, std::uint8_t on, std::uint8_t off) {
        b.flag(brain->byte(byte) ? on : off);
    };
    pick(CConfigBrain::PermanentBrain, PAR_PONDER_ON, PAR_PONDER_OFF);
    pick(CConfigBrain::AnalysisMode, PAR_ANALYSIS_ON, PAR_ANALYSIS_OFF);
    // Only this bit of BookOptions decides the engine's own books; every other bit is ignored
    // here.
    b.flag((brain->byte(CConfigBrain::BookOptions) & kUseEngineBooks) ? PAR_OWN_BOOK_ON
                                                                      : PAR_OWN_BOOK_OFF);
    pick(CConfigBrain::UserBook, PAR_USER_BOOK_ON, PAR_USER_BOOK_OFF);
    pick(CConfigBrain::UserBookPriority, PAR_USER_BOOK_PRIORITY_ON, PAR_USER_BOOK_PRIORITY_OFF);
    // Checked "ignore" means the rule is off.
    pick(CConfigBrain::IgnoreFiftyMoves, PAR_FIFTY_MOVES_OFF, PAR_FIFTY_MOVES_ON);
    pick(CConfigBrain::UseEndgameDatabases, PAR_EGTB_ON, PAR_EGTB_OFF);
    pick(CConfigBrain::TranspositionTables, PAR_HASH_ON, PAR_HASH_OFF);
    return b;
}

}  // namespace zw
