/*
 * Gives each test a fresh directory tree named after its suite and test under the test binary
 * folder. It points HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and the registry into that tree and
 * offers helpers to write and read files as raw bytes.
 */
#pragma once
// A private home, registry and data tree per test; nothing touches the real home.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "zw/registry.h"

namespace zw::shell::testing {

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = std::filesystem::path(ZW_TEST_BIN_DIR) / "shell" /
                (std::string(info->test_suite_name()) + "." + info->name());
        // Removing the tree first keeps files from an earlier run from changing a result.
        std::filesystem::remove_all(root_);
        for (const char* d : {"home", "config", "data", "registry"})
            std::filesystem::create_directories(root_ / d);
        // setenv changes the whole process, so any code under test that reads these variables sees
        // the fixture's folders.
        setenv("HOME", (root_ / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        setRegistryDir(root_ / "registry");
    }

    static void write(const std::filesystem::path& p, std::string_view text) {
        // Missing parent folders are created, and the text is written byte for byte in binary
        // mode.
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    static std::string read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::filesystem::path root_;
};

}  // namespace zw::shell::testing
