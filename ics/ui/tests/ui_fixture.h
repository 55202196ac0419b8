/*
 * Supplies one offscreen QApplication shared by every test and a fresh home folder per test.
 * home() points HOME, the XDG folders and the registry variable at that folder, so settings one
 * test writes never reach another.
 */
#pragma once
// The application and a private home folder for the console's window tests.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>

namespace zw::ics::testing {

inline QApplication& app() {
    static int argc = 1;
    static char name[] = "ics_ui_tests";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);  // no display needed
    // argc and argv are static because QApplication keeps referring to them. The application is
    // created once, on the first call, and never deleted.
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

inline std::filesystem::path home() {
    auto d = std::filesystem::path(ZW_TEST_BIN_DIR) / "ics_ui" /
             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Removing first clears whatever an earlier run of the same test left behind.
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    setenv("HOME", d.c_str(), 1);
    setenv("XDG_CONFIG_HOME", d.c_str(), 1);
    setenv("XDG_DATA_HOME", d.c_str(), 1);
    setenv("ZW_REGISTRY_DIR", (d / "registry").c_str(), 1);
    return d;
}

}  // namespace zw::ics::testing
