// Pictures of the internet console: a game being observed on the board beside
// the console with its coloured channels, and its settings dialog. The server's text is fed to the
// session as it would arrive; nothing is connected.
#include <QApplication>
#include <QDir>
#include <QSplitter>
#include <QTabWidget>
#include <clocale>
#include <cstdio>

#include "zw/board/board_view.h"
#include "zw/controller/game_controller.h"
#include "zw/controller/game_record_io.h"
#include "zw/ics/ui/console_window.h"
#include "zw/ics/ui/properties_dialog.h"
#include "zw/pieces/piece_set.h"
#include "zw/qt/qt_apartment.h"
#include "zw/session/board_adapter.h"

namespace {

// Builds one "<12>" board line as the server sends it, framed by newlines: the eight rank strings,
// the side to move, fixed game fields naming both players, the white and black clocks in seconds,
// the move number, the verbose move, an elapsed time and the short move.
std::string board12(const char* rows, char side, int moveNo, const char* verbose,
                    const char* shortMove, int wsec, int bsec) {
    return std::string("\n<12> ") + rows + " " + side +
           " -1 1 1 1 1 0 463 Lasker Tarrasch 0 15 5 39 39 " + std::to_string(wsec) + " " +
           std::to_string(bsec) + " " + std::to_string(moveNo) + " " + verbose + " (0:03.120) " +
           shortMove + " 0 0 0\n";
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // QApplication adopts the environment's locale on Unix; resetting the numeric part keeps
    // C-library number formatting and parsing on a '.' decimal point.
    std::setlocale(LC_NUMERIC, "C");
    // The first argument names the output folder; mkpath also accepts a folder that already
    // exists.
    const QString out = argc > 1 ? argv[1] : QStringLiteral("screenshots");
    QDir().mkpath(out);

    // Declared before the host and controller, so it is destroyed after both.
    auto apartment = zw::QtApartment::create();
    zw::EngineHost host(apartment);
    zw::GameController controller(host, zw::createGame());
    QSplitter split;
    // Both panes are parented to the splitter, which deletes them; the order of addWidget puts the
    // board left and the console right.
    auto* boardView = new zw::board::CBoardView(&split);
    boardView->setPieceSet(
        std::shared_ptr<const zw::pieces::PieceSet>(zw::pieces::makeFigurineSet()));
    zw::session::BoardAdapter adapter(controller, boardView);
    zw::ics::ConsoleProfile profile;
    profile.login = "zwtester";
    auto* console = new zw::ics::ConsoleWindow(profile, QDir::tempPath().toStdString(), &split);
    console->linkGame(&controller, &host);
    split.addWidget(boardView);
    split.addWidget(console);
    split.resize(1180, 560);
    // 520 + 660 matches the 1180-pixel width set just above.
    split.setSizes({520, 660});

    zw::ics::Session& s = console->session();
    // Marking the session connected before any text arrives keeps the order of a live login:
    // prompts, session start, then bare "fics% " prompts.
    s.connected("freechess.org:5000");
    s.receive("Welcome to the Free Internet Chess Server\n\nlogin: ");
    s.receive("password: ");
    s.receive("\n**** Starting FICS session as zwtester ****\n\nfics% ");
    s.receive("\nfics% ");
    // Echoes the command on the sending channel only; nothing goes out.
    console->appendText(zw::ics::CH_SEND, "observe Lasker\n");
    s.receive(
        "You are now observing game 463.\nGame 463: Lasker (2310) Tarrasch (2280) rated standard "
        "15 5\n");
    // White to move at move 4 with clocks 842 and 851 s. The board at 110 follows castling: Black
    // to move, White's clock down to 838, so 4 seconds were used.
    s.receive(board12("r-bqkb-r pppp-ppp --n--n-- -B--p--- ----P--- -----N-- PPPP-PPP RNBQK--R",
                      'W', 4, "N/g8-f6", "Nf6", 842, 851));
    s.receive(
        "\nMovelist for game 463:\n\nLasker (2310) vs. Tarrasch (2280) --- Sun Dec 13, 20:00 UTC "
        "2026\n"
        "Rated standard match, initial time: 15 minutes, increment: 5 seconds.\n\n"
        "Move  Lasker                  Tarrasch\n----  ---------------------   "
        "---------------------\n"
        "  1.  e4      (0:00.000)      e5      (0:00.000)\n  2.  Nf3     (0:02.110)      Nc6     "
        "(0:04.310)\n"
        "  3.  Bb5     (0:01.900)      Nf6     (0:03.120)\n      {Still in progress} *\n\nfics% ");
    s.receive(board12("r-bqkb-r pppp-ppp --n--n-- -B--p--- ----P--- -----N-- PPPP-PPP RNBQ-RK-",
                      'B', 4, "o-o", "O-O", 838, 851));
    s.receive("\nfics% ");
    // A kibitz, a channel message, a tell, a shout and a challenge, so each kind of line shows in
    // its own colour.
    s.receive("Lasker(2310)[463] kibitzes: the Berlin again\nfics% ");
    s.receive("\nalice(50): who is up for a blitz game?\nfics% ");
    s.receive("\nbobby tells you: are you watching game 463?\nfics% ");
    s.receive("\nbobby shouts: simul tonight at 20:00\nfics% ");
    s.receive(
        "\nChallenge: carol (1650) zwtester (1600) unrated blitz 5 0.\n"
        "You can \"accept\" or \"decline\", or propose different parameters.\nfics% ");
    // Flushed before showing, so all received text is in the view when it is grabbed.
    console->flush();
    split.show();
    bool ok = true;
    // Twenty rounds of events let layout and painting settle before the grab. Any failed save
    // clears ok, and each file is reported as written or failed.
    const auto save = [&](QWidget& w, const char* name) {
        for (int i = 0; i < 20; ++i) app.processEvents();
        const QString file = out + "/" + name;
        const bool saved = w.grab().save(file);
        ok = ok && saved;
        std::printf("%s %s\n", saved ? "wrote" : "failed", qPrintable(file));
    };
    save(split, "ics-console-observing.png");

    // The settings dialog, on its server page and on its sounds and colours.
    zw::ics::PropertiesDialog props(console->session().profile(), {});
    props.show();
    save(props, "ics-console-properties.png");
    // findChild returns the first tab widget found. If there is none, the third picture shows the
    // same page as the second.
    if (auto* tabs = props.findChild<QTabWidget*>()) tabs->setCurrentIndex(2);
    save(props, "ics-console-colours.png");
    // The exit code is 1 when any picture failed to save.
    return ok ? 0 : 1;
}
