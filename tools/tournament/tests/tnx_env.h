#pragma once
// Every test of the tool gets private registry, config, data and home folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zw::tnx::testing {

namespace fs = std::filesystem;

inline fs::path privateHome() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path root = fs::path(ZW_TEST_BIN_DIR) / "tnx" /
                    (std::string(info->test_suite_name()) + "." + info->name());
    fs::remove_all(root);
    fs::create_directories(root / "config");
    fs::create_directories(root / "data");
    ::setenv("ZW_REGISTRY_DIR", (root / "config").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("HOME", root.c_str(), 1);
    ::setenv("TMPDIR", root.c_str(), 1);
    // No desktop keyring: secrets go to the private file inside this folder.
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    return root;
}

inline std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void writeAll(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

}  // namespace zw::tnx::testing
