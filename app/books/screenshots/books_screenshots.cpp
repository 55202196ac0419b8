// Writes PNGs of the book window over a book built by transfol from the ECO
// openings, and of the book options: books_screenshots FOLDER STAGE_DIR
#include <sys/wait.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "zw/books/book_dialogs.h"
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
    zw::books::BookOptionsDialog options(*session);
    options.show();
    QApplication::processEvents();
    const bool ok2 = options.grab().save(folder + "/book_options.png");
    std::printf("%s %s/book_options.png\n", ok2 ? "wrote" : "FAILED", qPrintable(folder));
    return ok && ok2 ? 0 : 1;
}
