#pragma once
// Window layout files ("*.lay"): a sequence of records, each a 72-byte header
// (int32 total length with the header, int32 0, a zero-terminated name in 64
// bytes) and its payload, little-endian. Reading is bounded at every step: a
// damaged file is rejected, never looped on or read past its end.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zw/status.h"

namespace zw::shell {

inline constexpr std::size_t LAYOUT_HEADER_SIZE = 72;
inline constexpr std::size_t LAYOUT_NAME_SIZE = 64;
inline constexpr std::int32_t LAYOUT_VERSION = 256;
inline constexpr const char* VERSION_RECORD = "VERSIONINFORECORD";
inline constexpr const char* FRAME_RECORD = "Frame";
inline constexpr const char* TOOLBARS_RECORD = "BCGToolBars";
// Layout files larger than this are not layouts: nothing we write comes close.
inline constexpr std::size_t MAX_LAYOUT_FILE = 16u << 20;

struct LayoutRecord {
    std::string name;
    std::string payload;
};

struct LayoutVersion {
    std::int32_t version = LAYOUT_VERSION;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

class LayoutFile {
  public:
    // E_INVALIDARG for a record shorter than its header or longer than what is
    // left, a name without its terminator in 64 bytes, a non-zero second word, or
    // trailing bytes too short for a header. A zero length ends the walk.
    static Status parse(std::string_view bytes, LayoutFile& out);
    std::string serialize() const;

    static Status load(const std::filesystem::path& file, LayoutFile& out);
    Status save(const std::filesystem::path& file) const;  // atomic

    // The first record of that name (names compare exactly, as written).
    const LayoutRecord* find(std::string_view name) const;
    void add(std::string name, std::string payload);

    std::optional<LayoutVersion> version() const;
    // Version 256 with width and height at most the screen's plus a tenth.
    bool acceptedFor(int screenWidth, int screenHeight) const;

    const std::vector<LayoutRecord>& records() const { return records_; }

  private:
    std::vector<LayoutRecord> records_;
};

// The version record's payload, the main window's size limited to the screen.
std::string versionPayload(int windowWidth, int windowHeight, int screenWidth, int screenHeight);

// "DefLayout1024.lay", "DefLayout800.lay" or "DefLayout640.lay" by screen width.
std::string defaultLayoutName(int screenWidth);

// The layout to open at start-up: CurLayout.lay in customDir when it loads and is
// accepted, else the default layout for the screen in layoutDir when that is;
// nullopt means built-in defaults. `chosen` names the file taken.
std::optional<LayoutFile> openStartLayout(const std::filesystem::path& customDir,
                                          const std::filesystem::path& layoutDir, int screenWidth,
                                          int screenHeight,
                                          std::filesystem::path* chosen = nullptr);

}  // namespace zw::shell
