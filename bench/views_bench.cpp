// The moves list over 300 moves with 2,000 annotations: median and worst time to
// add a move (the controller's move, the view's append and a repaint), then a
// full rebuild.
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "views_fixture.h"
#include "zw/views/moves_view.h"

namespace {

// Knights out and back on the g-file; every White move has a seven-ply
// variation with the b-knights; every move carries a comment.
std::string annotatedGame(int moves, int* comments) {
    std::string pgn = "[Result \"*\"]\n\n";
    *comments = 0;
    auto note = [&](std::string& s) {
        s += " {engine comment " + std::to_string(++*comments) + "} ";
    };
    for (int k = 1; k <= moves; ++k) {
        pgn += std::to_string(k) + (k % 2 ? ". Nf3" : ". Ng1");
        note(pgn);
        if (k <= 200) {
            const auto n = [&](int d) { return std::to_string(k + d); };
            const std::string v = "(" + n(0) + ". Nc3 {c} Nc6 {c} " + n(1) + ". Nb1 {c} Nb8 {c} " +
                                  n(2) + ". Nc3 {c} Nc6 {c} " + n(3) + ". Nb1 {c}) ";
            *comments += 7;
            pgn += v;
        }
        pgn += std::to_string(k) + (k % 2 ? "... Nf6" : "... Ng8");
        note(pgn);
    }
    return pgn + " *\n";
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int adds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    zw::test::usePrivateHome(std::filesystem::temp_directory_path() / "zw_views_bench");
    zw::test::ensureWidgetApp("views_bench");
    int comments = 0;
    zw::test::GameWindowParts parts(annotatedGame(300, &comments));
    if (!parts.loaded) {
        std::fprintf(stderr, "the benchmark game did not read\n");
        return 1;
    }
    std::int32_t count = 0;
    parts.game()->Count(&count);
    parts.controller->goToMove(count - 1);
    zw::CMovesView view(*parts.controller);
    parts.controller->addView(&view);
    view.resize(600, 800);
    view.show();
    QApplication::processEvents();

    // The controller's own work is timed apart from the view's.
    parts.controller->removeView(&view);
    std::vector<double> add, move, text;
    const char* const cycle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
    for (int i = 0; i < adds; ++i) {
        QElapsedTimer t;
        t.start();
        if (parts.controller->userMove(cycle[i % 4]) != 0) {
            std::fprintf(stderr, "move %s refused\n", cycle[i % 4]);
            return 1;
        }
        move.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        t.start();
        view.onUpdate(nullptr, zw::VIEW_MOVE, nullptr);
        text.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        view.viewport()->repaint();
        add.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    // A repaint with nothing changed: what drawing the visible text costs alone.
    std::vector<double> paint;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        view.viewport()->repaint();
        paint.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::vector<double> rebuild;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        view.rebuild();
        view.viewport()->repaint();
        rebuild.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::printf("game: %d entries, %d comments, %lld characters listed\n", count, comments,
                static_cast<long long>(view.toPlainText().size()));
    std::printf("moves list, one move added: median %.2f ms, worst %.2f ms (%d moves)\n",
                median(add), *std::max_element(add.begin(), add.end()), adds);
    std::printf("  of which the text and its layout: median %.2f ms\n", median(text));
    std::printf("the controller's move itself: median %.2f ms\n", median(move));
    std::printf("repaint alone: median %.2f ms\n", median(paint));
    std::printf("full rebuild: median %.1f ms\n", median(rebuild));
    return 0;
}
