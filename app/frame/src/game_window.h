#pragma once
// A game window: the controller's views around one game, and the game commands
// as they run from this window.
#include <QWidget>
#include <functional>
#include <memory>

#include "zw/shell/game_command_runner.h"
#include "zw/shell/game_session.h"

class QPlainTextEdit;
class QLabel;

namespace zw::frame {

// MIME type of our own game clipboard format: the binary game record followed by
// four zero bytes.
inline constexpr const char* GAME_MIME_TYPE = "application/x-zugwerk-game";

class GameWindow : public QWidget {
    Q_OBJECT
  public:
    explicit GameWindow(std::unique_ptr<shell::GameSession> session, QWidget* parent = nullptr);
    ~GameWindow() override;

    shell::GameSession& session() { return *session_; }
    // The enabling rule with the clipboard's contents.
    shell::CommandUi commandUi(int id) const;
    void runCommand(int id);

    // The class name recorded for this window in a layout file.
    static constexpr const char* LAYOUT_NAME = "CTAVLUXView";

    // The clocks dialog comes with the levels part; until then a note is shown.
    static std::function<void(GameWindow&)> clocksDialog;
    // The window's views (board, moves list, ...) around its session; without it
    // the game shows as text.
    static std::function<QWidget*(GameWindow&)> viewFactory;
    static std::function<void(GameWindow&)> levelDialog;

  signals:
    void changed();

  private:
    void refresh();
    void copyGame();
    void paste();
    void players();

    std::unique_ptr<shell::GameSession> session_;
    std::unique_ptr<shell::Prompts> prompts_;
    QLabel* title_ = nullptr;
    QPlainTextEdit* view_ = nullptr;
    QWidget* views_ = nullptr;  // from viewFactory; goes before the session
};

}  // namespace zw::frame
