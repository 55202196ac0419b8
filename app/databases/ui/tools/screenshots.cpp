// Pictures of the database window over a real collection, and of its filter,
// properties, export and open dialogs.
// usage: zwdatabases_screenshots OUTDIR
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "zw/databases_ui/database_window.h"
#include "zw/databases_ui/dialogs.h"
#include "zw/databases_ui/games_model.h"
#include "zw/databases_ui/open_dialog.h"

namespace {

// The ZW_SHARED_DATA variable wins when set and non-empty; otherwise the build's default folder is
// used.
std::filesystem::path sharedData() {
    if (const char* env = std::getenv("ZW_SHARED_DATA"); env && *env) return env;
    return ZW_SHARED_DATA_DEFAULT;
}

// Shows the widget and lets pending events run, so its layout is done before grab() takes the
// picture. A failed write is reported and returns false.
bool save(QWidget& w, const std::filesystem::path& dir, const char* name) {
    w.show();
    QApplication::processEvents();
    const bool ok = w.grab().save(QString::fromStdString((dir / name).string()));
    if (!ok) std::fprintf(stderr, "zwdatabases_screenshots: cannot write %s\n", name);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Exit codes: 2 for wrong usage, 0 with no pictures when the collection is absent, and 1 when
    // it cannot be opened or any picture fails.
    if (argc != 2) {
        std::fprintf(stderr, "usage: zwdatabases_screenshots OUTDIR\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const std::filesystem::path source = sharedData() / "pgn/human/misc/pychess-world_matches.pgn";
    if (!std::filesystem::exists(source)) {
        std::fprintf(stderr, "zwdatabases_screenshots: %s is absent; no pictures\n",
                     source.c_str());
        return 0;
    }
    auto opened = zw::db::openDatabase(source);
    if (!opened.doc) {
        std::fprintf(stderr, "%s\n", opened.error.message().c_str());
        return 1;
    }
    zw::dbui::DatabaseWindow window(std::move(opened.doc));
    // The window lives on the stack, so it must not delete itself when closed.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.resize(1100, 520);
    window.applyColumnWidths({200, 120, 90, 50, 190, 190, 60, 160, 80});
    window.selectRow(3);
    bool ok = save(window, out, "database-window.png");

    zw::tavx::GamesFilter f;
    f.player1 = "Kasparov";
    f.colour1 = zw::tavx::kWhite;
    f.date = "1/1/1985-31/12/1990";
    zw::dbui::FilterDialog filter(f, false, &window);
    // save comes before && ok, so every picture is still attempted after one fails.
    ok = save(filter, out, "database-filter.png") && ok;
    // Applying the same filter to the document and restarting relists the window for the filtered
    // picture.
    window.doc().setFilter(f);
    window.restart();
    ok = save(window, out, "database-window-filtered.png") && ok;

    zw::dbui::PropertiesDialog properties(window.doc(), &window);
    ok = save(properties, out, "database-properties.png") && ok;

    zw::dbui::ExportDialog exporter(window.doc(), {}, &window);
    exporter.setDestination(QString::fromStdString((out / "kasparov.pgn").string()));
    exporter.findChild<QCheckBox*>("UseFilter")->setChecked(true);
    // A fixed progress value, so the picture shows a filled label without running an export.
    exporter.findChild<QLabel*>("Progress")->setText("57");
    ok = save(exporter, out, "database-export.png") && ok;

    zw::dbui::OpenDatabaseDialog opener(zw::dbui::OpenDatabaseDialog::Open,
                                        "All databases (*.tdb *.pgn *.epd)");
    opener.resize(1100, 480);
    opener.setDirectory(QString::fromStdString(source.parent_path().string()));
    opener.show();
    opener.selectFile(QString::fromStdString(source.string()));
    // The folder's list fills in the background.
    QElapsedTimer waited;
    // Events run for 1.5 s in 50 ms steps, so the folder list and the preview fill before the
    // picture.
    waited.start();
    while (waited.elapsed() < 1500) QApplication::processEvents(QEventLoop::AllEvents, 50);
    ok = save(opener, out, "database-open.png") && ok;
    return ok ? 0 : 1;
}
