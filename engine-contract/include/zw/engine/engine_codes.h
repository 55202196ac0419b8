#pragma once
// Numbers that cross the engine interfaces: result codes beyond S_OK/S_FALSE,
// OutputMsg ids, EventMask bits and the SetParameters record codes.
#include <cstdint>

#include "zw/status.h"

namespace zw {

// ---- results of engine operations ------------------------------------------------------
// Positive results are successes that carry an answer; failures stay negative.
inline constexpr Status ENGINE_S_BUSY = 6;           // refused: the engine is computing
inline constexpr Status ENGINE_S_BADPARAMS = 7;      // malformed SetParameters block
inline constexpr Status ENGINE_S_NEEDPROMOTION = 9;  // DoMove: repeat with the piece letter

// ---- IChessEngineSite::OutputMsg ids (also MOVES::iStatus) -------------------------------
enum OutputMsgId : std::int32_t {
    MSG_PLAY_ON = 0,  // MOVES::iStatus only
    MSG_CHECKMATE = 6,
    MSG_STALEMATE = 7,
    MSG_MATE_FOUND = 8,  // p1 = moves to mate; p2 = 0 White mates, != 0 Black mates
    MSG_MATE_FOUND2 = 9,
    MSG_DRAW_REPETITION = 10,
    MSG_CHECK = 11,
    MSG_CHECK_ADJUST_CLOCKS = 12,
    MSG_DRAW_FIFTY_MOVES = 13,
    MSG_DRAW_MATERIAL = 14,
    // File errors: p1 != 0 = fatal, p2 = error code or line, txt = file or module name.
    MSG_FILE_OPEN_ERROR = 15,
    MSG_FILE_READ_ERROR = 16,
    MSG_FILE_WRITE_ERROR = 17,
    MSG_FILE_FORMAT_ERROR = 18,
    MSG_FILE_INTERNAL_ERROR = 19,
    MSG_NEED_EGTB_VOLUME = 20,  // txt = volume name
    MSG_TIME_UP = 21,           // p1 = 0 White lost, 1 Black lost
    MSG_NO_EGTB_SOLUTION = 22,
    MSG_RESIGNS = 23,       // txt = the engine's own words
    MSG_TO_OPPONENT = 24,   // txt
    MSG_ENGINE_NAME = 50,   // txt = display name
    MSG_SHOW_TEXT = 100,    // txt; p2 = display time in milliseconds
    MSG_ENGINE_INFO = 101,  // txt = one line for the engine-output view
};

// ---- put_EventMask bits ----------------------------------------------------------------
inline constexpr std::int32_t EVENT_MAINVAR = 0x04;         // OutputMainVar thinking lines
inline constexpr std::int32_t EVENT_NEXTMOVE = 0x08;        // OutputNextMove
inline constexpr std::int32_t EVENT_MSG = 0x10;             // OutputMsg
inline constexpr std::int32_t EVENT_PONDER_MAINVAR = 0x80;  // lines also while pondering/analysing
inline constexpr std::int32_t EVENT_MASK_HOST = 0x1F;       // what the hosts set
inline constexpr std::int32_t EVENT_MASK_INITIAL = EVENT_MSG;  // a new engine object

// ---- SetParameters record codes --------------------------------------------------------
// Records without data are on/off pairs; the comment gives the data of the others.
enum ParamCode : std::uint8_t {
    PAR_PONDER_ON = 1,
    PAR_PONDER_OFF = 2,
    PAR_HASH_ON = 3,
    PAR_HASH_OFF = 4,
    PAR_OWN_BOOK_ON = 5,
    PAR_OWN_BOOK_OFF = 6,
    PAR_PIECE_LETTERS = 12,  // 2 zero bytes, then the letters " NBRQK"
    PAR_HOST_BLOCK = 13,     // one byte, 1: first record of every option block of the host
    PAR_USER_BOOK_ON = 14,
    PAR_USER_BOOK_OFF = 15,
    PAR_ANALYSIS_OFF = 16,  // stops a running analysis
    PAR_ANALYSIS_ON = 17,
    PAR_USER_BOOK_PRIORITY_ON = 18,
    PAR_USER_BOOK_PRIORITY_OFF = 19,
    PAR_EGTB_ON = 20,
    PAR_EGTB_OFF = 21,
    PAR_FIFTY_MOVES_ON = 22,   // rule observed
    PAR_FIFTY_MOVES_OFF = 23,  // rule ignored
    PAR_GAME_RESULT = 28,      // result byte (GameResultCode), one more byte
};

// Data of PAR_GAME_RESULT; the engine records the game as over.
enum GameResultCode : std::uint8_t {
    RESULT_UNKNOWN = 0,
    RESULT_WHITE_WON = 1,
    RESULT_BLACK_WON = 2,
    RESULT_DRAW = 3,
};

}  // namespace zw
