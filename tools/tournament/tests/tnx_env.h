#pragma once
// Every test of the tool gets private registry, config, data and home folders.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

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

// Ends the process when a test outlives `bound`: a thread stuck in a call runs no
// timer of its apartment, so only another thread can turn a hang into a failure.
// `beforeExit` (on the watchdog's thread) may end the test's child processes.
class Watchdog {
  public:
    explicit Watchdog(std::chrono::seconds bound, std::function<void()> beforeExit = {})
        : name_(::testing::UnitTest::GetInstance()->current_test_info()->name()),
          thread_([this, bound, beforeExit = std::move(beforeExit)] {
              std::unique_lock lock(mutex_);
              if (cv_.wait_for(lock, bound, [this] { return done_; })) return;
              std::fprintf(stderr, "%s: still running after %lld s; ending the test program\n",
                           name_.c_str(), static_cast<long long>(bound.count()));
              std::fflush(stderr);
              if (beforeExit) beforeExit();
              std::abort();
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

  private:
    std::string name_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;  // last: starts once the members it reads exist
};

}  // namespace zw::tnx::testing
