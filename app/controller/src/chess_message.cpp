/*
 * Builds the ChessMessage shown for a numbered message type, choosing its text, how long it stays
 * up and whether it has an OK button. Fixed texts cover game events such as mate, stalemate,
 * draws, check and time loss. File and internal errors splice the outside text and a number into
 * one of two stored patterns via formatWithText. Types 100, 101 and unknown types show the text
 * they were given, with p2 as the auto-close time.
 */
#include "zw/controller/chess_message.h"

#include <cstdio>

namespace zw {

namespace {

// Copies the pattern, putting text where "%s" stands and number where "%u" or "%4x" stands; any
// other character, including a lone '%', is copied as is. The format comes from hexNumber alone,
// whichever of the two markers stands. Example: "file %s (%4x)" with text "a.bk", number 0x1F and
// hexNumber true gives "file a.bk (  1f)", padded to width 4.
std::string formatWithText(const char* pattern, const std::string& text, std::int32_t number,
                           bool hexNumber) {
    // Patterns are ours; the outside text is spliced in where "%s" stands.
    std::string out;
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += text;
            ++p;
        } else if (p[0] == '%' && (p[1] == 'u' || p[1] == '4')) {
            char buf[32];
            std::snprintf(buf, sizeof buf, hexNumber ? "%4x" : "%u", static_cast<unsigned>(number));
            out += buf;
            // With the loop's own ++p this steps past the whole marker: one more character for
            // "%u", two for "%4x".
            p += p[1] == '4' ? 2 : 1;
        } else {
            out += *p;
        }
    }
    return out;
}

// Each error has a plain text and a fatal text that also tells the user to quit; a non-zero p1
// picks the fatal one.
struct FilePair {
    const char* plain;
    const char* fatal;
};

// Types 15 to 18 index entries 0 to 3 as type - 15. The last entry is used only by type 19, where
// p2 is a source line and is printed in decimal.
constexpr FilePair kFileErrors[] = {
    {"Brain can not Open file %s (%4x).",
     "Brain can not Open file %s (%4x). Quit the application and try again."},
    {"Brain can not Read file %s (%4x)",
     "Brain can not Read file %s (%4x). Quit the application and try again."},
    {"Brain can not Write file %s (%4x)",
     "Brain can not Write file %s (%4x). Quit the application and try again."},
    {"The format of file  %s is incorrect (%4x).",
     "The format of file  %s is incorrect (%4x). Quit the application and try again."},
    {"!WARNING! Internal Error in module: %s Line %u. Contact Velmora!",
     "!FATAL! Internal Error in module: %s Line %u. Contact Velmora!. Exit the application."},
};

}  // namespace

ChessMessage makeChessMessage(int type, std::int32_t p1, std::int32_t p2, const std::string& text) {
    ChessMessage m;
    m.type = type;
    m.p1 = p1;
    m.p2 = p2;
    switch (type) {
        case 6:
            m.text = "\tCheckmate !!";
            break;
        case 7:
            m.text = "\tStalemate !!";
            break;
        case 8:
        // p1 is the number of moves, and a non-zero p2 makes it Black's mate.
        case 9: {
            char buf[64];
            std::snprintf(buf, sizeof buf,
                          p2 ? "Black mates in %u move(s)." : "White mates in %u move(s).",
                          static_cast<unsigned>(p1));
            m.text = buf;
            // These messages close themselves after 4 seconds and show no OK button.
            m.autoCloseMs = 4000;
            m.okButton = false;
            break;
        }
        case 10:
            m.text = "Draw by 3 times repetition.";
            break;
        case 11:
            m.text = "\tCheck !";
            m.autoCloseMs = 1500;
            m.okButton = false;
            break;
        case 12:
            m.text = "Check, and adjust both Chess Clocks if required.";
            break;
        case 13:
            m.text = "Draw, 50 moves rules.";
            break;
        case 14:
            m.text = "Draw ! Insufficient material.";
            break;
        case 15:
        case 16:
        case 17:
        case 18: {
            const auto& pair = kFileErrors[type - 15];
            // p2 is the error code, printed in hex.
            m.text = formatWithText(p1 ? pair.fatal : pair.plain, text, p2, true);
            break;
        }
        case 19: {
            const auto& pair = kFileErrors[4];
            m.text = formatWithText(p1 ? pair.fatal : pair.plain, text, p2, false);
            break;
        }
        case 20:
            m.text =
                formatWithText("The CD-ROM end-games Volume <%s> is expected in the CD-ROM drive.",
                               text, 0, false);
            break;
        case 21:
            m.text = p1 ? "The available time has passed, Black loses."
                        : "The available time has passed, White loses.";
            m.okButton = false;
            break;
        case 22:
            m.text = "The endgamedatabase does not contain a solution for the current position.";
            m.autoCloseMs = 5000;
            m.okButton = false;
            break;
        case 100:
            m.text = text;
            // A zero or negative p2 means the message does not close by itself.
            m.autoCloseMs = p2 > 0 ? p2 : 0;
            m.okButton = false;
            break;
        case 101:
            m.text = text;
            m.autoCloseMs = p2 > 0 ? p2 : 0;
            break;
        default:
            // The program's own text of that number is not in this library; the
            // engine's words are shown as they came.
            m.text = text;
            m.autoCloseMs = p2 > 0 ? p2 : 0;
            // The OK button is shown only when there is no auto-close time, so a message without
            // one can still be dismissed.
            m.okButton = m.autoCloseMs == 0;
            break;
    }
    return m;
}

}  // namespace zw
