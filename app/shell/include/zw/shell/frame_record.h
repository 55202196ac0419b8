#pragma once
// The main frame's own record in a layout file: placement, background and style.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "zw/status.h"

namespace zw::shell {

inline constexpr std::uint16_t FRAME_RECORD_MAGIC = 16967;
inline constexpr std::uint16_t FRAME_RECORD_VERSION = 2;

struct Rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Rect&) const = default;
};

// The 44 bytes of a window placement: length, flags, show command, minimised and
// maximised positions, normal rectangle.
struct WindowPlacement {
    std::int32_t length = 44;
    std::int32_t flags = 0;
    std::int32_t showCommand = 1;  // 1 normal, 2 minimised, 3 maximised
    std::int32_t minX = -1, minY = -1, maxX = -1, maxY = -1;
    Rect normal;
    bool operator==(const WindowPlacement&) const = default;
};

enum class WallpaperMode : std::uint16_t { Tile = 0, Center = 1, Stretch = 2 };

struct FrameRecord {
    WindowPlacement placement;
    std::int32_t background = -1;  // 0x00BBGGRR; -1 the desktop's workspace colour
    WallpaperMode wallpaperMode = WallpaperMode::Tile;
    std::string wallpaper;  // empty: none
    std::int32_t style = 0;
    bool hasStyle = true;  // false for records written before the style existed

    // A wallpaper inside layoutDir is stored by its bare name.
    std::string encode(const std::filesystem::path& layoutDir = {}) const;
    // E_INVALIDARG for a truncated record or version 0. The old form without the
    // magic holds only a placement.
    static Status decode(std::string_view bytes, FrameRecord& out,
                         const std::filesystem::path& layoutDir = {});
};

}  // namespace zw::shell
