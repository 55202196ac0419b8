#pragma once
// Finding engines installed in the usual folders: each executable is started
// and asked for UCI, then for the WinBoard protocol; what answers neither is
// not an engine. Runs off the user-interface thread.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zw::enginedialogs {

struct DetectedEngine {
    std::filesystem::path executable;
    int protocol = 0;  // 2 WinBoard (protover 2), 16 UCI
    std::string name;  // as the engine names itself; may be empty
};

// /usr/games, /usr/local/bin and ~/.local/bin.
std::vector<std::filesystem::path> defaultEngineFolders();

// Asks one executable; none when it answered neither protocol in time. The
// child gets no display, so a program with a window cannot open one.
std::optional<DetectedEngine> probeEngine(const std::filesystem::path& executable,
                                          std::chrono::milliseconds timeout);

// Every executable regular file of the folders, in name order; `progress` is
// told each file before it is asked. `cancel` stops between files.
std::vector<DetectedEngine> detectEngines(
    const std::vector<std::filesystem::path>& folders, std::chrono::milliseconds timeout,
    const std::function<void(const std::filesystem::path&)>& progress = {},
    const std::atomic<bool>* cancel = nullptr);

}  // namespace zw::enginedialogs
