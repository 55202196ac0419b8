/*
 * Adds a Devices menu to each main frame handed to the extension, and connects device plug-ins to
 * game windows. Whenever a game window is shown or a sub-window is activated, attachAll passes
 * every game window to attach. attach loads the plug-ins named in LoadDevices into a DeviceSet
 * owned by the window's controller, and wires its hooks to the board view, message boxes and
 * sounds. The Autoplayer232 command either stops a running match, or goes through a book check and
 * the settings dialog to startMatch, which opens the port and shows the progress window. Objects
 * that can vanish while a dialog is open are held through QPointer and checked before use.
 */
#include "devices_extension.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <iostream>

#include "auto232_dialog.h"
#include "devices_dialog.h"
#include "game_window.h"
#include "main_frame.h"
#include "zw/board/board_view.h"
#include "zw/books/match_book_check.h"
#include "zw/devices/auto232_match.h"
#include "zw/devices/device_set.h"
#include "zw/enginehost/engine_choice.h"
#include "zw/session/controller_session.h"

namespace zw::devices {

namespace {

// A dynamic property that marks a window as already handled, so repeated attachAll calls act on
// each window only once.
constexpr const char* kAttached = "zwDevicesAttached";

// The configured devices folder comes first, and the shipped one is appended unless it is the same
// path; with no directories object, only the shipped folder is searched. This order decides which
// copy of a plug-in DevicesDialog::settings uses.
std::vector<std::filesystem::path> deviceFolders(const frame::FrameContext& ctx) {
    std::vector<std::filesystem::path> folders;
    if (ctx.directories) folders.push_back(ctx.directories->path(CDefaultDirectories::DevicesPath));
    // The plug-ins shipped with the program, when the setting points elsewhere.
    const auto shipped = ctx.programFolder / "devices";
    if (folders.empty() || folders.front() != shipped) folders.push_back(shipped);
    return folders;
}

void showPlain(QWidget* parent, const QString& title, const std::string& text, bool warning) {
    auto* box = new QMessageBox(warning ? QMessageBox::Warning : QMessageBox::Information, title,
                                QString::fromStdString(text), QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);  // device text is outside input
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Non-modal and self-deleting, so a device message never blocks the game and nothing is left
    // behind after it is closed.
    box->setModal(false);
    box->show();
}

void attach(frame::MainFrame& frame, frame::GameWindow& window) {
    // The mark is set before the checks below, so a window without a controller session, or one
    // opened while LoadDevices was empty, is not revisited when the setting changes later.
    if (window.property(kAttached).toBool()) return;
    window.setProperty(kAttached, true);
    auto* session = dynamic_cast<session::ControllerSession*>(&window.session());
    if (!session) return;
    GameController& controller = session->controller();
    std::string list;
    frame.context().root.readString("Settings", "LoadDevices", list);
    if (list.empty()) return;

    // The hooks outlive this call and may run after the window has closed, so they hold a
    // QPointer; a null window means no setup mode and message boxes with no parent.
    QPointer<frame::GameWindow> win(&window);
    DeviceSet::Hooks hooks;
    hooks.setupMode = [win] {
        const auto* board = win ? win->findChild<board::CBoardView*>() : nullptr;
        return board && board->inSetup();
    };
    hooks.showText = [win](const std::string& text) {
        showPlain(win, QObject::tr("Device"), text, false);
    };
    shell::SoundService* sounds = frame.context().sounds;
    // Sounds are skipped when the frame has no sound service.
    hooks.eventSound = [sounds](int n) {
        if (sounds) sounds->playEvent(n);
    };
    hooks.error = [win](const std::string& text) {
        // Errors go to stderr as well as to a warning box.
        std::cerr << "tavlux96: " << text << '\n';
        showPlain(win, QObject::tr("Devices"), text, true);
    };
    // The controller owns the devices: they close when its game window does.
    auto* set = new DeviceSet(controller, std::move(hooks), &controller);
    set->load(deviceFolders(frame.context()), list);
    // If no plug-in loaded, the set is deleted and the controller keeps no devices.
    if (set->size() == 0) {
        delete set;
        return;
    }
    controller.setDevices(set);
    // The new set learns the current mode of both sides straight away.
    set->sides(controller.whiteMode(), controller.blackMode());
    // The virtual-board program test waits for this stderr line.
    std::cerr << "tavlux96: trace: devices loaded " << set->size() << '\n';
}

void attachAll(frame::MainFrame& frame) {
    for (frame::GameWindow* w : frame.gameWindows()) attach(frame, *w);
}

session::ControllerSession* currentSession(frame::MainFrame& f) {
    frame::GameWindow* w = f.currentGameWindow();
    return w ? dynamic_cast<session::ControllerSession*>(&w->session()) : nullptr;
}

void startMatch(frame::MainFrame& f, GameController& c, const auto232::MatchSettings& v) {
    // Settings are saved before the port is opened, so they are kept even when opening fails.
    writeMatchSettings(f.context().root, v);
    auto* match = new auto232::Match(c, v, &c);  // ends with its game window
    std::string error;
    // On failure the match is deleted at once, so auto232Command never finds a stale match on the
    // controller; error carries the port's own reason.
    if (!match->open(error)) {
        delete match;
        showPlain(&f, QObject::tr("Auto232"), "Error initalizing communication port\n" + error,
                  true);
        return;
    }
    if (v.annotate) c.setAnnotationOptions(true, false, false);
    auto* progress = new Auto232ProgressWindow(*match, &f);
    progress->show();
    // Only the master side starts the match here.
    if (v.master) match->start();
}

// The command: closes a running match, else asks for the settings.
void auto232Command(frame::MainFrame& f) {
    auto* session = currentSession(f);
    if (!session) return;
    GameController& c = session->controller();
    // A match lives as a child of the controller. A match that is still running makes this command
    // act as Cancel; a finished one is deleted so that a new match replaces it.
    if (auto* running = c.findChild<auto232::Match*>()) {
        if (!running->progress().done) {
            running->cancel();
            return;
        }
        delete running;
    }
    const auto& ctx = f.context();
    auto232::MatchSettings s = auto232::readMatchSettings(ctx.root);
    // The saved values are the base: an empty player name takes the engine's name, event and site
    // are read from the user settings, and with a directories object the games and trace files
    // point into the documents and log folders.
    if (s.thisPlayer.empty()) s.thisPlayer = session->engineName();
    ctx.root.readString("Settings", "UserEvent", s.event);
    ctx.root.readString("Settings", "UserSite", s.site);
    if (ctx.directories) {
        s.gamesFile = ctx.directories->bases().documents / "auto232.pgn";
        s.traceFile = ctx.directories->path(CDefaultDirectories::LogPath) / "TRACEPACKET.LOG";
    }
    QPointer<frame::MainFrame> frame(&f);
    QPointer<GameController> controller(&c);
    // Holds a copy of s and holds the frame and controller through QPointer, because it may run
    // later from the book question, after either has gone.
    auto showSettings = [frame, controller, s] {
        if (!frame || !controller) return;
        auto* dialog = new Auto232Dialog(s, frame);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, frame, controller] {
            // The accepted handler reads the edited values from the dialog, and starts the match
            // only if the frame and controller still exist.
            if (frame && controller) startMatch(*frame, *controller, dialog->values());
        });
        dialog->open();  // window-modal, no nested event loop
    };
    // The books are checked as before any engine match; No ends the command.
    const auto check =
        books::checkBooksForMatch(ctx.root, engineSection(session->program().host().choice()));
    // Only a Fine result skips the question; any other result asks Yes or No, using the book
    // module's text.
    if (check == books::MatchBookCheck::Fine) {
        showSettings();
        return;
    }
    auto* ask = new QMessageBox(QMessageBox::Question, QObject::tr("Auto232"),
                                QString::fromStdString(books::matchBookQuestion(check)),
                                QMessageBox::Yes | QMessageBox::No, &f);
    ask->setObjectName("Auto232BookQuestion");
    ask->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(ask, &QMessageBox::finished, ask, [ask, showSettings](int) {
        // finished fires however the box is closed, so the clicked button is compared with Yes;
        // No, or closing the box, ends the command.
        if (ask->clickedButton() == ask->button(QMessageBox::Yes)) showSettings();
    });
    ask->open();
}

}  // namespace

void installDevices() {
    // The callback receives one frame each time it runs. Every connection below uses that frame as
    // context, so each connection ends with the frame.
    frame::MainFrame::addExtension([](frame::MainFrame& f) {
        QPointer<frame::MainFrame> frame(&f);
        // A menu of its own: the Tools menu is rebuilt with the user's tools.
        auto* menu = new QMenu(QObject::tr("De&vices"), &f);
        menu->setObjectName("DevicesMenu");
        QAction* devices = menu->addAction(QObject::tr("External &Devices..."));
        devices->setObjectName("DevicesAction");
        QObject::connect(devices, &QAction::triggered, &f, [frame] {
            if (!frame) return;
            auto* d =
                new DevicesDialog(frame->context().root, deviceFolders(frame->context()), frame);
            d->setAttribute(Qt::WA_DeleteOnClose);
            d->open();
        });
        QAction* a = menu->addAction(QObject::tr("Autoplayer&232"));
        a->setObjectName("Auto232Action");
        QObject::connect(a, &QAction::triggered, &f, [frame] {
            if (frame) auto232Command(*frame);
        });
        // The menu is placed just before the Tools menu when that exists, and is otherwise
        // appended to the menu bar.
        if (QMenu* tools = f.menu("ToolsMenu"))
            f.menuBar()->insertMenu(tools->menuAction(), menu);
        else
            f.menuBar()->addMenu(menu);
        // Both window activation and gameWindowShown call attachAll; the kAttached mark makes
        // repeated calls return early for windows already handled.
        if (auto* area = f.findChild<QMdiArea*>())
            QObject::connect(area, &QMdiArea::subWindowActivated, &f, [frame] {
                if (frame) attachAll(*frame);
            });
        QObject::connect(&f, &frame::MainFrame::gameWindowShown, &f, [frame] {
            if (frame) attachAll(*frame);
        });
    });
}

}  // namespace zw::devices
