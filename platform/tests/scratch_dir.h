/*
 * ScratchDir creates a unique directory with mkdtemp under TMPDIR, or under /tmp when TMPDIR is
 * unset or empty, and removes the whole tree when it is destroyed. It cannot be copied, so exactly
 * one owner removes it. readWholeFile and writeWholeFile move bytes in binary mode without newline
 * translation. EnvOverride remembers each variable's value from before the test so its destructor
 * can put it back.
 */
#pragma once
// Test helpers: a fresh directory removed afterwards, whole-file I/O, and
// environment variables set for one test.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace zw::testing {

class ScratchDir {
  public:
    ScratchDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/zwtest-XXXXXX";
        // mkdtemp rewrites the XXXXXX in the buffer in place. Aborting is the only outcome when
        // the directory cannot be made.
        if (!::mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

inline std::string readWholeFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeWholeFile(const std::filesystem::path& p, const std::string& text) {
    // Missing parent folders are created first, so a test can write a file into a hive folder that
    // does not exist yet.
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Sets environment variables for one test and restores them afterwards.
class EnvOverride {
  public:
    void set(const char* name, const std::optional<std::string>& value) {
        // Only the first set of a name records the old value, so calling set several times still
        // restores the value from before the test.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            // nullopt records that the variable was unset, so the destructor unsets it rather than
            // setting it to an empty string.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~EnvOverride() {
        for (auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace zw::testing
