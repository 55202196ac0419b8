/*
 * Writes the frame window's saved state (placement, background, wallpaper and style) as a
 * little-endian byte record and reads it back. decode also accepts an older record that holds only
 * a bare placement, recognised by the missing magic number, and version 1 records that have no
 * style.
 */
#include "zw/shell/frame_record.h"

#include "zw/shell/binary_io.h"

namespace zw::shell {
namespace {

// Eleven 32-bit fields in a fixed order, which readPlacement must match exactly.
void appendPlacement(std::string& out, const WindowPlacement& p) {
    for (std::int32_t v : {p.length, p.flags, p.showCommand, p.minX, p.minY, p.maxX, p.maxY,
                           p.normal.left, p.normal.top, p.normal.right, p.normal.bottom})
        appendLe32(out, v);
}

bool readPlacement(ByteReader& in, WindowPlacement& p) {
    for (std::int32_t* v : {&p.length, &p.flags, &p.showCommand, &p.minX, &p.minY, &p.maxX, &p.maxY,
                            &p.normal.left, &p.normal.top, &p.normal.right, &p.normal.bottom})
        if (!in.le32(*v)) return false;
    return true;
}

// Length-prefixed text: one byte below 0xFF, else 0xFF and 16 bits below 0xFFFF,
// else 0xFFFF and 32 bits.
void appendText(std::string& out, std::string_view text) {
    // A length of exactly 0xFF already needs the longer form, because that byte marks it. For
    // example, 300 is stored as FF 2C 01.
    if (text.size() < 0xFF) {
        out += static_cast<char>(text.size());
    } else if (text.size() < 0xFFFF) {
        out += '\xFF';
        appendLe16(out, static_cast<std::uint16_t>(text.size()));
    } else {
        out += '\xFF';
        appendLe16(out, 0xFFFF);
        appendLe32(out, static_cast<std::int32_t>(text.size()));
    }
    out += text;
}

bool readText(ByteReader& in, std::string& out) {
    std::string first;
    if (!in.bytes(1, first)) return false;
    std::size_t length = static_cast<unsigned char>(first[0]);
    if (length == 0xFF) {
        std::uint16_t l16 = 0;
        if (!in.le16(l16)) return false;
        length = l16;
        if (l16 == 0xFFFF) {
            std::int32_t l32 = 0;
            // A negative 32-bit length is refused rather than read as a huge size.
            if (!in.le32(l32) || l32 < 0) return false;
            length = static_cast<std::size_t>(l32);
        }
    }
    return in.bytes(length, out);
}

}  // namespace

std::string FrameRecord::encode(const std::filesystem::path& layoutDir) const {
    std::string out;
    appendLe16(out, FRAME_RECORD_MAGIC);
    appendLe16(out, FRAME_RECORD_VERSION);
    appendPlacement(out, placement);
    appendLe32(out, background);
    appendLe16(out, static_cast<std::uint16_t>(wallpaperMode));
    std::string stored = wallpaper;
    // A wallpaper lying directly in the layout folder is stored by file name only, so it resolves
    // against whatever layout folder decode is given.
    if (!stored.empty() && !layoutDir.empty()) {
        std::filesystem::path p(stored);
        if (p.parent_path().lexically_normal() == layoutDir.lexically_normal())
            stored = p.filename().string();
    }
    appendText(out, stored);
    appendLe32(out, style);
    return out;
}

Status FrameRecord::decode(std::string_view bytes, FrameRecord& out,
                           const std::filesystem::path& layoutDir) {
    ByteReader in(bytes);
    FrameRecord r;
    std::uint16_t magic = 0;
    if (!in.le16(magic)) return E_INVALIDARG;
    // Without the magic, the buffer is read as an old record holding only a placement. Every other
    // field keeps its default, and hasStyle is false.
    if (magic != FRAME_RECORD_MAGIC) {
        ByteReader old(bytes);
        if (!readPlacement(old, r.placement)) return E_INVALIDARG;
        r.hasStyle = false;
        out = r;
        return S_OK;
    }
    std::uint16_t version = 0;
    if (!in.le16(version) || version == 0) return E_INVALIDARG;
    std::uint16_t mode = 0;
    if (!readPlacement(in, r.placement) || !in.le32(r.background) || !in.le16(mode) ||
        !readText(in, r.wallpaper))
        return E_INVALIDARG;
    // An unknown wallpaper mode falls back to Tile instead of failing the record.
    r.wallpaperMode = mode <= 2 ? static_cast<WallpaperMode>(mode) : WallpaperMode::Tile;
    r.hasStyle = version >= 2;
    if (r.hasStyle && !in.le32(r.style)) return E_INVALIDARG;
    if (!r.wallpaper.empty() && !layoutDir.empty() &&
        std::filesystem::path(r.wallpaper).is_relative())
        r.wallpaper = (layoutDir / r.wallpaper).string();
    // `out` is written only on success; on any error it is left untouched.
    out = r;
    return S_OK;
}

}  // namespace zw::shell
