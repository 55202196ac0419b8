// zwlevels_screenshots [folder]: PNGs of the level dialog, the level wizard and
// both clock views, for looking at them without a desktop. The folder defaults to
// "screenshots" beside the program folder (build/screenshots).
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>
#include <clocale>
#include <cstdlib>

#include "zw/engine/level_ms.h"
#include "zw/levels/level_file.h"
#include "zw/levels/recorded_level.h"
#include "zw/levelsui/clock_views.h"
#include "zw/levelsui/level_dialog.h"
#include "zw/levelsui/level_wizard.h"

namespace {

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
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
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
    const fs::path levelRoot =
        fs::path(QCoreApplication::applicationDirPath().toStdString()) / "levels";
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
    ok &= save(dialog, dir, "level-dialog.png");

    LEVEL bullet{};
    bullet.mode = LEVEL_INCREMENT;
    setLevelTime1Ms(bullet, 2000);
    setLevelTime2Ms(bullet, 100);
    LevelWizard wizard(bullet);
    wizard.resize(520, 380);
    ok &= save(wizard, dir, "level-wizard-kind.png");
    wizard.next();
    ok &= save(wizard, dir, "level-wizard-values.png");

    DigitalClockView digital;
    digital.resize(300, 48);
    digital.setTimes(2 * 3600 * 1000 + 65000, 13 * 3600 * 1000 + 5000, true);
    ok &= save(digital, dir, "clock-digital.png");

    AnalogClockView analog;
    analog.resize(300, 150);
    analog.setTimes(25 * 60 * 1000, 4 * 60 * 1000 + 30000, true);
    ok &= save(analog, dir, "clock-analog.png");
    return ok ? 0 : 1;
}
