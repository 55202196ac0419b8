/*
 * Maps string ids to fixed English texts, returning an empty string for any other id. The patterns
 * carry %d and %s inserts that format in level_file.cpp fills in order, so each caller must pass
 * as many arguments as its pattern has inserts.
 */
#include "zw/levels/level_strings.h"

namespace zw::levels {

// Each call builds a new string. IDS_TOURNAMENT takes four inserts, in the order moves, time,
// moves, time.
std::string levelString(int id) {
    switch (id) {
        case IDS_NEW_LEVEL:
            return "New level";
        case IDS_FIXED_DEPTH:
            return "Fixed search depth: %d ply";
        case IDS_WHOLE_GAME:
            return "Time for whole game: %s";
        case IDS_TOURNAMENT:
            return "Tournament level.\nFirst time-check: %d moves in %s\nThen: %d moves in %s";
        case IDS_FIXED_TIME:
            return "Fixed time per move: %s";
        case IDS_MATE_SEARCH:
            return "Search for checkmate in %d";
        case IDS_AVERAGE_TIME:
            return "Average time per move: %s";
        case IDS_INCREMENT:
            return "Level with time increment\nStart-time: %s  increment: %s";
        case IDS_INFINITE:
            return "Infinite time";
        case IDS_INVALID_LEVEL:
            return "Invalid level !";
        case IDS_WITH_HANDICAPS:
            return "With handicaps.";
        case IDS_TIME_PLAYED:
            return "Time played";
        case IDS_PROMPT_FIXED_TIME:
            return "Enter a fixed time for a single move";
        case IDS_PROMPT_AVERAGE_TIME:
            return "Enter the average time for a single move";
        case IDS_PROMPT_WHOLE_GAME:
            return "Time for the whole game";
        case IDS_PROMPT_DEPTH:
            return "Enter the search depth in ply's. One ply is a 'half' move, e.g. a move for "
                   "white or a move for black.";
        case IDS_PROMPT_MATE:
            return "Search for checkmate, enter depth in moves.";
        case IDS_CONFIRM_DELETE:
            return "Are you sure to delete the level (%1) ?";
        case IDS_WHITE_FLAG:
            return "The available time has passed, White loses.";
        case IDS_BLACK_FLAG:
            return "The available time has passed, Black loses.";
        case IDS_INVALID_FORMAT:
            return "Invalid format !";
        default:
            // An unknown id yields an empty string, which format then turns into empty text.
            return {};
    }
}

}  // namespace zw::levels
