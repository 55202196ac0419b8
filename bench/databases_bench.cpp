// The database window's list over a large collection, offscreen: open and show
// the first rows, scroll to the last row, a header filter (library databases);
// open and first rows, the count in the background and the resident memory
// (PGN files). Times are medians of several runs.
// usage: databases_bench tdb FILE.tdb PLAYER   |   databases_bench pgn FILE.pgn
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "zw/databases_ui/database_window.h"
#include "zw/databases_ui/games_model.h"

namespace {

using zw::dbui::DatabaseWindow;

// Sorts a copy and takes the element at size/2. For an even count this is the upper of the two
// middle values, so {1, 2, 3, 4} gives 3. For 7 runs it gives the 4th smallest, and for 5 runs the
// 3rd.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Scans the per-process status file for the line that starts with "VmRSS:" and parses the number
// after it, in kilobytes. stol skips the leading blanks and stops at " kB". The result is -1 when
// no such line is read, for example when the file cannot be opened.
long residentKb() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// The rows a window of the list shows, read as the view paints them.
void paintRows(DatabaseWindow& w, int first) {
    // Asks the display text of every cell in up to 30 rows from `first`, stopping at rowCount. The
    // model then does the formatting a paint would do. processEvents then lets the pending show,
    // layout and fetch events run inside the timed span.
    auto& m = w.model();
    for (int r = first; r < std::min(first + 30, m.rowCount()); ++r)
        for (int c = 0; c < m.columnCount(); ++c) m.data(m.index(r, c), Qt::DisplayRole);
    QApplication::processEvents();
}

// On a failed open this prints the error and ends the process, so callers never receive a null
// window. The fixed 900x600 size keeps the number of laid-out rows the same in every run.
std::unique_ptr<DatabaseWindow> openWindow(const char* path) {
    auto r = zw::db::openDatabase(path);
    if (!r.doc) {
        std::fprintf(stderr, "%s\n", r.error.message().c_str());
        std::exit(1);
    }
    auto w = std::make_unique<DatabaseWindow>(std::move(r.doc));
    w->resize(900, 600);
    w->show();
    return w;
}

}  // namespace

int main(int argc, char** argv) {
    // This must be set before QApplication is constructed, because the platform is chosen then.
    // Offscreen lets the benchmark run without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: databases_bench tdb FILE.tdb PLAYER | pgn FILE.pgn\n");
        return 2;
    }
    // Any first argument other than "tdb" takes the PGN path.
    const bool tdb = std::strcmp(argv[1], "tdb") == 0;
    const char* path = argv[2];
    std::vector<double> open, scroll, filter;
    long games = 0, filtered = 0;
    // Each run opens a new window, so every open time includes reading the file. The window of the
    // previous run is destroyed by its unique_ptr at the end of the iteration.
    for (int run = 0; run < (tdb ? 7 : 5); ++run) {
        QElapsedTimer t;
        t.start();
        auto w = openWindow(path);
        paintRows(*w, 0);
        open.push_back(t.nsecsElapsed() / 1e6);
        if (tdb) {
            t.restart();
            auto& m = w->model();
            while (m.canFetchMore({})) m.fetchMore({});
            w->table()->scrollToBottom();
            paintRows(*w, m.rowCount() - 30);
            scroll.push_back(t.nsecsElapsed() / 1e6);
            games = m.rowCount();
            zw::tavx::GamesFilter f;
            // Without a third argument the player is "a". The report at the end prints the same
            // default.
            f.player1 = argc > 3 ? argv[3] : "a";
            f.colour1 = zw::tavx::kWhite;
            t.restart();
            // The timed span covers setting the filter on the document, restarting the window and
            // painting its first rows. The filtered count is read from the model afterwards.
            w->doc().setFilter(f);
            w->restart();
            paintRows(*w, 0);
            filter.push_back(t.nsecsElapsed() / 1e6);
            filtered = m.rowCount();
        } else {
            t.restart();
            long long n;
            // A negative countHint means the count is not known yet. The loop polls it once per
            // millisecond.
            while ((n = w->doc().countHint()) < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // The open time of this run is added, so the figure counts from the start of the open
            // and not from after the first rows.
            scroll.push_back(t.nsecsElapsed() / 1e6 + open.back());
            games = n;
            if (run == 0) {
                const long kb = residentKb();
                // Opening at the end makes tellg the file size in bytes. Dividing by 1e6 gives
                // decimal megabytes, and kb / 1000 is scaled the same way for the ratio.
                std::ifstream f(path, std::ios::ate | std::ios::binary);
                const double mb = static_cast<double>(f.tellg()) / 1e6;
                std::printf(
                    "pgn: %.0f MB file, %ld games; resident with it open %.0f MB (%.2fx the "
                    "file)\n",
                    mb, games, kb / 1000.0, kb / 1000.0 / mb);
            }
        }
    }
    if (tdb) {
        std::printf(
            "tdb: %ld games: open and first rows %.1f ms; to the last row %.1f ms; filter White "
            "\"%s\" (%ld games) %.1f ms\n",
            games, median(open), median(scroll), argc > 3 ? argv[3] : "a", filtered,
            median(filter));
    } else {
        std::printf("pgn: open and first rows %.1f ms; whole count known after %.0f ms\n",
                    median(open), median(scroll));
    }
    return 0;
}
