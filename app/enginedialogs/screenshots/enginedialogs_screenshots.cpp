// Writes PNGs of the engine dialogs: Select Engine over the shipped engine
// list, the import wizard's three pages for Fairy-Max, and Stockfish's advanced
// settings. enginedialogs_screenshots FOLDER STAGE_DIR
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "zw/component.h"
#include "zw/enginedialogs/advanced_settings_dialog.h"
#include "zw/enginedialogs/import_wizard.h"
#include "zw/enginedialogs/select_engine_dialog.h"
#include "zw/enginehost/engine_host.h"
#include "zw/enginehost/error_log.h"
#include "zw/profile_file.h"
#include "zw/qt/qt_apartment.h"
#include "zw/registry.h"

namespace fs = std::filesystem;

namespace {

bool save(QWidget& w, const QString& path) {
    w.show();
    QApplication::processEvents();
    const bool ok = w.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: enginedialogs_screenshots FOLDER STAGE_DIR\n");
        return 2;
    }
    const QString folder = argv[1];
    const fs::path stage = argv[2];
    const fs::path home = fs::temp_directory_path() / "zw_enginedialogs_screenshots";
    fs::remove_all(home);
    for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "ZW_REGISTRY_DIR"}) {
        fs::create_directories(home / var);
        ::setenv(var, (home / var).c_str(), 1);
    }
    zw::setRegistryDir(home / "ZW_REGISTRY_DIR");
    zw::setErrorLogFolder(home);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QDir().mkpath(folder);
    const fs::path profiles = home / "engines";
    fs::create_directories(profiles);
    std::error_code ec;
    fs::copy_file(stage / "relayon.ini", profiles / "relayon.ini", ec);
    bool ok = true;

    const zw::EngineChoice stockfish{zw::CLSID_CChessRelayon6.toString(), "Stockfish"};
    {
        zw::enginedialogs::SelectEngineDialog dialog(profiles, stockfish);
        ok = save(dialog, folder + "/select_engine.png") && ok;
    }
    {
        zw::enginedialogs::ImportWizard wizard(profiles, "/usr/games/fairymax");
        wizard.preset(2, "Fairy-Max 5.0b");
        wizard.resize(520, 380);
        for (int page = 1; page <= 3; ++page) {
            ok = save(wizard, folder + QStringLiteral("/import_wizard_page%1.png").arg(page)) && ok;
            wizard.next();
        }
    }
    if (zw::registerServer(stage / "librelayon.so") == zw::S_OK &&
        fs::exists("/usr/games/stockfish")) {
        auto apartment = zw::QtApartment::create();
        zw::EngineHost host(apartment);
        zw::EngineSetup setup;
        setup.profileDir = profiles;
        if (host.load(stockfish, setup) == zw::S_OK) {
            zw::ComPtr<zw::IChessExtProp> props;
            host.engine()->queryInterface(zw::IChessExtProp::IID, props.putVoid());
            zw::enginedialogs::AdvancedSettingsDialog dialog(props,
                                                             QString::fromStdString(host.name()));
            dialog.resize(520, 640);
            ok = save(dialog, folder + "/advanced_settings_stockfish.png") && ok;
        } else {
            std::fprintf(stderr, "Stockfish did not start: %s\n", host.lastError().c_str());
            ok = false;
        }
        host.release();
    }
    return ok ? 0 : 1;
}
