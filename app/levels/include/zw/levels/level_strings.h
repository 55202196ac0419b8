#pragma once
// The level and clock texts, by their numbers in the program's string table.
#include <string>

namespace zw::levels {

enum StringId : int {
    IDS_FIXED_DEPTH = 1937,
    IDS_WHOLE_GAME = 1938,
    IDS_TOURNAMENT = 1939,
    IDS_FIXED_TIME = 1940,
    IDS_MATE_SEARCH = 1941,
    IDS_AVERAGE_TIME = 1942,
    IDS_INCREMENT = 1943,
    IDS_INFINITE = 1944,
    IDS_INVALID_LEVEL = 1945,
    IDS_WITH_HANDICAPS = 1955,
    IDS_NEW_LEVEL = 1936,
    IDS_TIME_PLAYED = 7080,
    IDS_PROMPT_FIXED_TIME = 7086,
    IDS_PROMPT_AVERAGE_TIME = 7087,
    IDS_PROMPT_WHOLE_GAME = 7088,
    IDS_PROMPT_DEPTH = 7089,
    IDS_PROMPT_MATE = 7090,
    IDS_CONFIRM_DELETE = 7092,
    IDS_WHITE_FLAG = 7131,
    IDS_BLACK_FLAG = 7132,
    IDS_INVALID_FORMAT = 7658,
};

// The text of a number; printf-style inserts are left in place. Empty for an
// unknown number.
std::string levelString(int id);

}  // namespace zw::levels
