#pragma once
// The main window: the game and other document windows in a multiple-document
// area, the menus and five toolbars, the status bar's live panes, user tools,
// layouts and the closing sequence.
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "options_dialog.h"
#include "zw/settings/config.h"
#include "zw/settings/default_directories.h"
#include "zw/settings/settings_root.h"
#include "zw/shell/branding.h"
#include "zw/shell/command_line_options.h"
#include "zw/shell/frame_record.h"
#include "zw/shell/game_session.h"
#include "zw/shell/layout_file.h"
#include "zw/shell/recent_list.h"
#include "zw/shell/sound_service.h"
#include "zw/shell/toolbar_set.h"

class QAction;
class QLabel;
class QMdiSubWindow;
class QMenu;
class QProgressBar;
class QToolBar;

namespace zw::frame {

class BackgroundArea;
class GameWindow;

struct FrameContext;
// Makes the session of a new game window; the context gives the program's
// settings, folders and records.
using SessionFactory = std::function<std::unique_ptr<shell::GameSession>(const FrameContext&)>;

struct FrameContext {
    SettingsRoot root;
    CDefaultDirectories* directories = nullptr;
    CConfig* config = nullptr;
    shell::SoundService* sounds = nullptr;
    SessionFactory makeSession;
    shell::CommandLineOptions options;
    shell::Branding branding;
    std::filesystem::path programFolder;
};

struct UserTool {
    QString name;
    QString command;
    QString arguments;
};

class MainFrame : public QMainWindow {
    Q_OBJECT
  public:
    explicit MainFrame(FrameContext context);
    ~MainFrame() override;

    GameWindow* openGameWindow();
    GameWindow* currentGameWindow() const;
    QList<GameWindow*> gameWindows() const;

    // "Save Settings": layout, voice, settings records, directories, lists, tools.
    bool saveSettings();
    shell::LayoutFile captureLayout() const;
    bool applyLayout(const shell::LayoutFile& layout);
    // Opens a layout file, showing the failure text when it is not accepted.
    bool openLayoutFile(const QString& path);

    // SIGTERM and session end: no questions, settings saved as chosen, engines
    // stopped within a bound.
    void requestOrderlyClose();

    // The engine is loaded once the event loop runs.
    void loadEngine();

    // Context menus by name ("General menu", "Board menu", ...): views register
    // theirs and customisation finds them here.
    void registerContextMenu(const QString& name, QMenu* menu);
    QMenu* contextMenu(const QString& name) const;

    QAction* action(int id) const;
    QToolBar* toolBar(int controlId) const;
    // The menu bar's menus by object name: "FileMenu", "EditMenu", "GameMenu",
    // "LayoutMenu", "ToolsMenu", "WindowMenu", "HelpMenu".
    QMenu* menu(const QString& objectName) const;
    // A document window that is not a game window (database, console, ...).
    QMdiSubWindow* addDocumentWindow(QWidget* widget);
    const FrameContext& context() const { return ctx_; }

    // Parts of the program built outside the frame (databases, the internet
    // console, analysis, devices) add their menus and windows through these,
    // run in order at the end of every frame's construction.
    using Extension = std::function<void(MainFrame&)>;
    static void addExtension(Extension extension);
    // A page of the options dialog, shown before "Directories" and "Background".
    static void addOptionsPage(const QString& title, OptionsPageFactory factory);
    // Forgets the extensions and the added option pages.
    static void clearExtensions();

    // The options dialog, on the page of that title when given.
    void showOptions(const QString& page = {});
    QString paneText(int pane) const;
    const std::vector<UserTool>& userTools() const { return tools_; }

    // The frame's placement as a record, and taking one.
    shell::FrameRecord frameRecord() const;
    void applyFrameRecord(const shell::FrameRecord& record);

  signals:
    void gameWindowShown();
    void settingsSaved();
    void engineLoaded(bool ok);
    // The options dialog closed with OK: the records may have changed.
    void optionsApplied();

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void createActions();
    void createMenus();
    void createToolBars();
    std::vector<shell::ToolbarDefinition> defaultToolbars() const;
    // Makes the bars hold what `defs` say, creating and removing user bars.
    void applyToolbars(const std::vector<shell::ToolbarDefinition>& defs);
    void rebuildToolbarsMenu();
    void customize();
    // The new game question; false when the user cancelled it.
    bool askNewGame(GameWindow& game);
    bool saveToolbars() const;
    void createStatusBar();
    void resetToolBars();
    void updateCommands();
    void updatePanes();
    void runCommand(int id);
    void prepareClose(bool save, std::optional<std::uint32_t> writeBack);
    void finishClose(bool save, std::optional<std::uint32_t> writeBack);
    void loadUserTools();
    void saveUserTools() const;
    void rebuildToolsMenu();
    void rebuildRecentLayouts();
    void createDesktopShortcut();
    QString layoutDir() const;
    QString customLayoutDir() const;
    QSize screenSize() const;

    FrameContext ctx_;
    BackgroundArea* area_ = nullptr;
    std::map<int, QAction*> actions_;
    std::map<int, QToolBar*> bars_;
    std::map<QString, QPointer<QMenu>> contextMenus_;
    QByteArray defaultBarState_;
    QMenu* toolsMenu_ = nullptr;
    QMenu* barsMenu_ = nullptr;
    std::vector<shell::ToolbarDefinition> barDefs_;
    QMenu* recentLayoutMenu_ = nullptr;
    QMenu* styleMenu_ = nullptr;
    std::vector<QLabel*> panes_;
    QProgressBar* progress_ = nullptr;
    std::vector<UserTool> tools_;
    shell::RecentList recentLayouts_;
    std::vector<shell::LayoutRecord> pendingChildren_;
    int style_ = 0;
    bool closeConfirmed_ = false;
    bool closeInProgress_ = false;
    bool forcedClose_ = false;
    bool firstShown_ = false;
    int lastClock_[2] = {-1, -1};
    QString lastClockText_[2];
};

}  // namespace zw::frame
