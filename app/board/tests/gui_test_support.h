#pragma once
// One QApplication per test binary on the offscreen platform, with every
// folder a program could write to pointed into the build tree.
#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace zw::testing {

inline QApplication& guiApp(const char* name) {
    static QApplication* app = [name] {
        auto root = std::filesystem::path(ZW_TEST_BIN_DIR) / "gui-home" / name;
        std::filesystem::create_directories(root);
        for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                "XDG_STATE_HOME", "ZW_REGISTRY_DIR"}) {
            auto dir = root / var;
            std::filesystem::create_directories(dir);
            ::setenv(var, dir.c_str(), 1);
        }
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char arg0[64];
        std::snprintf(arg0, sizeof arg0, "%s", name);
        static char* argv[] = {arg0, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

}  // namespace zw::testing
