/*
 * Reads and writes a layout file as a flat sequence of records, each a little-endian length, a
 * zero word, a fixed-size NUL-terminated name and a payload. parse and serialize convert between
 * bytes and records; load and save add file access, and save writes atomically. A VERSION_RECORD
 * payload holds version and window size, which acceptedFor checks against the screen.
 * openStartLayout tries the current layout, then a width-based default.
 */
#include "zw/shell/layout_file.h"

#include <cstring>
#include <fstream>

#include "zw/atomic_file.h"
#include "zw/shell/binary_io.h"

namespace zw::shell {

Status LayoutFile::parse(std::string_view bytes, LayoutFile& out) {
    // Records collect in a local object and out is assigned only on success, so malformed input
    // leaves out untouched.
    LayoutFile file;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        if (bytes.size() - pos < 4) return E_INVALIDARG;
        const std::int32_t length = readLe32(bytes.data() + pos);
        // A zero length ends the list; any bytes after it are ignored.
        if (length == 0) break;
        if (bytes.size() - pos < LAYOUT_HEADER_SIZE) return E_INVALIDARG;
        // The length includes the header, so requiring at least the header size keeps pos
        // advancing, and it must fit in the remaining bytes.
        if (length < static_cast<std::int32_t>(LAYOUT_HEADER_SIZE) ||
            static_cast<std::size_t>(length) > bytes.size() - pos)
            return E_INVALIDARG;
        if (readLe32(bytes.data() + pos + 4) != 0) return E_INVALIDARG;
        const char* name = bytes.data() + pos + 8;
        // The name needs a NUL inside its fixed field; bytes after the NUL are dropped.
        const void* nul = std::memchr(name, '\0', LAYOUT_NAME_SIZE);
        if (nul == nullptr) return E_INVALIDARG;
        LayoutRecord record;
        record.name.assign(name, static_cast<const char*>(nul));
        record.payload = std::string(bytes.substr(
            pos + LAYOUT_HEADER_SIZE, static_cast<std::size_t>(length) - LAYOUT_HEADER_SIZE));
        file.records_.push_back(std::move(record));
        pos += static_cast<std::size_t>(length);
    }
    out = std::move(file);
    return S_OK;
}

std::string LayoutFile::serialize() const {
    std::string out;
    for (const LayoutRecord& r : records_) {
        appendLe32(out, static_cast<std::int32_t>(LAYOUT_HEADER_SIZE + r.payload.size()));
        appendLe32(out, 0);
        char name[LAYOUT_NAME_SIZE] = {};
        // Names are cut to LAYOUT_NAME_SIZE - 1 bytes and zero-padded, so parse always finds the
        // terminator.
        std::memcpy(name, r.name.data(), std::min(r.name.size(), LAYOUT_NAME_SIZE - 1));
        out.append(name, LAYOUT_NAME_SIZE);
        out += r.payload;
    }
    return out;
}

Status LayoutFile::load(const std::filesystem::path& file, LayoutFile& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return static_cast<Status>(0x80070002u);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // The size is checked against MAX_LAYOUT_FILE before the whole file is read into memory.
    if (size < 0 || static_cast<std::uint64_t>(size) > MAX_LAYOUT_FILE) return E_INVALIDARG;
    in.seekg(0);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes.data(), size)) return E_FAIL;
    return parse(bytes, out);
}

Status LayoutFile::save(const std::filesystem::path& file) const {
    return writeFileAtomically(file, serialize());
}

const LayoutRecord* LayoutFile::find(std::string_view name) const {
    for (const LayoutRecord& r : records_)
        if (r.name == name) return &r;
    return nullptr;
}

void LayoutFile::add(std::string name, std::string payload) {
    if (name.size() >= LAYOUT_NAME_SIZE) name.resize(LAYOUT_NAME_SIZE - 1);
    records_.push_back({std::move(name), std::move(payload)});
}

std::optional<LayoutVersion> LayoutFile::version() const {
    const LayoutRecord* r = find(VERSION_RECORD);
    // Three 32-bit words are needed: version, width and height; a shorter payload counts as no
    // version.
    if (r == nullptr || r->payload.size() < 12) return std::nullopt;
    return LayoutVersion{readLe32(r->payload.data()), readLe32(r->payload.data() + 4),
                         readLe32(r->payload.data() + 8)};
}

bool LayoutFile::acceptedFor(int screenWidth, int screenHeight) const {
    auto v = version();
    if (!v || v->version != LAYOUT_VERSION) return false;
    // Up to a tenth over the screen is allowed; on 1024x768, widths up to 1126 and heights up to
    // 844 pass.
    const std::int64_t w = v->width, h = v->height;
    return w <= screenWidth + screenWidth / 10 && h <= screenHeight + screenHeight / 10;
}

std::string versionPayload(int windowWidth, int windowHeight, int screenWidth, int screenHeight) {
    std::string out;
    appendLe32(out, LAYOUT_VERSION);
    // Clamping the stored size to the screen lets a layout saved here pass acceptedFor on the same
    // screen.
    appendLe32(out, std::min(windowWidth, screenWidth));
    appendLe32(out, std::min(windowHeight, screenHeight));
    return out;
}

std::string defaultLayoutName(int screenWidth) {
    // Example: width 1280 picks the 1024 file, 900 the 800 file, and anything under 800 the 640
    // file.
    if (screenWidth >= 1024) return "DefLayout1024.lay";
    if (screenWidth >= 800) return "DefLayout800.lay";
    return "DefLayout640.lay";
}

std::optional<LayoutFile> openStartLayout(const std::filesystem::path& customDir,
                                          const std::filesystem::path& layoutDir, int screenWidth,
                                          int screenHeight, std::filesystem::path* chosen) {
    // A candidate that fails to load or is rejected for the screen falls through to the next;
    // chosen is set only on success.
    const std::filesystem::path candidates[] = {customDir / "CurLayout.lay",
                                                layoutDir / defaultLayoutName(screenWidth)};
    for (const auto& path : candidates) {
        LayoutFile file;
        if (succeeded(LayoutFile::load(path, file)) &&
            file.acceptedFor(screenWidth, screenHeight)) {
            if (chosen) *chosen = path;
            return file;
        }
    }
    return std::nullopt;
}

}  // namespace zw::shell
