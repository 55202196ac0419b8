#pragma once
// The menu commands of the frame and the game window: number, text, key and bar.
// Keys that clash with desktop conventions (copy, paste, undo, save, print) take
// the desktop's meaning; the game commands that had them move to free keys.
#include <QKeySequence>
#include <QString>
#include <vector>

namespace zw::frame {

enum class Bar { None, Standard, Navigation, Mini, Internet, Game };

struct CommandDef {
    int id;
    const char* text;  // with "&" mnemonic, without the key
    QKeySequence key;
    Bar bar = Bar::None;
    const char* icon = nullptr;  // freedesktop icon name
};

// The game window commands in menu order; 0 separates groups.
const std::vector<CommandDef>& gameCommands();

namespace fcmd {
inline constexpr int Options = 32774;
inline constexpr int Background = 32918;
inline constexpr int Customize = 32908;
inline constexpr int SaveSettings = 32828;
inline constexpr int MoreLayouts = 32884;
inline constexpr int StandardLayout = 32905;
inline constexpr int InitialLayout = 9240;
inline constexpr int SaveLayoutAs = 32886;
inline constexpr int DesktopShortcut = 33000;
inline constexpr int Copy = 57634;
inline constexpr int Exit = 57665;
inline constexpr int NewGameWindow = 57600;
inline constexpr int Open = 57601;
inline constexpr int ToolFirst = 32941;
inline constexpr int WebFirst = 32983;
}  // namespace fcmd

}  // namespace zw::frame
