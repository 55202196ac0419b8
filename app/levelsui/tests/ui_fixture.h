#pragma once
// Offscreen widgets with a private home, and prompts that record instead of asking.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStringList>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "zw/levelsui/messages.h"
#include "zw/registry.h"

namespace zw::levels::testing {

namespace fs = std::filesystem;

inline QApplication& app() {
    static int argc = 1;
    static char name[] = "levelsui_tests";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Never destroyed: at exit it would outlive the input devices QTest made, and
    // crash tearing them down.
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

class UiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        home_ = fs::path(ZW_TEST_BIN_DIR) / "levelsui" /
                (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(home_);
        fs::create_directories(home_ / "config");
        ::setenv("HOME", home_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
        ::setenv("XDG_DOCUMENTS_DIR", (home_ / "documents").c_str(), 1);
        setRegistryDir(home_ / "config");
    }
    // Answers every question with the next of `answers` (No when they run out).
    DialogPrompts recording() {
        return {[this](QWidget*, const QString& q) {
                    questions << q;
                    return !answers.isEmpty() && answers.takeFirst();
                },
                [this](QWidget*, const QString& m) { messages << m; }};
    }

    fs::path home_;
    QStringList questions, messages;
    QList<bool> answers;
};

}  // namespace zw::levels::testing
