/*
 * Holds the game window's commands as one table in menu order. Each row gives the command number,
 * its menu text, its key, the toolbar it belongs to and an icon name. Rows with id 0 and no text
 * mark the breaks between menu groups.
 */
#include "command_table.h"

#include "zw/shell/game_commands.h"

namespace zw::frame {

const std::vector<CommandDef>& gameCommands() {
    using namespace zw::shell;
    // The table is a function-local static. It is built on the first call, and every later call
    // returns a reference to that same vector.
    static const std::vector<CommandDef> table = {
        {cmd::NewGame, "&New Game...", QKeySequence(Qt::CTRL | Qt::Key_G), Bar::Game,
         "document-new"},
        {cmd::Players, "Pla&yers...", {}, Bar::None, nullptr},
        {cmd::Level, "&Level...", {}, Bar::Game, nullptr},
        {0, nullptr, {}, Bar::None, nullptr},
        // Ctrl+C, Ctrl+Z, Ctrl+S and Ctrl+P are copy, undo, save and print on the desktop.
        {cmd::ComputerMove, "&Computer Move", QKeySequence(Qt::CTRL | Qt::Key_M), Bar::Game,
         "system-run"},
        {cmd::Immediate, "&Immediate", QKeySequence(Qt::Key_Space), Bar::Game, nullptr},
        {cmd::StopGame, "Sto&p Game", QKeySequence(Qt::SHIFT | Qt::Key_F5), Bar::Game,
         "media-playback-pause"},
        {cmd::StartGame, "&Start Game", QKeySequence(Qt::Key_F5), Bar::Game,
         "media-playback-start"},
        {0, nullptr, {}, Bar::None, nullptr},
        {cmd::Back, "&Back", QKeySequence(Qt::CTRL | Qt::Key_Left), Bar::Navigation, "go-previous"},
        {cmd::Forward, "&Forward", QKeySequence(Qt::CTRL | Qt::Key_Right), Bar::Navigation,
         "go-next"},
        {cmd::ForwardInVariation, "Forward In &Variation", QKeySequence(Qt::CTRL | Qt::Key_Down),
         Bar::Navigation, "go-down"},
        {cmd::MainVariation, "&Main Variation", QKeySequence(Qt::CTRL | Qt::Key_Up),
         Bar::Navigation, "go-up"},
        {cmd::FastForward, "Fast Forward", {}, Bar::Navigation, "go-last"},
        {cmd::FastBack, "Fast Back", {}, Bar::Navigation, "go-first"},
        {cmd::StopAutoRun, "&Stop", {}, Bar::Navigation, "process-stop"},
        {0, nullptr, {}, Bar::None, nullptr},
        {cmd::DeleteMoves, "&Delete move(s)", {}, Bar::None, nullptr},
        {cmd::PromoteVariation, "&Promote Variation", {}, Bar::None, nullptr},
        {cmd::MoveVariationUp, "Move Variation &up", {}, Bar::None, nullptr},
        {0, nullptr, {}, Bar::None, nullptr},
        {cmd::Resign, "&Resign", {}, Bar::Mini, nullptr},
        {cmd::OfferDraw, "&Offer Draw", {}, Bar::Mini, nullptr},
        {cmd::Hint, "&Hint", QKeySequence(Qt::SHIFT | Qt::Key_F1), Bar::Mini, nullptr},
        {cmd::NextBest, "&Next Best", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), Bar::Mini,
         nullptr},
        {cmd::AnalysisMode, "Analysis &Mode", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A),
         Bar::Mini, nullptr},
        {cmd::Clocks, "&Clocks...", {}, Bar::None, nullptr},
        {0, nullptr, {}, Bar::None, nullptr},
        {cmd::CopyGame, "Copy &Game", QKeySequence::Copy, Bar::Standard, "edit-copy"},
        {cmd::Paste, "&Paste", QKeySequence::Paste, Bar::Standard, "edit-paste"},
        {cmd::EngineActive, "&Engine Active", {}, Bar::Internet, nullptr},
    };
    return table;
}

}  // namespace zw::frame
