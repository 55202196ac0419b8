#pragma once
// Importing an engine executable: the answers of the import wizard written as
// the adapter's profile of a relayon.ini section.
#include <filesystem>
#include <string>
#include <vector>

#include "zw/status.h"

namespace zw::enginedialogs {

struct ImportRequest {
    std::string key;  // the relayon.ini section
    std::filesystem::path executable;
    std::string nameRev;
    int protocol = 2;  // 0, 1, 2 or 16 (UCI)
    bool setPosition = true;
    bool analyse = true;
    bool ponder = true;
    bool invertScore = false;
};

// The sections of relayon.ini, for picking a key to overwrite.
std::vector<std::string> profileKeys(const std::filesystem::path& profileDir);
// Why a key cannot name a section; empty when it can. Keys become section
// headers, so brackets, line breaks and control characters are refused.
std::string profileKeyError(const std::string& key);
// The engine brings its own profile file: only its path is recorded.
bool hasOwnProfile(const std::filesystem::path& executable);
// A key proposed for an executable: its file name, made acceptable.
std::string suggestedKey(const std::filesystem::path& executable);

// Writes the key's section (atomically, replacing an earlier one). `error` gets
// a sentence for the user on failure.
Status importEngine(const std::filesystem::path& profileDir, const ImportRequest& request,
                    std::string* error = nullptr);

}  // namespace zw::enginedialogs
