#pragma once
// Copying the games of a document (all, or those passing its filter) into another
// collection of any kind.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "zw/databases/database_doc.h"

namespace zw::db {

struct ExportResult {
    DbError error;          // failed() when the export did not complete
    std::size_t games = 0;  // written
    bool stopped = false;
};

// `perGame` is called after every game with the count so far; false stops the
// export. `describe` gives the description of a target that must be created
// (nullopt: the user cancelled). Text targets are written beside and renamed
// over the target at the end, so a stopped or failed export leaves them as they
// were; so is a new library target. An existing library target keeps the games
// committed before a stop, in batches. The source is held (access()) for one step
// at a time, so this may run on a worker thread while the window reads rows;
// `perGame` and `describe` are then called on that thread.
ExportResult exportTo(DatabaseDoc& source, const std::filesystem::path& target, bool useFilter,
                      const std::function<bool(std::size_t)>& perGame,
                      const std::function<std::optional<std::string>()>& describe);

// True when both paths name the same file (also through links).
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace zw::db
