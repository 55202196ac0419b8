#pragma once
// Changes to a text collection since it was opened, kept in memory until one
// save rewrites the file. An entry replaces the original bytes
// [offset, offset + originalLength) by its text; an empty text deletes; entries
// at or behind the file's size are games appended in order.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "zw/databases/text_file.h"

namespace zw::db {

struct Edit {
    std::uint64_t originalLength = 0;
    std::string text;
};

class EditList {
  public:
    explicit EditList(std::uint64_t fileSize = 0) : fileSize_(fileSize) {}

    bool empty() const { return entries_.empty(); }
    const Edit* find(std::uint64_t offset) const;
    // Replaces (or, with an empty text, deletes) the game at `offset`; a game
    // edited before keeps the original length it had first.
    void replace(std::uint64_t offset, std::uint64_t originalLength, std::string text);
    // The offset the appended game gets; none when pointers would overflow.
    bool append(std::string text, std::uint64_t& offset);
    const std::map<std::uint64_t, Edit>& entries() const { return entries_; }
    std::uint64_t fileSize() const { return fileSize_; }

    // Where a game of the old file starts after the edits are written; the
    // offset itself for a deleted game.
    std::uint64_t offsetAfterSave(std::uint64_t oldOffset) const;

    // The new file's bytes through `write`, reading the old ones from `source`;
    // progress(percent) returning false stops. False with `error` on a failure.
    bool writeSpliced(const TextFile& source,
                      const std::function<bool(const char*, std::size_t)>& write,
                      const std::function<bool(int)>& progress, std::string& error) const;

  private:
    std::uint64_t fileSize_;
    std::map<std::uint64_t, Edit> entries_;
};

// Rewrites `path` with the edits applied: a new file beside it, flushed to disk,
// renamed over the old one. On any failure or a stop the old file stays whole.
bool saveEdited(const TextFile& source, const EditList& edits,
                const std::function<bool(int)>& progress, std::string& error);

}  // namespace zw::db
