#pragma once
// The internet console's document window: the server's text in coloured
// channels (plain text only), an input line, and the commands of the server
// menu. It owns the connection and links the session to one game window.
#include <QList>
#include <QPair>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>

#include "zw/ics/connection.h"
#include "zw/ics/fic_profile.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace zw {
class EngineHost;
class GameController;
namespace db {
class DatabaseDoc;
}
}  // namespace zw

namespace zw::ics {

class ConsoleAutomation;
class ConsoleBus;
class ControllerLink;
class PasswordStore;
class PropertiesDialog;
class ScriptEditor;

class ConsoleWindow : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kMaxLines = 20000;

    ConsoleWindow(const ConsoleProfile& profile, std::filesystem::path dataDir,
                  QWidget* parent = nullptr);
    ~ConsoleWindow() override;

    // The game window whose board shows server games; null for none.
    void linkGame(GameController* controller, EngineHost* host);
    Connection& connection() { return *connection_; }
    Session& session() { return connection_->session(); }
    QPlainTextEdit* display() const { return display_; }
    // Where the console's settings are kept (empty: not saved yet).
    void setProfileFile(std::filesystem::path file) { profileFile_ = std::move(file); }
    const std::filesystem::path& profileFile() const { return profileFile_; }

    // The settings dialog; OK applies them and writes the console file.
    PropertiesDialog* openProperties();
    // The logon script in an editor; a console without one gets a file beside
    // its settings file (or in the data folder), kept once saved.
    ScriptEditor* editLogonScript();

    // The console's members for scripts; offered on the session bus by
    // publishOnBus (false when the bus is not there or refuses them).
    ConsoleAutomation& automation() { return *automation_; }
    bool publishOnBus();

    // Asks for name and password unless "Don't ask again" holds, then connects.
    void connectWithLogin();
    void disconnect();
    // Text as the server would show it, in a channel (used by screenshots too).
    void appendText(int channel, const QString& text);
    // Shows what appendText gathered (done by a timer; tests and pictures call it).
    void flush();
    // The word under the mouse at the last right-click (cleared when used).
    QString takeClickedWord();
    // Optional: the open game database that takes finished games ("Auto save
    // game"); without one they go to ServerGames.pgn in the data folder.
    std::function<db::DatabaseDoc*()> currentDatabase;
    // Optional: play the program's event sounds.
    std::function<void(int)> playSound;

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void sendInput();
    void startConnection();
    void onChallenge(const QString& name, const QString& text);
    void updateTitle(int state);

    ConsoleProfile profile_;
    std::filesystem::path dataDir_, profileFile_;
    std::unique_ptr<Connection> connection_;
    std::unique_ptr<ControllerLink> link_;
    std::unique_ptr<PasswordStore> passwords_;
    std::unique_ptr<ConsoleAutomation> automation_;
    std::unique_ptr<ConsoleBus> bus_;
    QPlainTextEdit* display_ = nullptr;
    QLineEdit* input_ = nullptr;
    QLabel* status_ = nullptr;
    QStringList history_;
    int historyPos_ = 0;
    QString clickedWord_;
    bool closeConfirmed_ = false;
    QList<QPair<int, QString>> pending_;
    QTimer flushTimer_;
};

}  // namespace zw::ics
