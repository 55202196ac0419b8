#pragma once
// The test process's application, with HOME, XDG_* and the registry in a
// private folder: CTest runs a binary's cases side by side.
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "zw/registry.h"

namespace zw::session {

inline std::filesystem::path testHome() {
    return std::filesystem::path(ZW_TEST_BIN_DIR) / ("session-home-" + std::to_string(::getpid()));
}

inline QApplication& app() {
    static QApplication* a = [] {
        namespace fs = std::filesystem;
        const fs::path root = testHome();
        fs::remove_all(root);
        for (const char* var :
             {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "ZW_REGISTRY_DIR"}) {
            fs::create_directories(root / var);
            ::setenv(var, (root / var).c_str(), 1);
        }
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setRegistryDir(root / "ZW_REGISTRY_DIR");
        static int argc = 1;
        static char arg0[] = "session_tests";
        static char* argv[] = {arg0, nullptr};
        return new QApplication(argc, argv);
    }();
    return *a;
}

}  // namespace zw::session
