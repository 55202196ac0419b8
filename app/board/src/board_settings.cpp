/*
 * Reads and writes the "Board" settings section: five on/off flags stored as "0" or "1" and three
 * colours stored as "#rrggbb" or as an empty string. Each key is bound to a BoardOptions field
 * through a member-pointer table, so reading and writing share one list of keys. putGeneralRecord
 * packs three more options and the animation speed into a general config record.
 */
#include "zw/board/board_settings.h"

#include <algorithm>
#include <string>

#include "zw/settings/config.h"
#include "zw/settings/settings_root.h"

namespace zw::board {

namespace {

constexpr const char* kSection = "Board";

struct Flag {
    const char* name;
    bool BoardOptions::*member;
};
constexpr Flag kFlags[] = {
    {"Coordinates", &BoardOptions::coordinates}, {"Hatching", &BoardOptions::hatching},
    {"Border", &BoardOptions::border},           {"EngineArrows", &BoardOptions::engineArrows},
    {"EvalBar", &BoardOptions::evalBar},
};
struct Colour {
    const char* name;
    QColor BoardOptions::*member;
};
constexpr Colour kColours[] = {
    {"LightSquares", &BoardOptions::lightSquares},
    {"DarkSquares", &BoardOptions::darkSquares},
    {"Background", &BoardOptions::background},
};

}  // namespace

// The options arrive by value as defaults. A missing, unreadable or malformed key leaves its field
// as passed in. A flag takes only exactly "0" or "1", so "true" keeps the default.
BoardOptions readBoardSection(const SettingsRoot& root, BoardOptions o) {
    std::string text;
    for (const Flag& f : kFlags)
        if (succeeded(root.readString(kSection, f.name, text)) && (text == "0" || text == "1"))
            o.*f.member = text == "1";
    for (const Colour& c : kColours) {
        if (failed(root.readString(kSection, c.name, text))) continue;
        // Empty: the desktop's colour.
        if (text.empty()) {
            o.*c.member = QColor();
        } else if (const QColor colour = QColor::fromString(QString::fromStdString(text));
                   colour.isValid() && text.size() == 7 && text[0] == '#') {
            o.*c.member = colour;
        }
    }
    return o;
}

bool writeBoardSection(const SettingsRoot& root, const BoardOptions& o) {
    bool ok = true;
    for (const Flag& f : kFlags)
        ok &= succeeded(root.writeString(kSection, f.name, o.*f.member ? "1" : "0"));
    for (const Colour& c : kColours) {
        const QColor& colour = o.*c.member;
        // An invalid colour is written as an empty string, which readBoardSection turns back into
        // QColor().
        const std::string text = colour.isValid() ? colour.name().toStdString() : std::string();
        ok &= succeeded(root.writeString(kSection, c.name, text));
    }
    return ok;
}

void putGeneralRecord(const BoardOptions& o, CConfigGeneral& general) {
    using G = CConfigGeneral;
    // Only the low three bits are replaced; the upper five bits of the stored byte survive.
    std::uint8_t bits = general.byte(G::BoardOptions) & ~0x07;
    bits |= (o.highlightLastMove ? 0x01 : 0) | (o.smartMove ? 0x02 : 0) | (o.teacher ? 0x04 : 0);
    general.setByte(G::BoardOptions, bits);
    // Clamping before narrowing stops a value such as 300 from wrapping to 44.
    general.setByte(G::AnimationSpeed,
                    static_cast<std::uint8_t>(std::clamp(o.animationSpeed, 0, 100)));
}

}  // namespace zw::board
