#pragma once
// Server commands built from the console's dialogs and input line. Every piece
// that comes from the user or from server text is checked before it becomes a
// command: a name or a range that could carry a second command is refused.
#include <optional>
#include <string>
#include <string_view>

#include "zw/ics/fic_profile.h"

namespace zw::ics {

// The prefix some server families want before a typed command so that it is
// taken literally (no alias expansion): '$', '/' or 0 for none.
char rawPrefixFor(std::string_view host, int consoleType);
// The input line as sent: control characters removed, the family's prefix
// added unless the user typed it already, a line feed at the end.
std::string rawCommand(std::string_view host, int consoleType, std::string_view typed);

// A handle as servers accept it: letters, digits, "_" and "-", 1 to 32 characters.
bool validHandle(std::string_view name);

struct SeekOptions {
    std::optional<int> minutes, increment;  // the increment only with the time
    bool rated = false;
    char colour = 0;  // 'w', 'b' or 0 for either
    bool automatic = true;
    bool formula = false;
    std::string ratingRange;  // "1200-1600" or empty
};
// "seek 5 0 u w a f 1200-1600"; nullopt for values out of range.
std::optional<std::string> seekCommand(const SeekOptions& o);
// "unseek" or "unseek 7".
std::string unseekCommand(std::optional<int> number);

struct MatchOptions {
    std::string opponent;
    bool rated = false;
    std::optional<int> minutes, increment;            // White's (or both) time
    std::optional<int> blackMinutes, blackIncrement;  // only with White's
    char colour = 0;                                  // 'w', 'b' or 0
};
// "match Name u 5 0 w"; nullopt for a bad handle or values out of range.
std::optional<std::string> matchCommand(const MatchOptions& o);

// Why the settings cannot be kept as they are (empty: they can).
std::string validateProfile(const ConsoleProfile& p);

}  // namespace zw::ics
