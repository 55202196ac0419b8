#pragma once
// The opening-name file: texts keyed by position keys, found by binary search of
// an index sorted by key32 (unsigned), then key16. Little-endian layout:
//   0 magic (1957 or 1999), 2 reserved, 4 index offset, 8 entry count n,
//   12.. NUL-terminated texts, index: n x {key32, key16, text offset}.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zw/partitur/board.h"
#include "zw/status.h"

namespace zw {

inline constexpr std::uint16_t kOpeningMagicNew = 1957;
inline constexpr std::uint16_t kOpeningMagicImport = 1999;
inline constexpr std::size_t kOpeningTextMax = 256;

class OpeningNames {
  public:
    OpeningNames() = default;
    ~OpeningNames();
    OpeningNames(const OpeningNames&) = delete;
    OpeningNames& operator=(const OpeningNames&) = delete;

    const std::string& database() const { return name_; }
    void setDatabase(std::string_view name);

    // Text stored for the keys ("" when absent); E_FAIL when there is no file.
    Status lookup(const PositionKeys& k, std::string& out);
    Status beginEdit();
    Status setText(const PositionKeys& k, std::string_view text);  // S_FALSE outside an edit
    Status endEdit();
    Status cancelEdit();
    bool editing() const { return edit_.has_value(); }

    // The file the name stands for, read and written alike.
    std::filesystem::path resolvedPath() const;
    // "eco.bkx" in the per-user data folder, created when missing.
    static std::filesystem::path compiledPath();
    // The folder that names without a directory are taken from.
    static std::filesystem::path moduleDirectory();

  private:
    struct IndexEntry {
        std::uint32_t key32;
        std::uint16_t key16;
        std::uint32_t offset;
    };
    struct Entry {
        std::uint32_t key32;
        std::uint16_t key16;
        std::string text;
    };
    bool open();
    void close();
    std::optional<std::string> readText(std::uint32_t offset, std::size_t limit);

    std::string name_ = "eco";
    std::FILE* file_ = nullptr;
    bool tried_ = false;
    std::uint16_t magic_ = 0;
    std::vector<IndexEntry> index_;
    std::optional<std::vector<Entry>> edit_;
    std::uint16_t editMagic_ = kOpeningMagicNew;
};

}  // namespace zw
