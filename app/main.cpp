// tavlux96: the main program. The frame and its windows are assembled in
// app/frame; here the real game controller and views are plugged in.
#include <QApplication>
#include <clocale>
#include <cstring>
#include <memory>

#include "devices_extension.h"
#include "shell_app.h"
#include "zw/analysisui/install_analysis.h"
#include "zw/books/book_menu.h"
#include "zw/enginedialogs/engine_menu.h"
#include "zw/enginedialogs/plugin_registration.h"
#include "zw/ics/ui/install.h"
#include "zw/program_help.h"
#include "zw/session/program_views.h"
#ifdef ZW_WITH_DATABASES
#include "zw/databases_ui/database_center.h"
#endif

namespace {

const zw::program::Text kProgram{
    "tavlux96", "usage: tavlux96 [-SWITCH=VALUE...] [FILE.pgn]\n",
    "Plays, analyses and annotates chess games against UCI and WinBoard engines.\n"
    "\n"
    "Switches (after - or --, names without case):\n"
    "  Engine=CLASS        the engine's class ({...} or a ProgID), e.g. Relayon.ChessIf6\n"
    "  SubEngine=KEY       the engine profile of the adapter (a section of relayon.ini)\n"
    "  HostType=N, HostOptions=N, Host=HOST[:PORT], Name=USER\n"
    "                      an internet chess server to connect to\n"
    "  Screenshot=DIR      write pictures of the windows to DIR and quit\n"
    "  --no-automation     do not offer the windows on the session bus\n"
    "  --register-server LIBRARY\n"
    "                      register a native engine library and exit (the program\n"
    "                      runs itself this way, so a library never loads inside it)\n"
    "  --help, -h          this text;  --version  the version\n"};

// The program's switches all carry a value ("Name=..."); a bare "--word" is a
// mistyped option and must not open a window.
const char* mistypedOption(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--no-automation") == 0) continue;
        if (a[0] == '-' && a[1] != '\0' && std::strchr(a, '=') == nullptr) return a;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int rc = zw::program::answerHelpOrVersion(kProgram, argc, argv); rc >= 0) return rc;
    if (const int rc = zw::enginedialogs::registerServerMain(argc, argv); rc >= 0) return rc;
    if (const char* bad = mistypedOption(argc, argv))
        return zw::program::usageError(kProgram, std::string("unknown option ") + bad);
    QApplication app(argc, argv);
    // Qt adopts the user's locale; protocol and file code needs "." decimals.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("tavlux96"));
    // Destroyed before the application object: engines stop while the loop exists.
    zw::session::ProgramViews views;
    views.install();
    zw::devices::installDevices();
    zw::enginedialogs::installEngineMenu();
    zw::books::installBookMenu();
    zw::analysisui::installAnalysis();
#ifdef ZW_WITH_DATABASES
    zw::dbui::installDatabases();
#endif
    zw::ics::installConsole();
    return zw::frame::runShell(app);
}
