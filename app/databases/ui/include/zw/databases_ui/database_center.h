#pragma once
// The databases of one main window: the "&Database" menu, the open database
// windows, the game windows' links to the game they were loaded from or saved
// to, and the databases reopened at start.
#include <QObject>
#include <QPointer>
#include <map>
#include <memory>

#include "zw/databases/database_doc.h"

class QMenu;

namespace zw::frame {
class MainFrame;
class GameWindow;
}  // namespace zw::frame

namespace zw::dbui {

class DatabaseWindow;

struct GameLink {
    std::uint32_t databaseId = 0;
    TAVXDBPTR pointer = 0;
};

class DatabaseCenter : public QObject {
    Q_OBJECT
  public:
    explicit DatabaseCenter(frame::MainFrame& frame);
    ~DatabaseCenter() override;

    static DatabaseCenter* of(frame::MainFrame& frame);

    // Opens a database window; a message tells why when it cannot be opened.
    DatabaseWindow* open(const QString& path);
    // The same without any message box (for automation): the reason goes to `error`.
    DatabaseWindow* openQuietly(const QString& path, std::string& error);
    // New database: description, creation, then opened.
    DatabaseWindow* create(const QString& path, const QString& description);
    QList<DatabaseWindow*> windows() const;
    DatabaseWindow* windowOf(std::uint32_t databaseId) const;
    QMenu* menu() const { return menu_; }

    // The game window commands.
    void loadInto(DatabaseWindow* window, TAVXDBPTR pointer);
    bool saveGame();
    bool saveGameAs(DatabaseWindow* target = nullptr, bool askDetails = true);
    bool saveAsPgn(const QString& path);
    bool appendToPgn(const QString& path);
    void loadNeighbour(int step);
    GameLink link(frame::GameWindow* w) const;
    void setLink(frame::GameWindow* w, GameLink link);
    // The remembered list is written when windows open and close.
    void rememberOpen() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildMenu();
    void reopenRemembered();
    void loadWidths();
    void storeWidths(DatabaseWindow* w);
    bool gameOfWindow(frame::GameWindow* w, CPartitur& game) const;
    std::string currentFen() const;
    void showError(const QString& text) const;
    static QString busyText(DatabaseWindow* w);
    // Saves through the window's document; a failure is shown.
    bool saveInto(DatabaseWindow* w, TAVXDBPTR pointer, CPartitur& game);

    frame::MainFrame& frame_;
    QMenu* menu_ = nullptr;
    std::map<frame::GameWindow*, GameLink> links_;
    std::vector<std::vector<int>> widths_;  // per kind
    bool reopening_ = false;
    std::string* quietError_ = nullptr;  // set while openQuietly runs
};

// Adds the databases to every main window built from now on.
void installDatabases();

}  // namespace zw::dbui
