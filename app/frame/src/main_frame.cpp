/*
 * Builds the application's main window: a background area that hosts game windows and other
 * documents, one action per command id, toolbars, menus and a status bar. Every action routes
 * through runCommand, which handles frame-level ids itself and forwards the rest to the current
 * game window. Activation and clipboard signals, plus a 500 ms timer, refresh action states and
 * status panes from that window's session. Layout files store frame geometry, toolbar state and
 * one record per child window. Records for children that are not open yet wait in pendingChildren_
 * until openGameWindow uses them, while settings, user tools and recent layouts persist under
 * ctx_.root and are written by saveSettings or on close.
 */
#include "main_frame.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <iostream>

#include "background_area.h"
#include "command_table.h"
#include "customize_dialog.h"
#include "game_window.h"
#include "new_game_dialog.h"
#include "options_dialog.h"
#include "visual_style.h"
#include "zw/known_folders.h"
#include "zw/registry.h"
#include "zw/shell/binary_io.h"
#include "zw/shell/close_policy.h"
#include "zw/shell/desktop_shortcut.h"
#include "zw/shell/string_table.h"

namespace zw::frame {
namespace {

// Looks up the string-table entry for a numeric id and converts it from std::string.
QString uiText(int id) {
    return QString::fromStdString(shell::strings().text(id));
}
QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Toolbar state is ours, but a record from another version is not trusted.
constexpr std::int32_t TOOLBAR_STATE_VERSION = 22;
// Milliseconds passed to each session's stopEngine when the frame closes.
constexpr int ENGINE_STOP_BOUND_MS = 3000;

// One built-in toolbar: controlId keys bars_ and stored definitions, and bar selects which
// command-table entries belong to it.
struct BarDef {
    int controlId;
    Bar bar;
    const char* title;
};
// This order is the order defaultToolbars returns, and so the order the bars are first added to
// the top area.
constexpr BarDef kBars[] = {{59392, Bar::Standard, "Standard"},
                            {32813, Bar::Navigation, "Navigation"},
                            {32816, Bar::Mini, "Mini toolbar"},
                            {32832, Bar::Internet, "Internet"},
                            {32833, Bar::Game, "Game"}};

// Indexed by style_, so the valid style values are 0 to 3; createMenus and applyFrameRecord both
// rely on exactly four entries.
const char* kStyles[] = {"Luna blue", "Obsidan black", "Aqua", "Silver"};

// Encodes a sub-window as five little-endian 32-bit values: x, y, width, height, then 1 for
// maximized, 2 for minimized or 0. For example, a normal window at (10,20) sized 400x300 gives
// 10,20,400,300,0, which is 20 bytes.
std::string childPayload(QMdiSubWindow* w) {
    std::string out;
    // A maximized or minimized window records its normal geometry, so restoring gives back the
    // size it returns to and not the full-area size.
    const QRect r = w->isMaximized() || w->isMinimized() ? w->normalGeometry() : w->geometry();
    for (int v : {r.x(), r.y(), r.width(), r.height()}) shell::appendLe32(out, v);
    shell::appendLe32(out, w->isMaximized() ? 1 : w->isMinimized() ? 2 : 0);
    return out;
}

// Reverses childPayload; a payload shorter than 20 bytes leaves the window as it is.
void applyChildPayload(QMdiSubWindow* w, const std::string& payload) {
    shell::ByteReader in(payload);
    std::int32_t x = 0, y = 0, width = 0, height = 0, state = 0;
    if (!in.le32(x) || !in.le32(y) || !in.le32(width) || !in.le32(height) || !in.le32(state))
        return;
    // A size of 50 or less in either direction is ignored and the current size stays; only state 1
    // changes the show state, so a minimized record comes back as a normal window.
    if (width > 50 && height > 50) w->setGeometry(x, y, width, height);
    if (state == 1) w->showMaximized();
}

// Function-local statics, so pages can be registered before any frame exists; the list is shared
// by every MainFrame and handed to each OptionsDialog.
std::vector<std::pair<QString, OptionsPageFactory>>& optionsPages() {
    static std::vector<std::pair<QString, OptionsPageFactory>> list;
    return list;
}

// Each constructor runs these in the order they were added, once the frame is fully built.
std::vector<MainFrame::Extension>& extensions() {
    static std::vector<MainFrame::Extension> list;
    return list;
}

}  // namespace

void MainFrame::addExtension(Extension extension) {
    extensions().push_back(std::move(extension));
}
// Clears the options pages too, so a registration cycle can start over from empty.
void MainFrame::clearExtensions() {
    extensions().clear();
    optionsPages().clear();
}

void MainFrame::addOptionsPage(const QString& title, OptionsPageFactory factory) {
    optionsPages().emplace_back(title, std::move(factory));
}

// The Recent Layout List is read from and written to the File section of ctx_.root.
MainFrame::MainFrame(FrameContext context)
    : ctx_(std::move(context)), recentLayouts_("Recent Layout List", "File", 10) {
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(QApplication::applicationDisplayName());
    area_ = new BackgroundArea(this);
    area_->setObjectName(QStringLiteral("MdiArea"));
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Wheel events on the viewport reach eventFilter, which can turn them into Back and Forward.
    area_->viewport()->installEventFilter(this);
    setCentralWidget(area_);
    // Actions must exist before toolbars and menus, which fetch them with actions_.at and would
    // throw on a missing id; barsMenu_ is still null during createToolBars, so the toolbar menu is
    // filled later by createMenus.
    createActions();
    createToolBars();
    createMenus();
    createStatusBar();
    // A snapshot of the built-in arrangement, taken before any layout is applied; resetToolBars
    // falls back to it.
    defaultBarState_ = saveState(TOOLBAR_STATE_VERSION);
    recentLayouts_.load(ctx_.root);
    // Needs recentLayoutMenu_, which createMenus creates.
    rebuildRecentLayouts();
    loadUserTools();
    // Needs toolsMenu_ from createMenus and tools_ from the line above.
    rebuildToolsMenu();
    connect(area_, &QMdiArea::subWindowActivated, this, [this] { updateCommands(); });
    // Paste follows what the clipboard holds.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
            [this] { updateCommands(); });
    // Polling covers session changes that send no signal here, such as clocks and engine progress.
    auto* timer = new QTimer(this);
    timer->setInterval(500);
    connect(timer, &QTimer::timeout, this, [this] {
        updateCommands();
        updatePanes();
    });
    timer->start();
    // Starts at three quarters of the screen in each direction; for example, 1920x1080 gives
    // 1440x810.
    resize(screenSize() * 3 / 4);
    for (const Extension& extend : extensions()) extend(*this);
}

MainFrame::~MainFrame() {
    // The document windows go with the base class, after the members: their last
    // activation signals must not reach a half-destroyed frame.
    disconnect(area_, nullptr, this, nullptr);
    disconnect(QApplication::clipboard(), nullptr, this, nullptr);
}

// Prefers the frame's own screen, then the primary screen, and falls back to 1024x768 when there
// is none.
QSize MainFrame::screenSize() const {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry().size() : QSize(1024, 768);
}

QString MainFrame::layoutDir() const {
    return qs(ctx_.directories->directory(CDefaultDirectories::LayoutPath));
}
QString MainFrame::customLayoutDir() const {
    return qs(ctx_.directories->directory(CDefaultDirectories::CustomLayoutPath));
}

// Game commands come first, skipping id 0, which the table uses for separators; the frame commands
// follow. Each action carries its id in data() and in the object name "cmd<id>", and sends it to
// runCommand; a repeated id replaces the map entry.
void MainFrame::createActions() {
    for (const CommandDef& def : gameCommands()) {
        if (def.id == 0) continue;
        auto* a = new QAction(QString::fromUtf8(def.text), this);
        a->setObjectName(QStringLiteral("cmd%1").arg(def.id));
        a->setData(def.id);
        if (!def.key.isEmpty()) a->setShortcut(def.key);
        if (def.icon) a->setIcon(QIcon::fromTheme(QLatin1String(def.icon)));
        connect(a, &QAction::triggered, this, [this, id = def.id] { runCommand(id); });
        actions_[def.id] = a;
    }
    auto add = [this](int id, const QString& text, const QKeySequence& key = {}) {
        auto* a = new QAction(text, this);
        a->setObjectName(QStringLiteral("cmd%1").arg(id));
        a->setData(id);
        if (!key.isEmpty()) a->setShortcut(key);
        connect(a, &QAction::triggered, this, [this, id] { runCommand(id); });
        actions_[id] = a;
        return a;
    };
    add(fcmd::NewGameWindow, QStringLiteral("New &Game Window"), QKeySequence::New);
    add(fcmd::SaveSettings, QStringLiteral("&Save Settings"));
    add(fcmd::DesktopShortcut, QStringLiteral("Create &Desktop Shortcut"));
    add(fcmd::Exit, QStringLiteral("E&xit"), QKeySequence::Quit);
    add(fcmd::Options, QStringLiteral("&Options..."));
    add(fcmd::Background, QStringLiteral("&Background..."));
    add(fcmd::Customize, QStringLiteral("Customize..."));
    add(fcmd::MoreLayouts, QStringLiteral("&More layouts..."));
    add(fcmd::StandardLayout, QStringLiteral("&Standard"));
    add(fcmd::InitialLayout, QStringLiteral("&Initial Position"));
    add(fcmd::SaveLayoutAs, QStringLiteral("Save &as..."));
}

// Each built-in bar gets the command-table entries tagged with its Bar, in table order; separators
// (id 0) are left out of the defaults.
std::vector<shell::ToolbarDefinition> MainFrame::defaultToolbars() const {
    std::vector<shell::ToolbarDefinition> out;
    for (const BarDef& def : kBars) {
        shell::ToolbarDefinition bar{def.controlId, def.title, {}};
        for (const CommandDef& c : gameCommands())
            if (c.id != 0 && c.bar == def.bar) bar.commands.push_back(c.id);
        out.push_back(std::move(bar));
    }
    return out;
}

// Merges stored definitions into the defaults. A stored bar with a built-in controlId replaces
// only its command list, and a stored bar with another id is added only when isUserBar; the rest
// are dropped. Load errors go to stderr, and the bars are still built.
void MainFrame::createToolBars() {
    std::vector<shell::ToolbarDefinition> bars = defaultToolbars();
    std::vector<std::string> errors;
    for (shell::ToolbarDefinition& stored : shell::loadToolbars(ctx_.root, &errors)) {
        auto it = std::find_if(bars.begin(), bars.end(), [&](const shell::ToolbarDefinition& b) {
            return b.controlId == stored.controlId;
        });
        // Standard bars keep their names: layouts and menus know them by them.
        if (it != bars.end())
            it->commands = std::move(stored.commands);
        else if (stored.isUserBar())
            bars.push_back(std::move(stored));
    }
    for (const std::string& e : errors) std::cerr << "tavlux96: toolbars: " << e << '\n';
    applyToolbars(bars);
}

// Bars whose controlId is not in defs are removed and deleted later. Each remaining definition
// reuses or creates its QToolBar, is cleared and is refilled. Id 0 becomes a separator and unknown
// ids are skipped. Customize is filtered from the list and always appended last, so each bar shows
// it exactly once.
void MainFrame::applyToolbars(const std::vector<shell::ToolbarDefinition>& defs) {
    for (auto it = bars_.begin(); it != bars_.end();) {
        const bool kept = std::any_of(defs.begin(), defs.end(),
                                      [&](const auto& d) { return d.controlId == it->first; });
        if (kept) {
            ++it;
            continue;
        }
        removeToolBar(it->second);
        it->second->deleteLater();
        it = bars_.erase(it);
    }
    for (const shell::ToolbarDefinition& def : defs) {
        // operator[] inserts a null pointer for a new id, which the check below replaces with a
        // new bar.
        QToolBar*& bar = bars_[def.controlId];
        if (!bar) {
            bar = new QToolBar(qs(def.name), this);
            bar->setObjectName(QStringLiteral("Toolbar%1").arg(def.controlId));
            bar->setToolButtonStyle(Qt::ToolButtonFollowStyle);
            addToolBar(Qt::TopToolBarArea, bar);
        }
        bar->setWindowTitle(qs(def.name));
        bar->clear();
        for (int id : def.commands) {
            if (id == 0)
                bar->addSeparator();
            else if (QAction* a = action(id); a && id != fcmd::Customize)
                bar->addAction(a);
        }
        // Every bar keeps a way back to this dialog.
        bar->addSeparator();
        bar->addAction(actions_.at(fcmd::Customize));
    }
    // barDefs_ keeps the order of defs, which the toolbar menu, customize and saveToolbars all
    // follow.
    barDefs_ = defs;
    rebuildToolbarsMenu();
}

// Returns early when called before createMenus has set barsMenu_.
void MainFrame::rebuildToolbarsMenu() {
    if (!barsMenu_) return;
    barsMenu_->clear();
    for (const shell::ToolbarDefinition& def : barDefs_) {
        QAction* toggle = bars_.at(def.controlId)->toggleViewAction();
        // User bars take toggle ids from a separate range by their offset, so a bar with controlId
        // USER_BAR_FIRST+2 gets USER_BAR_TOGGLE_FIRST+2; built-in bars use their controlId.
        const int id = def.isUserBar()
                           ? shell::USER_BAR_TOGGLE_FIRST + (def.controlId - shell::USER_BAR_FIRST)
                           : def.controlId;
        toggle->setObjectName(QStringLiteral("cmd%1").arg(id));
        barsMenu_->addAction(toggle);
    }
}

// visible is built parallel to barDefs_. The offered commands are the game table, then a fixed set
// of frame commands, with Customize left out because every bar carries it anyway. On accept the
// dialog's bars, visibility flags and tools replace the current ones.
void MainFrame::customize() {
    std::vector<bool> visible;
    for (const shell::ToolbarDefinition& def : barDefs_)
        visible.push_back(!bars_.at(def.controlId)->isHidden());
    std::vector<CommandInfo> commands;
    auto offer = [&](int id) {
        if (QAction* a = action(id); a && id != fcmd::Customize)
            commands.push_back({id, a->text(), a->icon()});
    };
    for (const CommandDef& c : gameCommands())
        if (c.id != 0) offer(c.id);
    for (int id : {fcmd::NewGameWindow, fcmd::SaveSettings, fcmd::Options, fcmd::Background,
                   fcmd::StandardLayout, fcmd::MoreLayouts, fcmd::SaveLayoutAs, fcmd::Exit})
        offer(id);
    CustomizeDialog dialog(barDefs_, visible, std::move(commands), tools_, defaultToolbars(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    applyToolbars(dialog.bars());
    // Pairs bars() and visible() by index, so the dialog must return both at the same length.
    for (std::size_t i = 0; i < dialog.bars().size(); ++i)
        bars_.at(dialog.bars()[i].controlId)->setVisible(dialog.visible()[i]);
    tools_ = dialog.tools();
    rebuildToolsMenu();
}

// A bar whose controlId is not built in is always stored; a built-in bar is stored only when its
// command list differs from the default. The full list of built-in ids goes along with the changed
// set.
bool MainFrame::saveToolbars() const {
    // Only what differs from the built-in bars is stored.
    const auto defaults = defaultToolbars();
    std::vector<shell::ToolbarDefinition> changed;
    std::vector<int> standard;
    for (const auto& d : defaults) standard.push_back(d.controlId);
    for (const shell::ToolbarDefinition& def : barDefs_) {
        auto it = std::find_if(defaults.begin(), defaults.end(),
                               [&](const auto& d) { return d.controlId == def.controlId; });
        if (it == defaults.end() || it->commands != def.commands) changed.push_back(def);
    }
    return shell::saveToolbars(ctx_.root, changed, standard);
}

// The Edit menu takes five commands out of the table, and the Game menu lists the rest in table
// order with its separators, so each command appears in only one of the two.
void MainFrame::createMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("FileMenu"));
    file->addAction(actions_.at(fcmd::NewGameWindow));
    file->addSeparator();
    file->addAction(actions_.at(fcmd::SaveSettings));
    file->addAction(actions_.at(fcmd::DesktopShortcut));
    file->addSeparator();
    file->addAction(actions_.at(fcmd::Exit));

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("EditMenu"));
    edit->addAction(actions_.at(shell::cmd::CopyGame));
    edit->addAction(actions_.at(shell::cmd::Paste));
    edit->addSeparator();
    edit->addAction(actions_.at(shell::cmd::DeleteMoves));
    edit->addAction(actions_.at(shell::cmd::PromoteVariation));
    edit->addAction(actions_.at(shell::cmd::MoveVariationUp));

    QMenu* game = menuBar()->addMenu(QStringLiteral("&Game"));
    game->setObjectName(QStringLiteral("GameMenu"));
    for (const CommandDef& c : gameCommands()) {
        if (c.id == 0)
            game->addSeparator();
        else if (c.id != shell::cmd::CopyGame && c.id != shell::cmd::Paste &&
                 c.id != shell::cmd::DeleteMoves && c.id != shell::cmd::PromoteVariation &&
                 c.id != shell::cmd::MoveVariationUp)
            game->addAction(actions_.at(c.id));
    }

    QMenu* layout = menuBar()->addMenu(QStringLiteral("&Layout"));
    layout->setObjectName(QStringLiteral("LayoutMenu"));
    layout->addAction(actions_.at(fcmd::StandardLayout));
    layout->addAction(actions_.at(fcmd::InitialLayout));
    layout->addAction(actions_.at(fcmd::MoreLayouts));
    layout->addAction(actions_.at(fcmd::SaveLayoutAs));
    recentLayoutMenu_ = layout->addMenu(QStringLiteral("&Recent layouts"));
    styleMenu_ = layout->addMenu(QStringLiteral("St&yle"));
    // The group makes the four styles exclusive; the initial check follows style_, and choosing an
    // entry stores and applies it at once.
    auto* styles = new QActionGroup(this);
    for (int i = 0; i < 4; ++i) {
        QAction* a = styleMenu_->addAction(QString::fromUtf8(kStyles[i]));
        a->setCheckable(true);
        a->setChecked(i == style_);
        a->setData(i);
        styles->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] {
            style_ = i;
            applyVisualStyle(style_);
        });
    }
    // The same Toolbars submenu is also added to the general context menu below.
    QMenu* bars = layout->addMenu(QStringLiteral("&Toolbars"));
    barsMenu_ = bars;
    rebuildToolbarsMenu();

    // The background area's context menu is registered by name so that other code can fetch it
    // through contextMenu.
    auto* general = new QMenu(QStringLiteral("General menu"), this);
    general->addAction(actions_.at(shell::cmd::CopyGame));
    general->addAction(actions_.at(shell::cmd::Paste));
    general->addSeparator();
    general->addMenu(bars);
    registerContextMenu(QStringLiteral("General menu"), general);
    area_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(area_, &QWidget::customContextMenuRequested, this,
            [this, general](const QPoint& at) { general->popup(area_->mapToGlobal(at)); });

    toolsMenu_ = menuBar()->addMenu(QStringLiteral("&Tools"));
    toolsMenu_->setObjectName(QStringLiteral("ToolsMenu"));

    QMenu* window = menuBar()->addMenu(QStringLiteral("&Window"));
    window->setObjectName(QStringLiteral("WindowMenu"));
    window->addAction(QStringLiteral("&Cascade"), area_, &QMdiArea::cascadeSubWindows);
    window->addAction(QStringLiteral("&Tile"), area_, &QMdiArea::tileSubWindows);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("HelpMenu"));
    QMenu* web = help->addMenu(QStringLiteral("Help on the &Web"));
    // Links with empty text or a URL that fails isWebLink are skipped without using an id, and at
    // most 16 links get actions, with ids WebFirst to WebFirst+15.
    int id = fcmd::WebFirst;
    for (const shell::WebLink& link : ctx_.branding.links) {
        if (link.text.empty() || !shell::isWebLink(link.url) || id > fcmd::WebFirst + 15) continue;
        QAction* a = web->addAction(qs(link.text));
        a->setData(id++);
        const QUrl url(qs(link.url));
        connect(a, &QAction::triggered, this, [url] { QDesktopServices::openUrl(url); });
    }
    // The submenu is hidden when no link passed the checks.
    web->menuAction()->setVisible(!web->isEmpty());
    help->addAction(QStringLiteral("&About"), this, [this] {
        QMessageBox::about(this, QApplication::applicationDisplayName(),
                           QStringLiteral("%1\nLicensed under the GNU GPL, version 3 or later.")
                               .arg(QApplication::applicationDisplayName()));
    });
}

// Adds five labels that become panes 1 to 5: level, connection, progress text and two clocks. Each
// label's minimum width is the width of its sample string, and the progress bar sits next to pane
// 3 and takes its width.
void MainFrame::createStatusBar() {
    QStatusBar* bar = statusBar();
    const char* sizing[] = {"Level", "Connected: xxxxxxxxxxxxxxxxxxxx", "9999999999 - 99999999",
                            "00:00:00  ", "00:00:00  "};
    // Keeps the pane numbering aligned so that panes_[n] is pane n.
    panes_.push_back(nullptr);  // pane 0 is the bar's own message area
    for (const char* s : sizing) {
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QLatin1String(s)));
        bar->addPermanentWidget(label);
        panes_.push_back(label);
    }
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 100);
    progress_->setMaximumWidth(panes_[3]->minimumWidth());
    progress_->hide();
    bar->insertPermanentWidget(3, progress_);
    // The connection pane starts disabled; updatePanes only clears it.
    panes_[2]->setEnabled(false);
}

// Pane 0 reads the status bar's current message; an index out of range gives an empty string.
QString MainFrame::paneText(int pane) const {
    if (pane == 0) return statusBar()->currentMessage();
    return pane > 0 && pane < static_cast<int>(panes_.size()) ? panes_[pane]->text() : QString();
}

void MainFrame::registerContextMenu(const QString& name, QMenu* menu) {
    contextMenus_[name] = menu;
}

// The stored QPointer makes a menu destroyed elsewhere come back as null.
QMenu* MainFrame::contextMenu(const QString& name) const {
    auto it = contextMenus_.find(name);
    return it == contextMenus_.end() ? nullptr : it->second.data();
}

QAction* MainFrame::action(int id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

QToolBar* MainFrame::toolBar(int controlId) const {
    auto it = bars_.find(controlId);
    return it == bars_.end() ? nullptr : it->second;
}

// Only top-level menus are searched, matched by object name.
QMenu* MainFrame::menu(const QString& objectName) const {
    for (QAction* a : menuBar()->actions())
        if (QMenu* m = a->menu(); m && m->objectName() == objectName) return m;
    return nullptr;
}

// Takes any widget as a document, sized to half the screen and deleted on close.
QMdiSubWindow* MainFrame::addDocumentWindow(QWidget* widget) {
    QMdiSubWindow* sub = area_->addSubWindow(widget);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->resize(screenSize() / 2);
    sub->show();
    updateCommands();
    return sub;
}

// Uses the session factory from the context when set, otherwise a placeholder session. Each call
// takes the first pending record named GameWindow::LAYOUT_NAME, so the layout's game records go to
// game windows in the order they were opened.
GameWindow* MainFrame::openGameWindow() {
    auto session =
        ctx_.makeSession ? ctx_.makeSession(ctx_) : std::make_unique<shell::PlaceholderSession>();
    auto* window = new GameWindow(std::move(session));
    QMdiSubWindow* sub = area_->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // A window without a record of its own takes half the screen.
    const QSize half = screenSize() / 2;
    sub->resize(half);
    auto pending = std::find_if(
        pendingChildren_.begin(), pendingChildren_.end(),
        [](const shell::LayoutRecord& r) { return r.name == GameWindow::LAYOUT_NAME; });
    const bool recorded = pending != pendingChildren_.end();
    if (recorded) {
        applyChildPayload(sub, pending->payload);
        pendingChildren_.erase(pending);
    }
    connect(window, &GameWindow::changed, this, [this] { updateCommands(); });
    // The only window without a record of its own fills the area: the board
    // is what the user came for.
    if (!recorded && area_->subWindowList().size() == 1)
        sub->showMaximized();
    else
        sub->show();
    updateCommands();
    // gameWindowShown fires only for the first game window in the frame's lifetime.
    if (!firstShown_) {
        firstShown_ = true;
        emit gameWindowShown();
    }
    return window;
}

// Tries the current sub-window, then the active one, and uses it if it holds a game. Otherwise it
// takes the first game window in activation-history order, so commands still reach a game while
// another kind of document is in front.
GameWindow* MainFrame::currentGameWindow() const {
    QMdiSubWindow* sub = area_->currentSubWindow();
    if (!sub) sub = area_->activeSubWindow();
    if (sub)
        if (auto* w = qobject_cast<GameWindow*>(sub->widget())) return w;
    for (QMdiSubWindow* s : area_->subWindowList(QMdiArea::ActivationHistoryOrder))
        if (auto* w = qobject_cast<GameWindow*>(s->widget())) return w;
    return nullptr;
}

QList<GameWindow*> MainFrame::gameWindows() const {
    QList<GameWindow*> out;
    for (QMdiSubWindow* s : area_->subWindowList())
        if (auto* w = qobject_cast<GameWindow*>(s->widget())) out.push_back(w);
    return out;
}

// Only game-table actions are refreshed; without a game window each takes a default-constructed
// CommandUi. Frame commands keep their state.
void MainFrame::updateCommands() {
    GameWindow* game = currentGameWindow();
    for (const CommandDef& c : gameCommands()) {
        if (c.id == 0) continue;
        QAction* a = actions_.at(c.id);
        const shell::CommandUi ui = game ? game->commandUi(c.id) : shell::CommandUi{};
        a->setEnabled(ui.enabled);
        a->setCheckable(ui.checkable);
        if (ui.checkable) a->setChecked(ui.checked);
    }
}

// Without a game window every label is cleared and the progress bar hidden.
void MainFrame::updatePanes() {
    GameWindow* game = currentGameWindow();
    if (!game) {
        for (std::size_t i = 1; i < panes_.size(); ++i) panes_[i]->clear();
        progress_->hide();
        return;
    }
    shell::GameSession& s = game->session();
    panes_[1]->setText(qs(s.levelText()));
    // No internet console yet: the connection pane stays empty and disabled.
    panes_[2]->clear();
    // progressPane chooses between the bar and the text pane; the text is set even while the bar
    // hides it.
    const shell::ProgressPane p = shell::progressPane(s.progress());
    progress_->setVisible(p.bar);
    panes_[3]->setVisible(!p.bar);
    if (p.bar) progress_->setValue(p.percent);
    panes_[3]->setText(qs(p.text));
    // lastClock_ caches the last seconds shown per colour, so a clock label is set only when its
    // value changes.
    for (int color = 0; color < 2; ++color) {
        const int seconds = s.clockSeconds(color);
        if (seconds == lastClock_[color]) continue;
        lastClock_[color] = seconds;
        panes_[4 + color]->setText(qs(shell::clockPaneText(seconds)));
    }
}

// Frame commands are handled here and return. NewGame may be stopped by askNewGame, and every
// other id goes to the current game window, if there is one, followed by a refresh of the action
// states.
void MainFrame::runCommand(int id) {
    switch (id) {
        case fcmd::NewGameWindow:
            openGameWindow();
            return;
        case fcmd::SaveSettings:
            if (!saveSettings())
                QMessageBox::warning(
                    this, windowTitle(),
                    QStringLiteral("The settings could not all be saved; see the log."));
            return;
        case fcmd::DesktopShortcut:
            createDesktopShortcut();
            return;
        case fcmd::Exit:
            close();
            return;
        case fcmd::Options:
            showOptions();
            return;
        case fcmd::Background:
            showOptions(QStringLiteral("Background"));
            return;
        case fcmd::Customize:
            customize();
            return;
        case fcmd::MoreLayouts: {
            const QString file =
                QFileDialog::getOpenFileName(this, QStringLiteral("Open layout"), layoutDir(),
                                             QStringLiteral("Layouts (*.lay)"));
            if (!file.isEmpty()) openLayoutFile(file);
            return;
        }
        case fcmd::StandardLayout:
            // The standard layout file name is chosen from the screen width.
            openLayoutFile(
                QDir(layoutDir()).filePath(qs(shell::defaultLayoutName(screenSize().width()))));
            return;
        case fcmd::InitialLayout: {
            std::filesystem::path chosen;
            auto layout =
                shell::openStartLayout(customLayoutDir().toStdString(), layoutDir().toStdString(),
                                       screenSize().width(), screenSize().height(), &chosen);
            if (layout)
                applyLayout(*layout);
            else
                QMessageBox::warning(this, windowTitle(), uiText(1027));
            return;
        }
        case fcmd::SaveLayoutAs: {
            QString file =
                QFileDialog::getSaveFileName(this, QStringLiteral("Save layout"), customLayoutDir(),
                                             QStringLiteral("Layouts (*.lay)"));
            if (file.isEmpty()) return;
            // Adds the extension when missing, so "mine" becomes "mine.lay"; only a save that
            // succeeds goes into the recent list.
            if (!file.endsWith(QLatin1String(".lay"))) file += QLatin1String(".lay");
            if (failed(captureLayout().save(file.toStdString())))
                QMessageBox::warning(this, windowTitle(),
                                     QStringLiteral("Unable to write %1").arg(file));
            else {
                recentLayouts_.add(file.toStdString());
                rebuildRecentLayouts();
            }
            return;
        }
        case shell::cmd::NewGame:
            if (GameWindow* game = currentGameWindow(); game && !askNewGame(*game)) return;
            break;
        default:
            break;
    }
    if (GameWindow* game = currentGameWindow()) game->runCommand(id);
    updateCommands();
}

// A stored AskNewGame of 0 skips the question, and the default is 1. A known but disabled NewGame
// refuses at once. The callbacks reach the game through a QPointer, because the window can close
// while the modal dialog runs.
bool MainFrame::askNewGame(GameWindow& game) {
    if (shell::readSettingNumber(ctx_.root, SETTINGS_SECTION, "AskNewGame", 1) == 0) return true;
    const shell::CommandUi ui = game.commandUi(shell::cmd::NewGame);
    if (ui.known && !ui.enabled) return false;
    shell::GameSession& session = game.session();
    const shell::GameCommandState st = session.commandState();
    QPointer<GameWindow> window(&game);
    NewGameDialog dialog(
        st.whiteMode, st.blackMode,
        [window] {
            return window ? QString::fromStdString(window->session().levelText()) : QString();
        },
        GameWindow::levelDialog ? std::function<void()>([window] {
            if (window && GameWindow::levelDialog) GameWindow::levelDialog(*window);
        })
                                : std::function<void()>(),
        this);
    // The check for a closed window must come before session is used, because the session
    // reference belongs to the window.
    if (dialog.exec() != QDialog::Accepted || !window) return false;
    // Clearing "ask again" stores 0, so later new games skip the dialog.
    if (!dialog.askAgain()) shell::writeSettingNumber(ctx_.root, SETTINGS_SECTION, "AskNewGame", 0);
    // Play modes are set only when the dialog changed one of them.
    if (dialog.whiteMode() != st.whiteMode || dialog.blackMode() != st.blackMode)
        session.setPlayModes(dialog.whiteMode(), dialog.blackMode());
    return true;
}

// Loading, the screen-size check and applying share one failure message, and a failed file is not
// added to the recent list.
bool MainFrame::openLayoutFile(const QString& path) {
    shell::LayoutFile layout;
    if (failed(shell::LayoutFile::load(path.toStdString(), layout)) ||
        !layout.acceptedFor(screenSize().width(), screenSize().height()) || !applyLayout(layout)) {
        QMessageBox::warning(this, windowTitle(), uiText(1027));
        return false;
    }
    recentLayouts_.add(path.toStdString());
    rebuildRecentLayouts();
    return true;
}

void MainFrame::rebuildRecentLayouts() {
    recentLayoutMenu_->clear();
    for (const std::string& item : recentLayouts_.items()) {
        // Each entry's label is shortened by displayName with a limit of 50; the action reopens
        // the full path.
        QAction* a = recentLayoutMenu_->addAction(qs(shell::RecentList::displayName(item, 50)));
        connect(a, &QAction::triggered, this, [this, path = qs(item)] { openLayoutFile(path); });
    }
    // The submenu is disabled while the list is empty.
    recentLayoutMenu_->menuAction()->setEnabled(!recentLayouts_.items().empty());
}

// Stores the normal rectangle as left, top, right, bottom; a window at (100,50) sized 800x600
// gives 100,50,900,650. showCommand is 3 when maximized, 2 when minimized and 1 otherwise.
shell::FrameRecord MainFrame::frameRecord() const {
    shell::FrameRecord r;
    const QRect n = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    r.placement.normal = {n.left(), n.top(), n.left() + n.width(), n.top() + n.height()};
    r.placement.showCommand = isMaximized() ? 3 : isMinimized() ? 2 : 1;
    r.background = area_->colour();
    r.wallpaper = area_->wallpaper().toStdString();
    r.wallpaperMode = area_->mode();
    r.style = style_;
    return r;
}

// Any record whose placement length is not 44 is ignored completely. The rectangle is converted
// back to a width and height, and it is applied only when both are over 100. Whatever style_ ends
// up as, the style menu checks are resynced and the style and background are applied.
void MainFrame::applyFrameRecord(const shell::FrameRecord& r) {
    if (r.placement.length != 44) return;
    const shell::Rect& n = r.placement.normal;
    const QRect rect(n.left, n.top, n.right - n.left, n.bottom - n.top);
    if (rect.width() > 100 && rect.height() > 100) setGeometry(rect);
    if (isVisible()) {
        if (r.placement.showCommand == 3) showMaximized();
        // A record from before the styles keeps the current one.
        if (r.hasStyle && r.style >= 0 && r.style < 4) style_ = r.style;
    } else if (r.placement.showCommand == 3) {
        setWindowState(windowState() | Qt::WindowMaximized);
        if (r.hasStyle && r.style >= 0 && r.style < 4) style_ = r.style;
    }
    for (QAction* a : styleMenu_->actions()) a->setChecked(a->data().toInt() == style_);
    applyVisualStyle(style_);
    area_->setBackgroundSpec(r.background, qs(r.wallpaper), r.wallpaperMode);
}

// Records go in this order: version, frame, toolbar state with a 4-byte version prefix, then one
// record per sub-window named after its widget's object name, or "CWnd" when there is no widget.
shell::LayoutFile MainFrame::captureLayout() const {
    shell::LayoutFile layout;
    layout.add(shell::VERSION_RECORD, shell::versionPayload(width(), height(), screenSize().width(),
                                                            screenSize().height()));
    layout.add(shell::FRAME_RECORD, frameRecord().encode(layoutDir().toStdString()));
    std::string bars;
    shell::appendLe32(bars, TOOLBAR_STATE_VERSION);
    const QByteArray state = saveState(TOOLBAR_STATE_VERSION);
    bars.append(state.constData(), static_cast<std::size_t>(state.size()));
    layout.add(shell::TOOLBARS_RECORD, bars);
    // Bottom of the window order first, so reading restores the order.
    for (QMdiSubWindow* sub : area_->subWindowList(QMdiArea::StackingOrder))
        layout.add(sub->widget() ? sub->widget()->objectName().toStdString() : "CWnd",
                   childPayload(sub));
    return layout;
}

// Fails only when the frame record is missing or does not decode. Toolbar state is restored only
// when the payload is longer than the prefix and the prefix matches the current version; otherwise
// the bars are reset to the defaults.
bool MainFrame::applyLayout(const shell::LayoutFile& layout) {
    const shell::LayoutRecord* frame = layout.find(shell::FRAME_RECORD);
    if (!frame) return false;
    shell::FrameRecord record;
    if (failed(shell::FrameRecord::decode(frame->payload, record, layoutDir().toStdString())))
        return false;
    applyFrameRecord(record);
    const shell::LayoutRecord* bars = layout.find(shell::TOOLBARS_RECORD);
    bool restored = false;
    if (bars && bars->payload.size() > 4 &&
        shell::readLe32(bars->payload.data()) == TOOLBAR_STATE_VERSION) {
        const QByteArray state(bars->payload.data() + 4,
                               static_cast<qsizetype>(bars->payload.size() - 4));
        restored = restoreState(state, TOOLBAR_STATE_VERSION);
    }
    if (!restored) resetToolBars();
    // Leftover records from an earlier layout are dropped, so they cannot reach windows opened
    // later.
    pendingChildren_.clear();
    for (const shell::LayoutRecord& r : layout.records())
        if (r.name != shell::VERSION_RECORD && r.name != shell::FRAME_RECORD &&
            r.name != shell::TOOLBARS_RECORD)
            pendingChildren_.push_back(r);
    // Windows already open take their records now, in order.
    for (QMdiSubWindow* sub : area_->subWindowList(QMdiArea::StackingOrder)) {
        const std::string name = sub->widget() ? sub->widget()->objectName().toStdString() : "";
        auto it = std::find_if(pendingChildren_.begin(), pendingChildren_.end(),
                               [&](const shell::LayoutRecord& r) { return r.name == name; });
        if (it == pendingChildren_.end()) continue;
        applyChildPayload(sub, it->payload);
        pendingChildren_.erase(it);
    }
    return true;
}

// Shows every bar after restoring the snapshot, including user bars that the snapshot did not
// hold.
void MainFrame::resetToolBars() {
    restoreState(defaultBarState_, TOOLBAR_STATE_VERSION);
    for (auto& [id, bar] : bars_) bar->show();
}

// Every step runs even after an earlier failure, and the result is true only if all reported steps
// succeeded. The layout goes to CurLayout.lay in the custom layout folder. The outcome of
// saveUserTools is not counted, and settingsSaved is emitted either way.
bool MainFrame::saveSettings() {
    bool ok = true;
    const std::filesystem::path custom = customLayoutDir().toStdString();
    if (failed(createDirectories(custom)) || failed(captureLayout().save(custom / "CurLayout.lay")))
        ok = false;
    if (ctx_.sounds &&
        failed(ctx_.root.writeString(SETTINGS_SECTION, "SoundVoice", ctx_.sounds->voice())))
        ok = false;
    if (ctx_.config && !ctx_.config->saveAll(ctx_.root)) ok = false;
    if (ctx_.directories && !ctx_.directories->save(ctx_.root)) ok = false;
    if (!recentLayouts_.save(ctx_.root)) ok = false;
    saveUserTools();
    if (!saveToolbars()) ok = false;
    if (!ok) std::fprintf(stderr, "tavlux96: some settings could not be saved\n");
    emit settingsSaved();
    return ok;
}

// A confirmed close is accepted at once; any other close is first ignored. The stored SaveSettings
// value decides whether to ask; a forced close uses its bit 0 as the save choice.
void MainFrame::closeEvent(QCloseEvent* event) {
    if (closeConfirmed_) {
        event->accept();
        return;
    }
    event->ignore();
    if (closeInProgress_) return;
    const std::uint32_t stored = shell::readSettingNumber(
        ctx_.root, SETTINGS_SECTION, "SaveSettings", shell::SAVE_SETTINGS_DEFAULT);
    const shell::ClosePlan plan = shell::planClose(stored);
    if (forcedClose_ || !plan.ask) {
        // Nobody to ask: keep the stored choice.
        const bool save =
            forcedClose_ ? (stored & 1u) != 0 : shell::decideClose(stored, false).save;
        // Inside closeEvent a second close() is ignored by Qt: accept this one.
        prepareClose(save, std::nullopt);
        event->accept();
        return;
    }
    // Stops a second close request from opening another dialog while this one is up.
    closeInProgress_ = true;
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("ExitConfirm"));
    dialog->setWindowTitle(QStringLiteral("Exit confirm"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(uiText(60000), dialog));
    auto* saveBox = new QCheckBox(QStringLiteral("&Save settings"), dialog);
    saveBox->setObjectName(QStringLiteral("SaveSettingsBox"));
    saveBox->setChecked(plan.saveTicked);
    layout->addWidget(saveBox);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* exitButton =
        buttons->addButton(QStringLiteral("&Exit"), QDialogButtonBox::AcceptRole);
    exitButton->setObjectName(QStringLiteral("ExitButton"));
    buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Runs after the dialog ends. On Exit it decides with the value read when the dialog opened,
    // then finishClose saves, sets closeConfirmed_ and calls close() again, which the first branch
    // then accepts.
    connect(dialog, &QDialog::finished, this, [this, stored, saveBox](int result) {
        closeInProgress_ = false;
        if (result != QDialog::Accepted) return;
        const shell::CloseDecision d = shell::decideClose(stored, saveBox->isChecked());
        finishClose(d.save, d.writeBack);
    });
    // open() shows the dialog window-modal and returns at once, so this close event ends ignored.
    dialog->open();
}

// Saves first, then writes back the choice, then stops each game's engine; closeConfirmed_ is set
// last, so the next closeEvent accepts.
void MainFrame::prepareClose(bool save, std::optional<std::uint32_t> writeBack) {
    if (save) saveSettings();
    if (writeBack)
        shell::writeSettingNumber(ctx_.root, SETTINGS_SECTION, "SaveSettings", *writeBack);
    for (GameWindow* w : gameWindows()) w->session().stopEngine(ENGINE_STOP_BOUND_MS);
    closeConfirmed_ = true;
}

void MainFrame::finishClose(bool save, std::optional<std::uint32_t> writeBack) {
    prepareClose(save, writeBack);
    close();
}

// forcedClose_ makes closeEvent skip the question. An open confirmation is disconnected before it
// closes, so its finished handler never runs finishClose; the close() below then takes the forced
// path.
void MainFrame::requestOrderlyClose() {
    forcedClose_ = true;
    // A question still open is answered by the stored choice.
    if (auto* dialog = findChild<QDialog*>(QStringLiteral("ExitConfirm"))) {
        closeInProgress_ = false;
        dialog->disconnect(this);
        dialog->close();
    }
    close();
}

// Applies only when the general configuration turns the mouse wheel on. Scrolling down (negative
// delta) steps Back and scrolling up steps Forward. The event is consumed even when the vertical
// delta is 0, so the area does not scroll.
bool MainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel && watched == area_->viewport() && ctx_.config) {
        const auto* general = ctx_.config->find<CConfigGeneral>();
        if (general && general->byte(CConfigGeneral::MouseWheel) != 0) {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            const int dy = wheel->angleDelta().y();
            if (dy != 0) runCommand(dy < 0 ? shell::cmd::Back : shell::cmd::Forward);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Without a game window it returns without emitting engineLoaded; otherwise it emits the load
// result, and a failure also shows the error box.
void MainFrame::loadEngine() {
    GameWindow* game = currentGameWindow();
    if (!game) return;
    const Status s = game->session().loadEngine(ctx_.options.engine, ctx_.options.subEngine);
    if (failed(s)) {
        // Not modal: this runs from the event queue, not from a user's command.
        auto* box = new QMessageBox(QMessageBox::Critical, windowTitle(), uiText(7659),
                                    QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
    emit engineLoaded(succeeded(s));
}

// Reads values Tool1 to Tool10 under the Tools subkey, each as "name|command|arguments"; a value
// with fewer than two parts is skipped. For example, "Notes|/bin/notes" gives the name Notes, that
// command and no arguments. When nothing is found, three defaults inside the program folder are
// used.
void MainFrame::loadUserTools() {
    tools_.clear();
    RegKey key;
    if (succeeded(currentUser().openKey(ctx_.root.path() + "\\Tools", key))) {
        for (int i = 1; i <= 10; ++i) {
            std::string value;
            if (failed(key.getString("Tool" + std::to_string(i), value))) continue;
            const QStringList parts = qs(value).split(QLatin1Char('|'));
            if (parts.size() >= 2) tools_.push_back({parts[0], parts[1], parts.value(2)});
        }
    }
    if (!tools_.empty()) return;
    const QString dir = qs(ctx_.programFolder.string());
    tools_ = {{QStringLiteral("Engine &tournaments"), dir + QStringLiteral("/tnx"), {}},
              {QStringLiteral("Book &import"), dir + QStringLiteral("/transfol"), {}},
              {QStringLiteral("Book &optimiser"), dir + QStringLiteral("/folprune"), {}}};
}

// Writes the first ten tools and removes the remaining slots, so deleted tools do not come back on
// the next load; tools beyond the tenth are not stored.
void MainFrame::saveUserTools() const {
    RegKey key;
    if (failed(currentUser().createKey(ctx_.root.path() + "\\Tools", key))) return;
    key.edit([this](RegNode& node) {
        for (std::size_t i = 1; i <= 10; ++i) {
            const std::string name = "Tool" + std::to_string(i);
            if (i <= tools_.size()) {
                const UserTool& t = tools_[i - 1];
                node.setValue(name, RegValue((t.name + QLatin1Char('|') + t.command +
                                              QLatin1Char('|') + t.arguments)
                                                 .toStdString()));
            } else {
                node.removeValue(name);
            }
        }
        return S_OK;
    });
}

// Tool actions get ids from ToolFirst in list order. An entry is enabled only when its command is
// an executable file, and the frame's option commands always follow the separator.
void MainFrame::rebuildToolsMenu() {
    toolsMenu_->clear();
    int id = fcmd::ToolFirst;
    for (const UserTool& tool : tools_) {
        QAction* a = toolsMenu_->addAction(tool.name);
        a->setData(id++);
        a->setEnabled(QFileInfo(tool.command).isExecutable());
        // The tool is copied into the handler, so edits to tools_ take effect only after a
        // rebuild.
        connect(a, &QAction::triggered, this, [this, tool] {
            // Started directly, never through a shell.
            if (!QProcess::startDetached(tool.command, QProcess::splitCommand(tool.arguments)))
                QMessageBox::warning(this, windowTitle(),
                                     QStringLiteral("Unable to start %1").arg(tool.command));
        });
    }
    toolsMenu_->addSeparator();
    toolsMenu_->addAction(actions_.at(fcmd::Options));
    toolsMenu_->addAction(actions_.at(fcmd::Background));
    toolsMenu_->addAction(actions_.at(fcmd::Customize));
}

// The shortcut is named after the current game's engine, with a fixed default name when there is
// no game or the name is empty.
void MainFrame::createDesktopShortcut() {
    GameWindow* game = currentGameWindow();
    const std::string engine = game ? game->session().engineName() : std::string();
    const std::filesystem::path desktop = shell::desktopFolder();
    std::filesystem::path written;
    const Status s = shell::writeDesktopShortcut(desktop, ctx_.programFolder / "tavlux96",
                                                 engine.empty() ? "tavlux96" : engine,
                                                 ctx_.options.subEngine, &written);
    if (succeeded(s))
        QMessageBox::information(this, windowTitle(), uiText(225));
    else
        QMessageBox::warning(this, windowTitle(), uiText(60001));
}

void MainFrame::showOptions(const QString& page) {
    OptionsDialog dialog(ctx_, area_, layoutDir(), optionsPages(), this);
    // An empty page name leaves the dialog on its default page.
    if (!page.isEmpty()) dialog.showPage(page);
    if (dialog.exec() != QDialog::Accepted) return;
    // optionsApplied is emitted only when the dialog is accepted.
    emit optionsApplied();
}

}  // namespace zw::frame
