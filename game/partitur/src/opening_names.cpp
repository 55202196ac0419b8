/*
 * Serves opening texts from a file whose index open reads into memory once, while texts are read
 * on demand by seeking to their offsets. A failed open is remembered in tried_ until the database
 * name changes or an edit begins or ends. beginEdit loads every text into a vector sorted by key,
 * which lookup and setText then use instead of the file. endEdit writes a complete new file beside
 * the target and renames it into place, and cancelEdit drops the vector.
 */
#include "zw/partitur/opening_names.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <system_error>

#include "zw/component_server.h"
#include "zw/known_folders.h"

namespace zw {

namespace fs = std::filesystem;

namespace {

// Header: magic, reserved, index offset, entry count; an index entry is key32 (4), key16 (2) and
// text offset (4).
constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kIndexEntrySize = 10;

std::uint16_t getU16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t getU32(const unsigned char* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}
void putU16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
void putU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The index order: key32 unsigned first, key16 only on equal key32.
bool keyLess(std::uint32_t a32, std::uint16_t a16, std::uint32_t b32, std::uint16_t b16) {
    return a32 != b32 ? a32 < b32 : a16 < b16;
}

bool isFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

}  // namespace

OpeningNames::~OpeningNames() {
    close();
}

// During an edit the file is already closed by beginEdit; resetting tried_ lets the next open try
// the new name.
void OpeningNames::setDatabase(std::string_view name) {
    if (!editing()) close();
    tried_ = false;
    name_ = std::string(name);
}

fs::path OpeningNames::moduleDirectory() {
    return thisModulePath().parent_path();
}

// Without a data folder, or when it cannot be created, the bare name "eco.bkx" is returned,
// relative to the current directory.
fs::path OpeningNames::compiledPath() {
    // The book manager compiles its opening import to the same place.
    fs::path dir;
    if (failed(userDataFolder(dir))) return "eco.bkx";
    dir /= "folianto";
    if (failed(createDirectories(dir))) return "eco.bkx";
    return dir / "eco.bkx";
}

// For the name "eco": eco.bkx beside the module, unless eco.pgn or eco.txt exists there and the
// compiled file exists too. "x.bkx" is itself; any other extension stands for the compiled file.
fs::path OpeningNames::resolvedPath() const {
    fs::path base =
        name_.find('/') == std::string::npos ? moduleDirectory() / name_ : fs::path(name_);
    if (!base.has_extension()) {
        fs::path pgn = base, txt = base, bkx = base;
        pgn += ".pgn";
        txt += ".txt";
        bkx += ".bkx";
        if (isFile(pgn) || isFile(txt)) {
            fs::path compiled = compiledPath();
            if (isFile(compiled)) return compiled;
        }
        return bkx;
    }
    // A compiled file named directly is that file; a source file stands for its compilation.
    if (base.extension() == ".bkx") return base;
    return compiledPath();
}

// Only one attempt per reset of tried_: every failure, including each fail call, leaves tried_
// true, so later lookups return E_FAIL without touching the disk.
bool OpeningNames::open() {
    if (file_) return true;
    if (tried_) return false;
    tried_ = true;
    fs::path base =
        name_.find('/') == std::string::npos ? moduleDirectory() / name_ : fs::path(name_);
    // A source file named directly must exist; its compiled file is not used on its own.
    if (base.has_extension() && base.extension() != ".bkx" && !isFile(base)) return false;
    fs::path path = resolvedPath();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char hdr[kHeaderSize];
    auto fail = [&](const char* why) {
        std::cerr << "partitur: opening-name file " << path << " ignored: " << why << '\n';
        std::fclose(f);
        return false;
    };
    if (std::fread(hdr, 1, kHeaderSize, f) != kHeaderSize) return fail("short header");
    std::uint16_t magic = getU16(hdr);
    if (magic != kOpeningMagicNew && magic != kOpeningMagicImport) return fail("bad magic");
    std::uint32_t at = getU32(hdr + 4), n = getU32(hdr + 8);
    if (std::fseek(f, 0, SEEK_END) != 0) return fail("cannot seek");
    long size = std::ftell(f);
    // The index offset must lie in the file and n entries must fit after it; dividing the
    // remaining bytes avoids overflowing n times 10. With 1000 bytes and the index at 900, at most
    // 10 entries pass.
    if (size < 0 || at > static_cast<unsigned long>(size) ||
        n > (static_cast<unsigned long>(size) - at) / kIndexEntrySize)
        return fail("index outside the file");
    std::vector<unsigned char> raw(std::size_t{n} * kIndexEntrySize);
    if (std::fseek(f, static_cast<long>(at), SEEK_SET) != 0 ||
        std::fread(raw.data(), 1, raw.size(), f) != raw.size())
        return fail("index unreadable");
    index_.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const unsigned char* p = raw.data() + std::size_t{i} * kIndexEntrySize;
        index_[i] = IndexEntry{getU32(p), getU16(p + 4), getU32(p + 6)};
    }
    file_ = f;
    magic_ = magic;
    return true;
}

void OpeningNames::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    index_.clear();
    magic_ = 0;
}

// Stops at limit bytes, a NUL or end of file; a text cut by end of file is returned as far as
// read, and only a failed seek gives nullopt.
std::optional<std::string> OpeningNames::readText(std::uint32_t offset, std::size_t limit) {
    if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return std::nullopt;
    std::string s;
    int c;
    while (s.size() < limit && (c = std::fgetc(file_)) != EOF && c != 0)
        s.push_back(static_cast<char>(c));
    return s;
}

// During an edit the in-memory entries answer, trimmed to 256 bytes; absent keys give S_OK with
// empty out in both modes. The file's binary search relies on its index being sorted as stored.
Status OpeningNames::lookup(const PositionKeys& k, std::string& out) {
    out.clear();
    if (edit_) {
        auto it = std::lower_bound(edit_->begin(), edit_->end(), k,
                                   [](const Entry& e, const PositionKeys& key) {
                                       return keyLess(e.key32, e.key16, key.key32, key.key16);
                                   });
        if (it != edit_->end() && it->key32 == k.key32 && it->key16 == k.key16)
            out = it->text.substr(0, kOpeningTextMax);
        return S_OK;
    }
    if (!open()) return E_FAIL;
    auto it = std::lower_bound(index_.begin(), index_.end(), k,
                               [](const IndexEntry& e, const PositionKeys& key) {
                                   return keyLess(e.key32, e.key16, key.key32, key.key16);
                               });
    if (it == index_.end() || it->key32 != k.key32 || it->key16 != k.key16) return S_OK;
    auto text = readText(it->offset, kOpeningTextMax);
    if (!text) return E_FAIL;
    out = std::move(*text);
    return S_OK;
}

// The file is closed and reopened so the edit starts from its current contents, read without a
// length limit. The file's magic is kept; with no file the edit starts empty under 1957.
// stable_sort orders entries even when the stored index is not, keeping duplicates in file order.
// A read failure returns E_FAIL with no edit begun.
Status OpeningNames::beginEdit() {
    if (edit_) return S_FALSE;  // an edit under way keeps its changes
    close();
    tried_ = false;
    std::vector<Entry> entries;
    editMagic_ = kOpeningMagicNew;
    if (open()) {
        entries.reserve(index_.size());
        for (const auto& ie : index_) {
            auto text = readText(ie.offset, SIZE_MAX);
            if (!text) {
                close();
                return E_FAIL;
            }
            entries.push_back(Entry{ie.key32, ie.key16, std::move(*text)});
        }
        editMagic_ = magic_;
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return keyLess(a.key32, a.key16, b.key32, b.key16);
        });
    }
    // The file stays closed for the whole edit; tried_ is reset so it can be reopened afterwards.
    close();
    tried_ = false;
    edit_ = std::move(entries);
    return S_OK;
}

// Inserting at lower_bound keeps the vector sorted; with duplicate keys the first one is replaced.
Status OpeningNames::setText(const PositionKeys& k, std::string_view text) {
    if (!edit_) return S_FALSE;
    auto it = std::lower_bound(edit_->begin(), edit_->end(), k,
                               [](const Entry& e, const PositionKeys& key) {
                                   return keyLess(e.key32, e.key16, key.key32, key.key16);
                               });
    // A NUL would end the text early in the file; keep what the file can hold.
    std::string stored(text.substr(0, text.find('\0')));
    if (it != edit_->end() && it->key32 == k.key32 && it->key16 == k.key16)
        it->text = std::move(stored);
    else
        edit_->insert(it, Entry{k.key32, k.key16, std::move(stored)});
    return S_OK;
}

// Built in memory: a header with index offset 0, then each text with its NUL, then the index, then
// the header rewritten with the real offset. One entry "A" gives the text at 12, the index at 14
// and 24 bytes in all; reserved is written as 255.
Status OpeningNames::endEdit() {
    if (!edit_) return S_FALSE;
    std::string out;
    auto header = [&](std::uint32_t indexAt) {
        std::string h;
        putU16(h, editMagic_);
        putU16(h, 255);
        putU32(h, indexAt);
        putU32(h, static_cast<std::uint32_t>(edit_->size()));
        return h;
    };
    out = header(0);
    std::vector<std::uint32_t> offsets;
    offsets.reserve(edit_->size());
    for (const auto& e : *edit_) {
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        out += e.text;
        out.push_back('\0');
    }
    auto indexAt = static_cast<std::uint32_t>(out.size());
    for (std::size_t i = 0; i < edit_->size(); ++i) {
        putU32(out, (*edit_)[i].key32);
        putU16(out, (*edit_)[i].key16);
        putU32(out, offsets[i]);
    }
    out.replace(0, kHeaderSize, header(indexAt));

    // Written beside the target and renamed, so a failed write never leaves half a file.
    fs::path path = resolvedPath();
    fs::path tmp = path;
    // The process id keeps temporary files of two processes apart.
    tmp += ".tmp" + std::to_string(::getpid());
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        std::cerr << "partitur: cannot create " << tmp << ": " << std::strerror(errno) << '\n';
        return E_FAIL;
    }
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose is checked as well, since buffered data can fail to write only when the file is
    // closed.
    ok = std::fclose(f) == 0 && ok;
    std::error_code ec;
    if (ok) fs::rename(tmp, path, ec);
    if (!ok || ec) {
        std::cerr << "partitur: cannot write " << path << (ec ? ": " + ec.message() : "") << '\n';
        fs::remove(tmp, ec);
        return E_FAIL;  // the edit stays, so nothing typed is lost
    }
    // The edit is dropped only after the rename, and the new file is opened lazily by the next
    // lookup.
    close();
    tried_ = false;
    edit_.reset();
    return S_OK;
}

// The file stays closed; since beginEdit reset tried_, the next lookup reopens it.
Status OpeningNames::cancelEdit() {
    if (!edit_) return S_FALSE;
    edit_.reset();
    return S_OK;
}

}  // namespace zw
