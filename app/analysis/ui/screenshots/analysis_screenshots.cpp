// Pictures of the analysis windows for the documentation: the game analysis
// options (with a list of databases), the EPD wizard's pages, the position
// analysis choice, the progress window, the external programs and the annotation view. usage:
// analysis_screenshots [FOLDER]
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTemporaryDir>

#include "zw/analysisui/analysis_dialogs.h"
#include "zw/analysisui/annotation_view.h"
#include "zw/analysisui/external_dialog.h"
#include "zw/controller/game_record_io.h"
#include "zw/qt/qt_apartment.h"

using namespace zw;

namespace {

// Shows the widget and lets Qt process pending events so layout and painting are done before the
// grab; the widget is hidden again and the result tells whether the PNG was saved.
bool shoot(QWidget& w, const QString& dir, const QString& name) {
    w.show();
    w.adjustSize();
    QApplication::processEvents();
    const bool ok = w.grab().save(dir + "/" + name);
    w.hide();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Without an argument the pictures go into a 'screenshots' folder under the working directory,
    // created if needed.
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(dir);
    bool ok = true;
    analysis::GameAnalysisOptions o;
    o.deltaCentipawns = 50;
    o.asVariations = true;
    o.logFile = "analysis.log";
    // 41 is the game's last move and sets the range of both move spin boxes.
    analysisui::GameAnalysisDialog game(o, 41);
    ok &= shoot(game, dir, "analysis-game-options.png");
    // A second dialog shows the database list; the output field is found by the object name the
    // dialog gives it.
    analysisui::GameAnalysisDialog games(o, 41);
    games.addDatabase("/home/user/chess/club-2024.pgn");
    games.addDatabase("/home/user/chess/training.tdb");
    if (auto* out = games.findChild<QLineEdit*>("outputDatabase"))
        out->setText("/home/user/chess/analysed.tdb");
    ok &= shoot(games, dir, "analysis-databases.png");
    analysisui::EpdWizard wizard;
    // QWizard::next validates the first page, which needs an existing file, so an empty suite is
    // created in a temporary folder.
    QTemporaryDir suites;
    const QString suite = suites.path() + "/wac.epd";
    QFile(suite).open(QIODevice::WriteOnly);
    wizard.setSuite(suite);
    wizard.show();
    ok &= shoot(wizard, dir, "analysis-epd-wizard-1.png");
    wizard.next();
    ok &= shoot(wizard, dir, "analysis-epd-wizard-2.png");
    wizard.next();
    ok &= shoot(wizard, dir, "analysis-epd-wizard-3.png");
    analysisui::PositionAnalysisDialog position(
        analysis::legalMoves("2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1"),
        "position.log");
    if (auto* list = position.findChild<QListWidget*>()) {
        // The first three moves are checked so the picture shows checked items.
        for (int i = 0; i < list->count() && i < 3; ++i) list->item(i)->setCheckState(Qt::Checked);
    }
    ok &= shoot(position, dir, "analysis-position.png");
    analysisui::AnalysisProgress progress("Analyzing EPD");
    progress.setProgress(12, 20, "WAC.012: solved");
    ok &= shoot(progress, dir, "analysis-progress.png");
    analysisui::ExternalEntries entries;
    entries[0].pathname = "/usr/local/bin/deep-annotator";
    entries[0].show = true;
    analysisui::ExternalAnalysisDialog external(entries, analysis::ExternalChoice{1, 2, 30, 0});
    ok &= shoot(external, dir, "analysis-external.png");
    {
        auto apartment = QtApartment::create();
        EngineHost host(apartment);
        GameController ctl(host, createGame());
        ComPtr<IPartitur4> g = createGame();
        g->put_PGN(
            "1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6 {-M 01; engine 0.31: g6 Qf3 Nf6 Ne2 Bg7} 4. Qxf7# "
            "1-0\n");
        ctl.replaceGame(g);
        ctl.goToMove(5);
        analysisui::AnnotationView view(ctl);
        view.resize(420, 120);
        view.show();
        QApplication::processEvents();
        ok &= view.grab().save(dir + "/analysis-annotation-view.png");
    }
    // Any picture that fails to save turns the exit code to 1.
    return ok ? 0 : 1;
}
