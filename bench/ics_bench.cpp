// A style 12 line to the move on the board, and a console with 100,000 lines.
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "zw/controller/game_controller.h"
#include "zw/controller/game_record_io.h"
#include "zw/ics/controller_link.h"
#include "zw/ics/telnet.h"
#include "zw/ics/ui/console_window.h"
#include "zw/qt/qt_apartment.h"

namespace {

// Nearest rank by truncating p*(n-1) on a sorted copy. For 2000 values, p 0.9 reads index 1799, p
// 0.5 reads index 999, and p 1.0 reads the maximum.
double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

// A console host that drops everything, so the session's replies and output go nowhere during
// timing.
struct Sink : zw::ics::ConsoleHost {
    void send(const std::string&) override {}
    void show(int, const std::string&) override {}
};

// Counts VIEW_MOVE notifications from the controller. The count is printed as "moves shown", to
// compare with the number of boards fed.
struct Counter : zw::View {
    int moves = 0;
    void onUpdate(zw::View*, int code, const zw::Hint*) override {
        if (code == zw::VIEW_MOVE) ++moves;
    }
};

// Knights out and back: the position never runs out of moves.
const char* kRows[4] = {
    "rnbqkbnr pppppppp -------- -------- -------- -----N-- PPPPPPPP RNBQKB-R",
    "rnbqkb-r pppppppp -----n-- -------- -------- -----N-- PPPPPPPP RNBQKB-R",
    "rnbqkb-r pppppppp -----n-- -------- -------- -------- PPPPPPPP RNBQKBNR",
    "rnbqkbnr pppppppp -------- -------- -------- -------- PPPPPPPP RNBQKBNR",
};
// kMoves[k] is the move that produces kRows[k]. Four plies return to the start, so ply % 4 cycles
// through the table without end.
const char* kMoves[4] = {"N/g1-f3 (0:00) Nf3", "N/g8-f6 (0:00) Nf6", "N/f3-g1 (0:00) Ng1",
                         "N/f6-g8 (0:00) Ng8"};

// Builds the board line after ply `ply`. After an even ply Black is to move. The count after the
// castling flags is ply+1, since knight moves never reset it. The move number is ply/2+1, so ply 2
// (Ng1) gives "B" and move 2. Game 7 and the player names match the first board fed to the
// session. The leading line feed starts the line after a prompt.
std::string board(int ply) {
    const int k = ply % 4;
    const char side = ply % 2 ? 'B' : 'W';
    const char flip = side == 'W' ? 'B' : 'W';
    (void)flip;
    return std::string("\n<12> ") + kRows[k] + " " + (ply % 2 == 0 ? 'B' : 'W') + " -1 1 1 1 1 " +
           std::to_string(ply + 1) + " 7 bobby alice 0 5 0 39 39 300 300 " +
           std::to_string(ply / 2 + 1) + " " + kMoves[k] + " 0 0 0\n";
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // A given count is raised to at least 10. Without an argument the count is 2000.
    const int boards = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;

    auto apartment = zw::QtApartment::create();
    zw::EngineHost host(apartment);
    zw::GameController controller(host, zw::createGame());
    Counter views;
    controller.addView(&views);
    zw::ics::ConsoleProfile profile;
    Sink sink;
    zw::ics::Session session(sink, profile);
    zw::ics::ControllerLink link(session, controller, &host);
    // Login and prompt text is fed before any board, in the order a server sends it.
    session.connected();
    session.receive("login: ");
    session.receive("password: ");
    session.receive("\nfics% ");
    session.receive("\nfics% ");
    // The first board starts the observed game; its move list is answered empty.
    session.receive("\n<12> " + std::string(kRows[3]) +
                    " W -1 1 1 1 1 0 7 bobby alice 0 5 0 39 39 300 300 1 none (0:00) none 0 0 0\n");
    session.receive("Movelist for game 7:\n\nfics% ");
    // The decoder separates telnet commands from data. `reply` collects the bytes it would answer
    // and is never sent. Only data events reach the session, so the timing includes decoding.
    zw::ics::TelnetDecoder telnet;
    std::vector<double> us;
    us.reserve(static_cast<std::size_t>(boards));
    for (int ply = 0; ply < boards; ++ply) {
        const std::string bytes = board(ply);
        QElapsedTimer t;
        t.start();
        std::string reply;
        for (const auto& e : telnet.feed(bytes, reply)) session.receive(e.bytes);
        us.push_back(static_cast<double>(t.nsecsElapsed()) / 1000.0);
    }
    std::printf(
        "style 12 line to the board: %d boards, %d moves shown, median %.1f us, p90 %.1f us, worst "
        "%.1f us\n",
        boards, views.moves, percentile(us, 0.5), percentile(us, 0.9), percentile(us, 1.0));

    zw::ics::ConsoleWindow console(profile, std::filesystem::temp_directory_path());
    console.show();
    std::vector<double> perThousand;
    QElapsedTimer total;
    total.start();
    // 100 blocks of 1000 lines make 100,000 lines. i % 9 is used as the first argument of
    // appendText and appears in the line text.
    for (int block = 0; block < 100; ++block) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 1000; ++i)
            console.appendText(i % 9, QString("bobby(%1): line %2 of the channel chatter\n")
                                          .arg(i % 9)
                                          .arg(block * 1000 + i));
        // Flushing and running the event loop inside the timed block counts the text reaching the
        // display, not only its queueing.
        console.flush();
        app.processEvents();
        perThousand.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    const double totalMs = static_cast<double>(total.nsecsElapsed()) / 1e6;
    QElapsedTimer answer;
    answer.start();
    bool fired = false;
    // A zero-delay timer runs only once control is back in the event loop. The time until it fires
    // shows how quickly the loop answers after the load.
    QTimer::singleShot(0, [&] { fired = true; });
    while (!fired) app.processEvents();
    const double answerMs = static_cast<double>(answer.nsecsElapsed()) / 1e6;
    std::printf(
        "console: 100000 lines in %.0f ms, per 1000 lines median %.1f ms worst %.1f ms, "
        "%d blocks kept, event loop answers in %.2f ms\n",
        totalMs, percentile(perThousand, 0.5), percentile(perThousand, 1.0),
        console.display()->document()->blockCount(), answerMs);
    return 0;
}
