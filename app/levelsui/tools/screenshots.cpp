// zwlevels_screenshots [folder]: PNGs of the level dialog over the shipped level
// library, the level wizard and both clock views, for looking at them without a
// desktop. The folder defaults to "screenshots" beside the tools folder
// (build/screenshots).
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeWidget>
#include <clocale>
#include <cstdlib>

#include "zw/engine/level_ms.h"
#include "zw/levels/level_file.h"
#include "zw/levels/recorded_level.h"
#include "zw/levelsui/clock_view.h"
#include "zw/levelsui/clock_views.h"
#include "zw/levelsui/level_dialog.h"
#include "zw/levelsui/level_wizard.h"

namespace {

// Shows the widget and processes events so it is laid out and painted before grab(). It prints the
// written path, or an error to stderr, and returns false when the PNG cannot be saved.
bool save(QWidget& w, const QDir& dir, const QString& name) {
    w.show();
    QApplication::processEvents();
    const QString file = dir.filePath(name);
    if (!w.grab().save(file)) {
        QTextStream(stderr) << "cannot write " << file << "\n";
        return false;
    }
    QTextStream(stdout) << file << "\n";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Offscreen is used only without a display, and the last argument 0 keeps any QT_QPA_PLATFORM
    // the caller set.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // Set after QApplication, which may adopt the user's locale, so C library number formatting
    // and parsing use '.'.
    std::setlocale(LC_NUMERIC, "C");
    using namespace zw;
    using namespace zw::levels;
    namespace fs = std::filesystem;

    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                 : QCoreApplication::applicationDirPath() + "/../screenshots";
    QDir dir;
    if (!dir.mkpath(out)) {
        QTextStream(stderr) << "cannot create " << out << "\n";
        return 1;
    }
    dir.setPath(out);
    // The library as the program finds it (staged beside the program), else the sources'.
    const fs::path tools = QCoreApplication::applicationDirPath().toStdString();
    // The library staged beside the program is preferred; the sources' copy named by
    // ZW_SHIPPED_LEVELS is the fallback.
    fs::path levelRoot = tools / ".." / "zugwerk" / "levels";
    if (!fs::is_directory(levelRoot)) levelRoot = ZW_SHIPPED_LEVELS;
    if (!fs::is_directory(levelRoot)) {
        QTextStream(stderr) << "no level library at " << QString::fromStdString(levelRoot.string())
                            << "\n";
        return 1;
    }
    // A throwaway custom root holding one level (3 minutes plus a 2 s increment) so the dialog
    // shows a custom entry too; it is removed when custom goes out of scope.
    QTemporaryDir custom;
    const fs::path customRoot = fs::path(custom.path().toStdString()) / "levels";
    LEVEL mine{};
    mine.mode = LEVEL_INCREMENT;
    setLevelTime1Ms(mine, 180000);
    setLevelTime2Ms(mine, 2000);
    std::string error;
    fs::create_directories(customRoot / "Club");
    writeLevelFile(customRoot / "Club" / "Friday blitz.ini", mine, error);

    bool ok = true;
    LevelDialog dialog(levelRoot, customRoot, {}, defaultLevelPath(levelRoot));
    dialog.resize(640, 420);
    // The results are combined with &= so every picture is still attempted after a failure, and
    // the exit code is 1 if any of them failed.
    ok &= save(dialog, dir, "level-dialog.png");
    // The whole library, every folder open.
    if (auto* tree = dialog.findChild<QTreeWidget*>("tree")) tree->expandAll();
    dialog.resize(820, 1400);
    ok &= save(dialog, dir, "level-dialog-library.png");

    LEVEL bullet{};
    bullet.mode = LEVEL_INCREMENT;
    setLevelTime1Ms(bullet, 2000);
    setLevelTime2Ms(bullet, 100);
    // The wizard opens on a 2 s plus 100 ms increment; next() moves to the values page for the
    // second picture.
    LevelWizard wizard(bullet);
    wizard.resize(520, 380);
    ok &= save(wizard, dir, "level-wizard-kind.png");
    wizard.next();
    ok &= save(wizard, dir, "level-wizard-values.png");

    DigitalClockView digital;
    digital.resize(300, 48);
    // The times are 2:01:05 and 13:00:05.
    digital.setTimes(2 * 3600 * 1000 + 65000, 13 * 3600 * 1000 + 5000, true);
    ok &= save(digital, dir, "clock-digital.png");

    AnalogClockView analog;
    analog.resize(300, 150);
    // The times are 25:00 and 4:30.
    analog.setTimes(25 * 60 * 1000, 4 * 60 * 1000 + 30000, true);
    ok &= save(analog, dir, "clock-analog.png");

    // The game window's pane at a day-long game: hours shown as hours.
    ClockView pane;
    pane.resize(360, 60);
    pane.setChoice({});
    // The times are 25:00:00 and 26:59:59, above a day's hours.
    pane.setTimes(25 * 3600 * 1000, 26 * 3600 * 1000 + 59 * 60 * 1000 + 59000, true);
    ok &= save(pane, dir, "clock-pane-digital.png");
    pane.setChoice({{}, true});
    pane.resize(360, 180);
    pane.setTimes(95000, 42 * 60 * 1000, true);
    ok &= save(pane, dir, "clock-pane-analog.png");
    return ok ? 0 : 1;
}
