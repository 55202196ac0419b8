/*
 * Gives each test its own folder tree under the test binary folder and points HOME, the XDG
 * folders and the registry at it, so tests neither see nor change the real user settings. SetUp
 * prepares the tree for a frame inside the test process. childEnvironment hands the same folders
 * to a child program. curLayout and read let a test check the files written there.
 */
#pragma once
// A private home, registry and document tree per test.
#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "zw/registry.h"

namespace zw::frame::testing {

class FrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Named Suite.Test and removed before being created, so leftovers of an earlier run cannot
        // leak into this one.
        root_ = std::filesystem::path(ZW_TEST_BIN_DIR) / "frame" /
                (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(root_);
        for (const char* d : {"home", "config", "data", "registry", "runtime"})
            std::filesystem::create_directories(root_ / d);
        // owner_all is mode 0700, which the XDG specification requires of XDG_RUNTIME_DIR.
        std::filesystem::permissions(root_ / "runtime", std::filesystem::perms::owner_all);
        setenv("HOME", (root_ / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
        // Unset so that the documents folder is not taken from the caller's environment.
        unsetenv("XDG_DOCUMENTS_DIR");
        setRegistryDir(root_ / "registry");
    }

    // The environment of a child program: the same private folders.
    QProcessEnvironment childEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", QString::fromStdString((root_ / "home").string()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((root_ / "config").string()));
        env.insert("XDG_DATA_HOME", QString::fromStdString((root_ / "data").string()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString((root_ / "runtime").string()));
        // A child process gets the registry folder through this variable instead of through
        // setRegistryDir.
        env.insert("ZW_REGISTRY_DIR", QString::fromStdString((root_ / "registry").string()));
        env.remove("XDG_DOCUMENTS_DIR");
        // The offscreen platform lets the child run without a display; the trace variable makes it
        // print its start-up milestones.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ZW_STARTUP_TRACE", "1");
        return env;
    }

    std::filesystem::path curLayout() const {
        return root_ / "home" / "Documents" / "Velmora" / "layouts" / "CurLayout.lay";
    }

    static std::string read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::filesystem::path root_;
};

}  // namespace zw::frame::testing
