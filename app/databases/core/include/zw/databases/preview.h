#pragma once
// A short look into a collection file for the open and new dialogs: its facts
// and the headers of its first games, read without taking the file for writing.
#include <filesystem>
#include <string>
#include <vector>

#include "zw/databases/database_doc.h"

namespace zw::db {

struct PreviewGame {
    std::string white, black, result, date, event;
};

struct Preview {
    DbError error;  // failed(): the file does not open as a collection
    Kind kind = Kind::Library;
    DbInfo info;
    long long games = -1;  // -1: not known yet (a long text file still being counted)
    std::vector<PreviewGame> first;
};

Preview previewDatabase(const std::filesystem::path& path, std::size_t games = 5);

}  // namespace zw::db
