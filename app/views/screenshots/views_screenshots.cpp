// Writes a PNG of each view over a short annotated game with engine lines:
// views_screenshots [FOLDER] (default build/screenshots).
#include <QDir>
#include <QPixmap>
#include <cstdio>

#include "views_fixture.h"
#include "zw/chess/notation.h"
#include "zw/chess/position.h"
#include "zw/views/engine_output_view.h"
#include "zw/views/histo_view.h"
#include "zw/views/moves_view.h"
#include "zw/views/stats_view.h"

namespace {

const char* const kGame = R"([Event "Screenshot"]
[White "Steinitz"]
[Black "Lasker"]
[Result "*"]

1. e4 {A classical start.} e5 2. Nf3 Nc6 3. Bb5 $1 a6 (3... Nf6 4. O-O Nxe4 (4... Bc5
5. c3) 5. d4 $14) 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O $10 9. h3 *
)";

// A line of legal moves from the current position, for the engine views.
zw::HintMainVar lineFrom(zw::IPartitur4* game, int depth, int score, int length) {
    std::string fen;
    game->get_Position(&fen);
    zw::CHSBRD board{};
    zw::chess::readFen(fen, board);
    zw::chess::ChessPosition pos;
    pos.setPosition(board);
    zw::MAINVAR line{};
    line.iCommand = zw::MAINVAR_THINKING;
    // Depth and score are narrowed to 16 bits, which the small values main passes fit.
    line.depth = static_cast<std::int16_t>(depth);
    line.score = static_cast<std::int16_t>(score);
    for (int i = 0; i < length; ++i) {
        auto& list = pos.legalMoves();
        // An empty legal-move list (mate or stalemate) ends the line early, and vlen keeps the
        // moves made so far.
        if (!list.first) break;
        const auto* node = list.first;
        // Takes the ((depth + i) % 3)-th legal move, stopping at the list's end, so lines differ
        // between depths. For depth 1 and i = 0 it skips one node and takes the second move.
        for (int k = 0; k < (depth + i) % 3 && node->next; ++k) node = node->next;
        line.bstvar[i] = node->move;
        // Marks on the move whatever the move list makes ambiguous, so that its SAN can name the
        // origin square where needed.
        zw::chess::markDisambiguation(list, line.bstvar[i]);
        pos.makeMove(node);
        line.vlen = static_cast<std::int16_t>(i + 1);
    }
    std::int16_t color = 0;
    // The side to move in the game, passed on to HintMainVar with the line.
    game->CurrentColor(&color);
    return zw::HintMainVar(line, color != 0);
}

bool save(QWidget& w, const QString& path) {
    w.resize(w.size());
    w.show();
    // Lets the pending show and layout events run before grab(), so the pixmap shows the laid-out
    // widget.
    QApplication::processEvents();
    const bool ok = w.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const QString folder = argc > 1 ? argv[1] : "build/screenshots";
    zw::test::usePrivateHome(std::filesystem::temp_directory_path() / "zw_views_screenshots");
    zw::test::ensureWidgetApp("views_screenshots");
    QDir().mkpath(folder);
    zw::test::GameWindowParts parts(kGame);
    if (!parts.loaded) {
        std::fprintf(stderr, "the sample game did not read\n");
        return 1;
    }
    // Scores for the histogram, White's point of view.
    const int scores[] = {30, 25, 40, 20, 35, 30, 60, 45, 50, 40, 55, 70, 90, 60, 130, 110, 150};
    std::int32_t count = 0;
    parts.game()->Count(&count);
    // Walks the move list while tracking the variation depth. Only entries at depth 0, the main
    // line, get the first 17 scores in order.
    for (std::int32_t ix = 0, main = 0, depth = 0; ix < count; ++ix) {
        std::int32_t m = 0;
        parts.game()->Moves(ix, &m);
        const auto b = static_cast<std::uint32_t>(m);
        // Entries whose low 16 bits are all set are variation brackets, not moves. A zero in bits
        // 16..23 opens a variation and anything else closes one.
        if ((b & 0xFFFF) == 0xFFFF) {
            depth += ((b >> 16) & 0xFF) == 0 ? 1 : -1;
            continue;
        }
        if (depth == 0 && main < 17)
            parts.game()->put_Scores(ix, static_cast<std::int16_t>(scores[main++]));
    }
    // 298000 ms, that is 4 min 58 s, on the first entry, so the moves list shows a clock time.
    parts.game()->put_ClockTimes(0, 298000);
    // To the last entry, so the histogram's current ply is at the end and lineFrom starts from the
    // final position.
    parts.controller->goToMove(count - 1);

    zw::CMovesView moves(*parts.controller);
    zw::CHistoView histo(*parts.controller);
    zw::CStatsView stats;
    zw::CEngineOutputView output;
    moves.resize(420, 300);
    histo.resize(480, 180);
    stats.resize(560, 300);
    output.resize(560, 240);
    moves.rebuild();
    output.setTabs("Eval|Book");
    // With no "Eval:" or "Book:" prefix, this text goes to the "*" pane.
    output.appendText("info string NNUE evaluation using nn-ad9b42354671.nnue enabled");
    // The "Book:" prefix sends it to the Book pane, stored as "no book move in this position".
    output.appendText("Book:no book move in this position");
    stats.setLineCount(3);
    // Starts the search clock and empties the lines list before the lines arrive.
    stats.onUpdate(nullptr, zw::VIEW_SEARCH_STARTED, nullptr);
    for (int d = 1; d <= 9; ++d) {
        // The score goes up and down with depth: d = 1 gives 20 + 7 - 15 = 12, d = 2 gives 4, and
        // d = 3 gives 41. The length is 4 + d / 2, so 4 to 8 moves.
        const auto hint = lineFrom(parts.game(), d, 20 + d * 7 - (d % 3) * 15, 4 + d / 2);
        stats.onUpdate(nullptr, zw::VIEW_MAIN_LINE, &hint);
        output.onUpdate(nullptr, zw::VIEW_MAIN_LINE, &hint);
    }
    bool ok = save(moves, folder + "/moves_view.png");
    // save runs before "&& ok", so every view is written even after an earlier failure.
    ok = save(histo, folder + "/histo_view.png") && ok;
    ok = save(stats, folder + "/stats_view.png") && ok;
    ok = save(output, folder + "/engine_output_view.png") && ok;
    return ok ? 0 : 1;
}
