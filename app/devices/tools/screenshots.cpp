// zwdevices_screenshots [folder]: PNGs of the Auto232 settings dialog and the
// external devices page, for looking at them without a desktop.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>
#include <clocale>
#include <cstdlib>
#include <filesystem>

#include "auto232_dialog.h"
#include "devices_dialog.h"
#include "zw/registry.h"
#include "zw/settings/settings_root.h"

namespace {

// Shows the widget and runs pending events first, so it is laid out and painted before grab(). On
// success it prints the written path to stdout; on failure it prints the path to stderr and
// returns false.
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
    // The offscreen platform lets the tool run without a desktop; the last setenv argument, 0,
    // keeps a platform the user already chose.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QString out = argc > 1 ? argv[1] : QApplication::applicationDirPath() + "/../screenshots";
    QDir dir;
    dir.mkpath(out);
    dir.setPath(out);
    // Nothing of the user's registry is read or written.
    QTemporaryDir scratch;
    // The scratch folder is removed when main returns, so the LoadDevices value written below
    // lasts only for this run and makes the devices page list virtualboard.so as chosen.
    zw::setRegistryDir(scratch.path().toStdString());
    const zw::SettingsRoot root(zw::currentUser(), "Velmora", "Zugwerk 6.0");
    root.writeString("Settings", "LoadDevices", "virtualboard.so");

    zw::auto232::MatchSettings s;
    s.thisPlayer = "Stockfish 16";
    s.remotePlayer = "Fairy-Max";
    s.event = "Auto232 match";
    s.gamesFile = "/home/user/Documents/Velmora/auto232.pgn";
    zw::devices::Auto232Dialog settings(s);
    // The devices page looks for plug-ins in ../zugwerk/devices, relative to the executable's
    // folder.
    const std::filesystem::path stage =
        std::filesystem::path(QApplication::applicationDirPath().toStdString()) / ".." / "zugwerk" /
        "devices";
    zw::devices::DevicesDialog devices(root, {stage});
    // && stops at the first failed save, so the second picture is then skipped and the exit status
    // is 1.
    const bool ok = save(settings, dir, "devices-auto232-settings.png") &&
                    save(devices, dir, "devices-external-devices.png");
    return ok ? 0 : 1;
}
