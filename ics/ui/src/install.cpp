/*
 * Adds the Server menu to main frames and opens console windows from .fic settings files. Each
 * menu command looks up a console at the moment it is triggered, the active one or else the
 * newest, and does nothing when there is none. openConsole creates the console on the user data
 * folder and, when the current game window runs a controller session, links it to that controller.
 * It also connects the console to the frame's database windows, automation and sounds, and adds it
 * as a document window. Names for observe and finger come from the last right-clicked word in the
 * console, or else from an input dialog.
 */
#include "zw/ics/ui/install.h"

#include <QAction>
#include <QFileDialog>
#include <QInputDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "game_window.h"
#include "main_frame.h"
#include "zw/ics/ui/console_window.h"
#include "zw/ics/ui/request_dialogs.h"
#include "zw/session/controller_session.h"
#ifdef ZW_WITH_DATABASES
#include "zw/databases_ui/database_window.h"
#endif
#ifdef ZW_WITH_AUTOMATION
#include <QCoreApplication>

#include "zw/automation/automation_service.h"
#endif

namespace zw::ics {
namespace {

std::filesystem::path userDataDir(const frame::MainFrame& f) {
    // Without a directory table, the fallback is $HOME/.local/share/zugwerk, or
    // ./.local/share/zugwerk when HOME is not set.
    if (f.context().directories) return f.context().directories->bases().userData;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : ".") / ".local/share/zugwerk";
}

// The console the commands go to: the active one, else the newest.
ConsoleWindow* activeConsole(frame::MainFrame& f) {
    auto* area = f.findChild<QMdiArea*>();
    // The active sub-window is used only when its widget is itself a console. Otherwise, and when
    // there is no MDI area, the last console found is used.
    if (area && area->activeSubWindow())
        if (auto* c = qobject_cast<ConsoleWindow*>(area->activeSubWindow()->widget())) return c;
    const auto all = f.findChildren<ConsoleWindow*>();
    return all.isEmpty() ? nullptr : all.last();
}

ConsoleWindow* openConsole(frame::MainFrame& f, const ConsoleProfile& profile,
                           const std::filesystem::path& file) {
    auto* console = new ConsoleWindow(profile, userDataDir(f));
    console->setProfileFile(file);
    if (auto* gw = f.currentGameWindow()) {
        // Only a controller session has a controller to link. Any other session leaves the console
        // unlinked.
        if (auto* cs = dynamic_cast<session::ControllerSession*>(&gw->session()))
            console->linkGame(&cs->controller(), &cs->engineHost());
    }
#ifdef ZW_WITH_DATABASES
    // The database window the user was in last takes the console's finished games.
    console->currentDatabase = [&f]() -> db::DatabaseDoc* {
        auto* area = f.findChild<QMdiArea*>();
        if (!area) return nullptr;
        // Walks the activation history from the most recent end, so the database window used last
        // wins. With none open the answer is null, and finished games go to the link's save file.
        const auto windows = area->subWindowList(QMdiArea::ActivationHistoryOrder);
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            if (auto* w = qobject_cast<dbui::DatabaseWindow*>((*it)->widget())) return &w->doc();
        return nullptr;
    };
#endif
#ifdef ZW_WITH_AUTOMATION
    // Offered like the game windows, and switched off with them.
    if (automationEnabled(QCoreApplication::arguments(), &f.context().root))
        console->publishOnBus();
#endif
    // Sounds are wired only when the frame has a sound service. Otherwise playSound stays empty
    // and the console skips sounds.
    if (auto* sounds = f.context().sounds)
        console->playSound = [sounds](int id) { sounds->playEvent(id); };
    f.addDocumentWindow(console);
    console->show();
    return console;
}

void addCommand(QMenu* menu, frame::MainFrame& f, const QString& text,
                const std::function<void(ConsoleWindow&)>& run) {
    QAction* a = menu->addAction(text);
    // The console is looked up at each trigger, not when the menu is built, so closed and newly
    // opened consoles are handled.
    QObject::connect(a, &QAction::triggered, &f, [&f, run] {
        if (ConsoleWindow* c = activeConsole(f)) run(*c);
    });
}

// A name from the word last right-clicked in the console, else asked for.
void withName(ConsoleWindow& c, const QString& title,
              const std::function<void(const std::string&)>& use) {
    // A right-clicked word is used at once without asking, and taking it clears it.
    const QString word = c.takeClickedWord();
    if (!word.isEmpty()) {
        use(word.toStdString());
        return;
    }
    auto* dlg = new QInputDialog(&c);
    dlg->setWindowTitle(title);
    dlg->setLabelText(QObject::tr("Name:"));
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dlg, &QInputDialog::textValueSelected, &c, [use](const QString& t) {
        // The answer is trimmed; an empty or blank answer is dropped.
        if (!t.trimmed().isEmpty()) use(t.trimmed().toStdString());
    });
    dlg->open();
}

void buildMenu(frame::MainFrame& f) {
    auto* menu = new QMenu(QObject::tr("&Server"), &f);
    menu->setObjectName("ServerMenu");
    // The menu goes just before the Tools menu when there is one, and at the end of the menu bar
    // otherwise.
    if (QMenu* tools = f.menu("ToolsMenu"))
        f.menuBar()->insertMenu(tools->menuAction(), menu);
    else
        f.menuBar()->addMenu(menu);

    QAction* open = menu->addAction(QObject::tr("New Internet &Console..."));
    QObject::connect(open, &QAction::triggered, &f, [&f] {
        // The console files live in their folder of the directory table.
        const std::filesystem::path dir =
            f.context().directories ? f.context().directories->path(CDefaultDirectories::FicPath)
                                    : f.context().programFolder;
        const QString folder = QString::fromStdString(dir.string());
        auto* dlg = new QFileDialog(&f, QObject::tr("Console settings"), folder,
                                    QObject::tr("Console settings (*.fic)"));
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dlg, &QFileDialog::fileSelected, &f, [&f](const QString& path) {
            ConsoleProfile p;
            const std::filesystem::path file = path.toStdString();
            // For a path that does not exist yet, a console with default settings opens bound to
            // it, and its properties dialog opens so the settings get written there.
            if (!std::filesystem::exists(file)) {
                // A new name: a console with the defaults, set up and saved there.
                openConsole(f, p, file)->openProperties();
                return;
            }
            bool hadPassword = false;
            if (loadProfile(file, p, &hadPassword) != S_OK) {
                // Bound to no file, so closing this console writes nothing and the file that
                // failed to load is left untouched.
                ConsoleWindow* c = openConsole(f, ConsoleProfile{}, {});
                c->appendText(CH_SYSTEM,
                              QObject::tr("\n<< %1 is not a console settings file >>\n").arg(path));
                return;
            }
            ConsoleWindow* c = openConsole(f, p, file);
            if (hadPassword)
                c->appendText(CH_SYSTEM,
                              QObject::tr("\n<< The file holds a password; it is used now and "
                                          "left out when the file is saved. >>\n"));
        });
        dlg->open();
    });
    addCommand(menu, f, QObject::tr("Console &Properties..."),
               [](ConsoleWindow& c) { c.openProperties(); });
    addCommand(menu, f, QObject::tr("&Logon Script..."),
               [](ConsoleWindow& c) { c.editLogonScript(); });
    menu->addSeparator();
    addCommand(menu, f, QObject::tr("&Connect"), [](ConsoleWindow& c) { c.connectWithLogin(); });
    addCommand(menu, f, QObject::tr("&Disconnect"), [](ConsoleWindow& c) { c.disconnect(); });
    QAction* again = menu->addAction(QObject::tr("&Reconnect Automatically"));
    again->setCheckable(true);
    // Applies to each console open at the moment of toggling. Consoles opened later are not
    // changed here.
    QObject::connect(again, &QAction::toggled, &f, [&f](bool on) {
        for (ConsoleWindow* c : f.findChildren<ConsoleWindow*>())
            c->connection().setAutoReconnect(on);
    });
    menu->addSeparator();
    addCommand(menu, f, QObject::tr("&Observe..."), [](ConsoleWindow& c) {
        withName(c, QObject::tr("Observe"), [&c](const std::string& n) { c.session().observe(n); });
    });
    addCommand(menu, f, QObject::tr("Stop O&bserving"),
               [](ConsoleWindow& c) { c.session().unobserve(); });
    addCommand(menu, f, QObject::tr("&Finger..."), [](ConsoleWindow& c) {
        withName(c, QObject::tr("Finger"),
                 [&c](const std::string& n) { c.session().sendCommand("finger " + n); });
    });
    addCommand(menu, f, QObject::tr("&Match..."), [](ConsoleWindow& c) {
        // A right-clicked word fills in the opponent. Otherwise the dialog starts with an empty
        // name.
        auto* dlg = new MatchDialog(c.takeClickedWord(), &c);
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dlg, &MatchDialog::command, &c, [&c](const QString& text) {
            c.session().sendCommand(text.toStdString());
        });
        dlg->open();
    });
    addCommand(menu, f, QObject::tr("See&k..."), [](ConsoleWindow& c) {
        auto* dlg = new SeekDialog(&c);
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dlg, &SeekDialog::command, &c, [&c](const QString& text) {
            c.session().sendCommand(text.toStdString());
        });
        dlg->open();
    });
    addCommand(menu, f, QObject::tr("Cancel See&k"),
               [](ConsoleWindow& c) { c.session().sendCommand(unseekCommand(std::nullopt)); });
    addCommand(menu, f, QObject::tr("So&ught"),
               [](ConsoleWindow& c) { c.session().sendCommand("sought"); });
    addCommand(menu, f, QObject::tr("&Games"),
               [](ConsoleWindow& c) { c.session().sendCommand("games"); });
    menu->addSeparator();
    addCommand(menu, f, QObject::tr("Offer D&raw"),
               [](ConsoleWindow& c) { c.session().offerDraw(); });
    addCommand(menu, f, QObject::tr("&Abort"), [](ConsoleWindow& c) { c.session().abortGame(); });
    addCommand(menu, f, QObject::tr("Ad&journ"), [](ConsoleWindow& c) { c.session().adjourn(); });
    addCommand(menu, f, QObject::tr("Re&sign"), [](ConsoleWindow& c) { c.session().resign(); });
    addCommand(menu, f, QObject::tr("&Flag"), [](ConsoleWindow& c) { c.session().flag(); });
    addCommand(menu, f, QObject::tr("Challenge (direct game)"),
               [](ConsoleWindow& c) { c.session().challengeDirect('w', 5, 10); });
    menu->addSeparator();
    addCommand(menu, f, QObject::tr("&Quit Server"), [](ConsoleWindow& c) { c.session().quit(); });
}

}  // namespace

void installConsole() {
    // Hands buildMenu to MainFrame::addExtension; the menu is built per frame by that call.
    frame::MainFrame::addExtension(buildMenu);
}

}  // namespace zw::ics
