/*
 * Gives each test a fresh folder named after the test, with the registry redirected into its
 * config subfolder, plus helpers that open the settings root, create the settings key and read a
 * file whole.
 */
#pragma once
// A private registry and folder tree per test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "zw/registry.h"
#include "zw/settings/settings_root.h"

namespace zw::testing {

class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = std::filesystem::path(ZW_TEST_BIN_DIR) / "settings" /
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Removing first drops whatever an earlier run of the same test left, so each test starts
        // from an empty tree.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "config");
        setRegistryDir(root_ / "config");
    }
    SettingsRoot settings() const { return SettingsRoot(currentUser(), "Velmora", "Zugwerk 6.0"); }
    RegKey settingsKey() const {
        RegKey key;
        EXPECT_EQ(currentUser().createKey("Software\\Velmora\\Zugwerk 6.0\\Settings", key), S_OK);
        return key;
    }
    static std::string readAll(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::filesystem::path root_;
};

}  // namespace zw::testing
