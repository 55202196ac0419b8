/* The interface between the program and an external device plug-in (a sensor
 * board, a clock, a display). A plug-in is a shared library in a devices
 * folder exporting one C function:
 *
 *     int SendDeviceMessage(int message, ...);
 *
 * The program calls it on its user-interface thread with a message number and
 * the arguments listed below; 0 means success. The plug-in reports back by
 * calling the ZwDeviceReport function it was given with ZWDEV_OPEN, from any
 * thread. Nothing is reported and no move or game message arrives until the
 * plug-in has told its capabilities (ZWDEV_REPORT_CAPS).
 *
 * Texts are UTF-8 and NUL-terminated; pointers given to the plug-in are valid
 * for the duration of the call only. This header is plain C so that plug-ins
 * can be written in any language with a C ABI.
 */
#ifndef ZW_DEVICE_PLUGIN_H
#define ZW_DEVICE_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A plug-in reports through this. `cookie` is the value handed over with
 * ZWDEV_OPEN; `data` and `size` depend on `type` (ZWDEV_REPORT_*). The result
 * is the program's answer, or ZWDEV_QUEUED when the call came from another
 * thread than the program's: the report is then handled later, in order. */
typedef int (*ZwDeviceReport)(void* cookie, int type, const void* data, int size);

/* Messages, with the arguments that follow the message number. */
enum ZwDeviceMessage {
    /* (void* reserved = NULL, ZwDeviceReport report, void* cookie, int channel):
     * the device is loaded; non-zero refuses it. `channel` numbers the device
     * (1156 + its index) for plug-ins that log or share state. */
    ZWDEV_OPEN = 0,
    ZWDEV_CLOSE = 1,      /* (): the game window closes; unloaded after this */
    ZWDEV_SETTINGS = 2,   /* (void* parent): show own settings; ZWDEV_NO_SETTINGS if none */
    ZWDEV_SIDES = 3,      /* (int sides): ZWDEV_SIDES_*; also right after OPEN, where
                           * non-zero refuses the device */
    ZWDEV_NAME = 4,       /* (char* buffer, int size): the display name */
    ZWDEV_MOVE = 5,       /* (const char* move): a move was played (caps MOVES) */
    ZWDEV_MOVE_FEN = 6,   /* (const char* fen_after, const char* move) (caps MOVES_FEN) */
    ZWDEV_NEW_GAME = 7,   /* () (caps GAME) */
    ZWDEV_GAME_END = 8,   /* (int result, const char* text) result ZWDEV_RESULT_* (caps GAME) */
    ZWDEV_HEADER = 9,     /* (const char* pgn_tags) (caps HEADER) */
    ZWDEV_PGN = 10        /* (const char* pgn) at game end (caps PGN) */
};

enum { ZWDEV_NO_SETTINGS = 4 };

/* Sides code of ZWDEV_SIDES. */
enum {
    ZWDEV_SIDES_NO_HUMAN = 0,
    ZWDEV_SIDES_SETUP = 1,      /* the board is in position setup */
    ZWDEV_SIDES_BOTH_HUMAN = 2,
    ZWDEV_SIDES_WHITE_HUMAN = 3,
    ZWDEV_SIDES_BLACK_HUMAN = 4
};

/* Results of ZWDEV_GAME_END. */
enum { ZWDEV_RESULT_NONE = 0, ZWDEV_RESULT_WHITE = 1, ZWDEV_RESULT_BLACK = 2, ZWDEV_RESULT_DRAW = 3 };

/* Capability bits (ZWDEV_REPORT_CAPS): which messages the device wants. */
#define ZWDEV_CAP_MOVES 0x01     /* also 0x04 */
#define ZWDEV_CAP_MOVES_FEN 0x02 /* also 0x08 */
#define ZWDEV_CAP_GAME 0x10
#define ZWDEV_CAP_HEADER 0x20
#define ZWDEV_CAP_PGN 0x40

/* Report types. */
enum ZwDeviceReportType {
    ZWDEV_REPORT_NEW_GAME = 1, /* no data */
    ZWDEV_REPORT_BOARD = 2,    /* 64 bytes, a1 = 0 .. h8 = 63; low nibble 0 empty, 1..6 White
                                * pawn, knight, bishop, rook, queen, king, 9..14 Black; the
                                * answer is a ZWDEV_BOARD_* code */
    ZWDEV_REPORT_MOVE = 3,     /* text: a move to play ("e2e4", "Nf3", "e7-e8Q") */
    ZWDEV_REPORT_TEXT = 4,     /* text to show the user */
    ZWDEV_REPORT_CAPS = 7,     /* int32_t capability bits */
    ZWDEV_REPORT_CLOCKS = 8    /* ZwDeviceClocks */
};

/* Answers to ZWDEV_REPORT_BOARD. */
enum {
    ZWDEV_BOARD_OK = 0,          /* agrees with the game, move played, or waiting for more */
    ZWDEV_BOARD_UNEXPLAINED = 1, /* not one move away from the game: nothing changed */
    ZWDEV_BOARD_BUSY = 2         /* the engine is thinking: ignored */
};

#define ZWDEV_QUEUED (-2)
#define ZWDEV_REFUSED (-1)

#define ZWDEV_CLOCK_WHITE 0x80 /* white_ms is given */
#define ZWDEV_CLOCK_BLACK 0x100 /* black_ms is given */

typedef struct ZwDeviceClocks {
    int32_t flags;
    int32_t white_ms;
    int32_t black_ms;
} ZwDeviceClocks;

typedef int (*ZwSendDeviceMessage)(int message, ...);

#ifdef __cplusplus
}
#endif

#endif /* ZW_DEVICE_PLUGIN_H */
