/*
 * Drives the main frame through a fixed script of timers, saves PNG pictures of the window, a menu
 * and several dialogs into a folder, then quits the application. scheduleScreenshots creates the
 * folder and maximizes the frame. After 800 ms it plays a few moves, and from 4000 ms on it runs
 * seven steps. Each step either pictures what the previous step left open or opens the next dialog
 * through grabDialog. grabDialog arms a timer that finds the dialog by object name, saves it and
 * rejects it, and only then triggers the command. Every timer except the final exit uses the frame
 * as its context object, so none of them fires once the frame is gone.
 */
#include "screenshots.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

#include "game_window.h"
#include "main_frame.h"
#include "zw/shell/game_commands.h"

namespace zw::frame {
namespace {

void save(QWidget* w, const QString& dir, const char* name) {
    const QString path = QDir(dir).filePath(QLatin1String(name));
    // A failed write is only logged to stderr; the script carries on with the next picture.
    if (!w->grab().save(path)) std::cerr << "tavlux96: cannot write " << path.toStdString() << '\n';
}

// Grabs the dialog a command opens, then closes it.
void grabDialog(MainFrame& frame, int command, const char* objectName, const QString& dir,
                const char* file) {
    // Armed before the trigger. If the command runs its dialog in a nested event loop, trigger()
    // does not return until the dialog closes, so this timer must already be pending to find and
    // close it 300 ms later. objectName and file are captured as raw pointers, so callers pass
    // string literals.
    QTimer::singleShot(300, &frame, [&frame, objectName, dir, file] {
        if (auto* d = frame.findChild<QDialog*>(QLatin1String(objectName))) {
            save(d, dir, file);
            d->reject();
        } else {
            std::cerr << "tavlux96: no dialog " << objectName << " to picture\n";
        }
    });
    // A command number the frame has no action for opens nothing; the timer then reports the
    // missing dialog.
    if (QAction* a = frame.action(command)) a->trigger();
}

}  // namespace

void scheduleScreenshots(MainFrame& frame, const std::string& dirText) {
    const QString dir = QString::fromStdString(dirText);
    // mkpath also creates missing parents, and an existing folder is accepted.
    QDir().mkpath(dir);
    frame.showMaximized();
    // Runs at 800 ms, well before the first picture at 4000 ms, so the moves and the engine's
    // reply have time to show. Without a game window nothing is pasted.
    QTimer::singleShot(800, &frame, [&frame] {
        // A few moves, then the engine answers, so the window shows a game in progress.
        if (GameWindow* game = frame.currentGameWindow()) {
            shell::pasteText(game->session(), "1. e4 e5 2. Nf3 Nc6 3. Bb5");
            game->session().startCompute();
        }
    });
    // One picture per step, half a second apart, so each dialog has closed before
    // the next opens.
    using Step = std::function<void()>;
    // Held by a shared_ptr because each timer lambda below copies the pointer and runs after this
    // function has returned; the vector lives until the last of those timers has fired.
    auto steps = std::make_shared<std::vector<Step>>(std::vector<Step>{
        [&frame, dir] {
            // Flushes pending paint and layout events so that the grab shows the current board.
            QApplication::processEvents();
            save(&frame, dir, "tavlux96-main.png");
            // The menu is left open; the next step, 700 ms later, pictures it and hides it before
            // opening the players dialog.
            if (auto* menu = frame.menuBar()->findChild<QMenu*>(QStringLiteral("GameMenu")))
                menu->popup(frame.mapToGlobal(QPoint(100, 30)));
        },
        [&frame, dir] {
            if (auto* menu = frame.menuBar()->findChild<QMenu*>(QStringLiteral("GameMenu"))) {
                save(menu, dir, "tavlux96-game-menu.png");
                menu->hide();
            }
            grabDialog(frame, shell::cmd::Players, "PlayersDialog", dir, "tavlux96-players.png");
        },
        [&frame, dir] {
            grabDialog(frame, shell::cmd::NewGame, "NewGameDialog", dir, "tavlux96-new-game.png");
        },
        [&frame, dir] { grabDialog(frame, 32774, "OptionsDialog", dir, "tavlux96-options.png"); },
        [&frame, dir] {
            // Two commands open a dialog with the object name OptionsDialog, so each of the two
            // steps saves its picture under its own file name.
            grabDialog(frame, 32918, "OptionsDialog", dir, "tavlux96-background.png");
        },
        [&frame, dir] {
            grabDialog(frame, 32908, "CustomizeDialog", dir, "tavlux96-customize.png");
        },
        [&frame, dir] {
            // The exit question; cancelling it keeps the settings untouched.
            QTimer::singleShot(300, &frame, [&frame, dir] {
                if (auto* d = frame.findChild<QDialog*>(QStringLiteral("ExitConfirm"))) {
                    save(d, dir, "tavlux96-exit-confirm.png");
                    d->reject();
                }
                // The exit is queued whether or not the question appeared. It uses qApp rather
                // than the frame as context, so it still fires while the frame is closing.
                QTimer::singleShot(200, qApp, [] { QApplication::exit(0); });
            });
            // close() is what brings up the exit question; the timer above was armed first so that
            // it can answer it.
            frame.close();
        },
    });
    // Step i fires at 4000 + 700*i ms, so the seven steps run at 4000, 4700 and so on, up to 8200
    // ms.
    for (std::size_t i = 0; i < steps->size(); ++i)
        QTimer::singleShot(4000 + static_cast<int>(i) * 700, &frame, [steps, i] { (*steps)[i](); });
}

}  // namespace zw::frame
