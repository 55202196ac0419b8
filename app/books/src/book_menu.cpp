/*
 * Adds a Book menu to each main frame and ties its actions to book sessions kept per game window.
 * booksOf creates a window's BookSession the first time it is needed: it loads the books from
 * settings for the window's engine section, hands the session to the game controller, and keeps it
 * in a child BookHolder named "books", where later calls find it again. Each action works on the
 * current game window's session and then refreshes every book window. The frame also makes
 * sessions for all game windows whenever one is shown, and saves the current window's book
 * settings when the settings are saved.
 */
#include "zw/books/book_menu.h"

#include <QAction>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>

#include "game_window.h"
#include "main_frame.h"
#include "zw/books/book_dialogs.h"
#include "zw/books/book_import_dialog.h"
#include "zw/books/book_open_dialog.h"
#include "zw/books/book_window.h"
#include "zw/controller/game_record_io.h"
#include "zw/enginehost/engine_choice.h"
#include "zw/session/controller_session.h"
#include "zw/settings/default_directories.h"
#include "zw/settings/settings_root.h"

namespace zw::books {

namespace {

// Owns a window's book session; a child of the game window, so it goes after
// the window's controller.
class BookHolder : public QObject {
  public:
    using QObject::QObject;
    std::unique_ptr<BookSession> session;
};

// The box is non-modal and deletes itself, and it shows plain text so file names are not read as
// markup.
void inform(QWidget* parent, const QString& text) {
    auto* box =
        new QMessageBox(QMessageBox::Warning, parent->windowTitle(), text, QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

std::string engineSectionOf(session::ControllerSession& s) {
    return engineSection(s.program().host().choice());
}

// Returns null when there is no window or its session is not a ControllerSession. Later calls for
// the same window find the holder and return the same session.
BookSession* booksOf(frame::MainFrame& f, frame::GameWindow* w) {
    if (!w) return nullptr;
    if (auto* holder =
            w->findChild<BookHolder*>(QStringLiteral("books"), Qt::FindDirectChildrenOnly))
        return holder->session.get();
    auto* s = dynamic_cast<session::ControllerSession*>(&w->session());
    if (!s) return nullptr;
    Status status = S_OK;
    auto books = BookSession::create(&status);
    // Without a book manager the status is logged in hex and null is returned, so the menu actions
    // that need books do nothing.
    if (!books) {
        std::fprintf(stderr, "tavlux96: no book manager (0x%08x)\n", static_cast<unsigned>(status));
        return nullptr;
    }
    // The learning folder and the comments file are set only when the context has a directories
    // object.
    if (const auto* dirs = f.context().directories) {
        books->setLearningFolder(dirs->path(CDefaultDirectories::LearningPath));
        books->setCommentFile(dirs->path(CDefaultDirectories::BookPath) / "BookComments.bcx");
    }
    // Books that fail to load are listed for the user, and the session keeps the ones that opened.
    const auto failures = books->loadSettings(f.context().root, engineSectionOf(*s));
    if (!failures.empty()) {
        QString text = QObject::tr("These books could not be opened:");
        for (const BookFailure& b : failures) text += "\n" + QString::fromStdString(b.file);
        inform(&f, text);
    }
    auto* holder = new BookHolder(w);
    holder->setObjectName(QStringLiteral("books"));
    holder->session = std::move(books);
    // The holder owns the session; the controller gets only a raw pointer to it.
    s->controller().setBook(holder->session.get());
    return holder->session.get();
}

session::ControllerSession* sessionOf(frame::GameWindow* w) {
    return w ? dynamic_cast<session::ControllerSession*>(&w->session()) : nullptr;
}

void showBookWindow(frame::MainFrame& f) {
    frame::GameWindow* w = f.currentGameWindow();
    BookSession* books = booksOf(f, w);
    session::ControllerSession* s = sessionOf(w);
    if (!books || !s) return;
    GameController& controller = s->controller();
    // The callback reads the controller's game on every call, so a refresh shows the game's
    // current position.
    auto* view = new BookWindow(*books, [&controller] {
        BookWindow::Position p;
        controller.game()->get_Position(&p.fen);
        p.gameText = bookGameText(controller.game());
        return p;
    });
    EngineHost& host = s->program().host();
    view->setEngineBookSource(
        [&host] { return host.hasEngine() ? host.bookMovesText() : std::string(); });
    view->onError = [view](const QString& t) { inform(view, t); };
    controller.addView(view);
    // The view is removed from the controller when it is destroyed, so the controller keeps no
    // pointer to a deleted view.
    QObject::connect(view, &QObject::destroyed,
                     [&controller, view] { controller.removeView(view); });
    // The window goes with its game.
    QObject::connect(w, &QObject::destroyed, view, [view] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(view->parentWidget()))
            sub->close();
        else
            view->close();
    });
    // The window's hidden columns are stored in the settings root.
    keepColumnsInSettings(*view, f.context().root);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->refresh();
    f.addDocumentWindow(view);
}

// Book windows show the new book set at once.
void refreshBookWindows(frame::MainFrame& f) {
    // Every book window under the frame is refreshed, whichever game window it belongs to.
    for (BookWindow* w : f.findChildren<BookWindow*>()) w->refresh();
}

void openBook(frame::MainFrame& f) {
    BookSession* books = booksOf(f, f.currentGameWindow());
    if (!books) return;
    BookOpenDialog dialog(&f);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString file = dialog.selectedFiles().front();
    const Status s = books->openBook(file.toStdString());
    // NOHANDLE gets the too-many-books text, and any other failure the general one. Book windows
    // are refreshed in every case.
    if (s == folianto::FOLIANTO_E_NOHANDLE)
        inform(&f,
               QObject::tr("Error ! You have too many books open. Try closing one or more books."));
    else if (failed(s))
        inform(&f, QObject::tr("Error in opening opening book"));
    refreshBookWindows(f);
}

void newBook(frame::MainFrame& f) {
    BookSession* books = booksOf(f, f.currentGameWindow());
    if (!books) return;
    QString file = QFileDialog::getSaveFileName(&f, QObject::tr("New Book"), QString(),
                                                QObject::tr("Zugwerk books (*.bk)"));
    if (file.isEmpty()) return;
    // The extension check ignores case: "my" becomes "my.bk", while "A.BK" is kept as it is.
    if (!file.endsWith(".bk", Qt::CaseInsensitive)) file += ".bk";
    NewBookDialog dialog(&f);
    if (dialog.exec() != QDialog::Accepted) return;
    if (failed(books->createBook(file.toStdString(), dialog.statistics(), dialog.large(),
                                 dialog.description())))
        inform(&f, QObject::tr("Error in creating opening book"));
    refreshBookWindows(f);
}

void variation(frame::MainFrame& f, bool remove) {
    frame::GameWindow* w = f.currentGameWindow();
    BookSession* books = booksOf(f, w);
    session::ControllerSession* s = sessionOf(w);
    if (!books || !s) return;
    // Changing a book's moves needs GUI books to be on; otherwise only the warning is shown.
    if (!(books->useFlags() & kUseGuiBooks)) {
        inform(&f, engineHandlesBooksText());
        return;
    }
    VariationDialog dialog(*books, currentLine(s->controller().game()), remove, &f);
    if (dialog.exec() == QDialog::Accepted) refreshBookWindows(f);
}

void addVariation(frame::MainFrame& f) {
    variation(f, false);
}

void deleteVariation(frame::MainFrame& f) {
    variation(f, true);
}

// The file of the database window used last, if any.
QString activeDatabase(frame::MainFrame& f) {
    auto* area = f.findChild<QMdiArea*>();
    if (!area) return {};
    // ActivationHistoryOrder puts the window activated most recently last, so the reverse walk
    // finds it first. The type is matched by class name, and windows without a file path are
    // skipped.
    const auto windows = area->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (QWidget* w = (*it)->widget();
            w && w->inherits("zw::dbui::DatabaseWindow") && !w->windowFilePath().isEmpty())
            return w->windowFilePath();
    return {};
}

void importGames(frame::MainFrame& f) {
    frame::GameWindow* w = f.currentGameWindow();
    BookSession* books = booksOf(f, w);
    if (!books) return;
    if (!(books->useFlags() & kUseGuiBooks)) {
        inform(&f, engineHandlesBooksText());
        return;
    }
    // The dialog is non-modal and deletes itself on close. booksChanged refreshes the book windows
    // as long as the frame still exists.
    auto* dialog = new BookImportDialog(*books, activeDatabase(f), &f);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<frame::MainFrame> frame(&f);
    QObject::connect(dialog, &BookImportDialog::booksChanged, &f, [frame] {
        if (frame) refreshBookWindows(*frame);
    });
    // The books belong to the game window: the import ends with it.
    QObject::connect(w, &QObject::destroyed, dialog, [dialog] { delete dialog; });
    dialog->open();
}

void bookProperties(frame::MainFrame& f) {
    BookSession* books = booksOf(f, f.currentGameWindow());
    if (!books) return;
    BookOptionsDialog dialog(*books, &f);
    dialog.exec();
    refreshBookWindows(f);
}

}  // namespace

void installBookMenu() {
    // The extension runs once for each main frame.
    frame::MainFrame::addExtension([](frame::MainFrame& f) {
        auto* menu = new QMenu(QObject::tr("&Book"), &f);
        menu->setObjectName(QStringLiteral("BookMenu"));
        QPointer<frame::MainFrame> frame(&f);
        // Each action holds a QPointer to the frame, so a trigger after the frame is gone does
        // nothing.
        auto add = [&](const QString& text, void (*run)(frame::MainFrame&)) {
            QObject::connect(menu->addAction(text), &QAction::triggered, &f, [frame, run] {
                if (frame) run(*frame);
            });
        };
        add(QObject::tr("Book &Window"), showBookWindow);
        menu->addSeparator();
        add(QObject::tr("&Open Book..."), openBook);
        add(QObject::tr("&New Book..."), newBook);
        add(QObject::tr("&Add Variation..."), addVariation);
        add(QObject::tr("&Delete Variation..."), deleteVariation);
        add(QObject::tr("&Import Games..."), importGames);
        add(QObject::tr("Book &properties..."), bookProperties);
        // The Book menu goes before Tools when that menu exists, and otherwise at the end of the
        // menu bar.
        QMenu* tools = f.menu(QStringLiteral("ToolsMenu"));
        if (tools)
            f.menuBar()->insertMenu(tools->menuAction(), menu);
        else
            f.menuBar()->addMenu(menu);
        // Every game window plays and learns with its books from the start.
        QObject::connect(&f, &frame::MainFrame::gameWindowShown, &f, [frame] {
            if (!frame) return;
            // Windows that already have a holder are only looked up, so repeated signals make no
            // second session.
            for (frame::GameWindow* w : frame->gameWindows()) booksOf(*frame, w);
        });
        QObject::connect(&f, &frame::MainFrame::settingsSaved, &f, [frame] {
            if (!frame) return;
            frame::GameWindow* w = frame->currentGameWindow();
            BookSession* books = booksOf(*frame, w);
            // A non-null result from booksOf means w exists and has a ControllerSession, so
            // sessionOf(w) cannot be null here.
            if (books) books->saveSettings(frame->context().root, engineSectionOf(*sessionOf(w)));
        });
    });
}

}  // namespace zw::books
