/*
 * Gives each test a private home folder named after its suite and test. HOME, the XDG config, data
 * and documents variables and the registry all point into it, so no real user's files are touched.
 * The binary-mode file helpers keep line endings exact for comparisons.
 */
#pragma once
// A private home per test: registry, XDG folders and HOME point below the build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "zw/registry.h"

namespace zw::levels::testing {

namespace fs = std::filesystem;

class LevelsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        home_ = fs::path(ZW_TEST_BIN_DIR) / "levels" /
                (std::string(info->test_suite_name()) + "." + info->name());
        // Wiped first so files from an earlier run of the same test cannot leak in.
        fs::remove_all(home_);
        fs::create_directories(home_ / "config");
        ::setenv("HOME", home_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
        ::setenv("XDG_DOCUMENTS_DIR", (home_ / "documents").c_str(), 1);
        setRegistryDir(home_ / "config");
    }
    static void writeFile(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    static std::string readFile(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path home_;
};

}  // namespace zw::levels::testing
