// Writes PNGs of the book window over a book built by transfol from the ECO
// openings, and of the book dialogs: books_screenshots FOLDER STAGE_DIR
#include <sys/wait.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "zw/books/book_dialogs.h"
#include "zw/books/book_import_dialog.h"
#include "zw/books/book_open_dialog.h"
#include "zw/books/book_update_dialog.h"
#include "zw/books/book_window.h"
#include "zw/component.h"
#include "zw/registry.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: books_screenshots FOLDER STAGE_DIR\n");
        return 2;
    }
    const QString folder = argv[1];
    const fs::path stage = argv[2];
    const fs::path home = fs::temp_directory_path() / "zw_books_screenshots";
    fs::remove_all(home);
    for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "ZW_REGISTRY_DIR"}) {
        fs::create_directories(home / var);
        ::setenv(var, (home / var).c_str(), 1);
    }
    zw::setRegistryDir(home / "ZW_REGISTRY_DIR");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QDir().mkpath(folder);
    if (zw::registerServer(stage / "libfolianto.so") != zw::S_OK) {
        std::fprintf(stderr, "the book manager is not registered\n");
        return 1;
    }
    fs::path source = "/usr/share/pgn-extract/eco.pgn";
    if (!fs::exists(source)) {
        source = home / "games.pgn";
        FILE* f = std::fopen(source.c_str(), "w");
        std::fputs("1. e4 e5 2. Nf3 Nc6 *\n\n1. e4 c5 2. Nf3 d6 *\n\n1. d4 d5 2. c4 e6 *\n", f);
        std::fclose(f);
    }
    const fs::path book = home / "openings.bk";
    const std::string cmd = "'" + (stage / "transfol").string() + "' --book '" + book.string() +
                            "' --new ZWSTD2 --moves 8 '" + source.string() + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) {
        std::fprintf(stderr, "transfol failed\n");
        return 1;
    }
    auto session = zw::books::BookSession::create();
    if (!session || session->openBook(book) != zw::S_OK) return 1;
    session->setCommentFile(home / "BookComments.bcx");
    const std::string fen = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
    session->setComment(fen, "c5", "The Sicilian: the most popular answer");
    zw::books::BookWindow window(*session, [&] {
        return zw::books::BookWindow::Position{fen, {}};
    });
    window.resize(860, 520);
    window.show();
    QApplication::processEvents();
    bool ok = window.grab().save(folder + "/book_window.png");
    std::printf("%s %s/book_window.png\n", ok ? "wrote" : "FAILED", qPrintable(folder));
    auto shoot = [&](QWidget& w, const char* name) {
        w.show();
        QApplication::processEvents();
        const bool saved = w.grab().save(folder + "/" + name);
        std::printf("%s %s/%s\n", saved ? "wrote" : "FAILED", qPrintable(folder), name);
        ok = ok && saved;
    };
    window.setHiddenColumns((1u << zw::books::BookWindow::ColLearning) |
                            (1u << zw::books::BookWindow::ColSScore));
    shoot(window, "book_window_columns.png");
    zw::books::BookOptionsDialog options(*session);
    shoot(options, "book_options.png");
    zw::books::UpdateMovesDialog update(*session, fen, fen + "\n");
    shoot(update, "book_update_moves.png");
    QStringList titles;
    for (int c = 0; c < zw::books::BookWindow::MoveColumns; ++c)
        titles << window.movesGrid()->horizontalHeaderItem(c)->text();
    zw::books::ColumnChooserDialog chooser(titles, window.hiddenColumns());
    shoot(chooser, "book_columns.png");
    zw::books::BookOpenDialog open;
    open.setDirectory(QString::fromStdString(home.string()));
    open.selectFile(QString::fromStdString(book.string()));
    open.showPreview(QString::fromStdString(book.string()));
    open.resize(760, 480);
    shoot(open, "book_open_preview.png");
    zw::books::BookImportDialog import(*session, QString::fromStdString(source.string()));
    QObject::connect(&import, &zw::books::BookImportDialog::importDone, &app, [&] { app.quit(); });
    if (import.start()) app.exec();
    shoot(import, "book_import.png");
    return ok ? 0 : 1;
}
