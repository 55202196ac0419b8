// tnx: unattended engine matches and tournaments. Any argument beginning with
// "--" selects the command line, which needs no display.
#include <QApplication>
#include <clocale>
#include <string>
#include <vector>

#include "match_window.h"
#include "screenshots.h"
#include "zw/program_help.h"
#include "zw/tnx/cli_session.h"
#include "zw/tnx/command_line.h"

int main(int argc, char** argv) {
    const zw::program::Text text{"tnx", zw::tnx::usageText(), {}};
    // A non-negative result means a help or version request was answered, and that is the exit
    // code.
    if (const int rc = zw::program::answerHelpOrVersion(text, argc, argv); rc >= 0) return rc;
    std::vector<std::string> args(argv + 1, argv + argc);
    // A sole "--screenshot=PATH" argument writes screenshots to PATH; drawing needs a
    // QApplication, and substr(13) drops the 13-character prefix.
    if (argc == 2 && args[0].rfind("--screenshot=", 0) == 0) {
        QApplication app(argc, argv);
        return zw::tnx::writeScreenshots(QString::fromStdString(args[0].substr(13)));
    }
    // The command line runs before any QApplication exists, so it needs no display.
    if (zw::tnx::wantsCommandLine(argc, argv)) return zw::tnx::runCommandLine(args, stdout, stderr);
    QApplication app(argc, argv);
    // Building QApplication can adopt the environment's locale; LC_NUMERIC is reset so numbers
    // keep '.' as the decimal point.
    std::setlocale(LC_NUMERIC, "C");
    zw::tnx::MatchWindow window;
    // A first argument that reached this point is taken as a match file to open.
    if (argc > 1) window.openMatch(QString::fromLocal8Bit(argv[1]));
    window.show();
    return app.exec();
}
