#pragma once
// Points the registry, XDG folders and HOME of the process at a fresh folder, so
// nothing a test does reaches the real home.
#include <cstdlib>
#include <filesystem>

#include "zw/enginehost/error_log.h"
#include "zw/registry.h"

namespace zw::test {

inline void usePrivateHome(const std::filesystem::path& dir) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "config");
    std::filesystem::create_directories(dir / "data");
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    setenv("ZW_REGISTRY_DIR", (dir / "config").c_str(), 1);
    setRegistryDir(dir / "config");
    setErrorLogFolder(dir);
}

}  // namespace zw::test
