/*
 * Keeps one text per position key in a file made of a header, NUL-terminated texts, and a table of
 * items sorted by key32 then key16, each holding its text's offset. openRead keeps only the table
 * in memory and reads each text from the file when it is looked up. openWrite loads every text
 * into texts_, parallel to items_, so setText edits memory only. close ends either mode; after
 * writing, it rebuilds the whole file in a temporary file renamed over the old one.
 */
#include "zw/book/position_text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "zw/file_io.h"

namespace zw::book {

namespace {

// The text at `offset`, up to its NUL, at most `limit` bytes.
std::string readText(int fd, std::uint32_t offset, std::size_t limit) {
    // Reads in 256-byte pieces and stops at the NUL, the file's end, a read error or limit. With
    // limit 300 and a 500-byte text it takes 256 bytes, then 44.
    std::string out;
    char buf[256];
    while (out.size() < limit) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, static_cast<off_t>(offset + out.size()));
        if (n <= 0) break;
        const auto* end =
            static_cast<const char*>(std::memchr(buf, 0, static_cast<std::size_t>(n)));
        const std::size_t len =
            end ? static_cast<std::size_t>(end - buf) : static_cast<std::size_t>(n);
        out.append(buf, std::min(len, limit - out.size()));
        if (end) break;
    }
    return out;
}

}  // namespace

// Closing a file still in write mode writes it, and a failure can only be reported on stderr.
CPositionTextFile::~CPositionTextFile() {
    const Status s = close();
    if (failed(s))
        std::fprintf(stderr, "position texts: writing %s failed: %s\n", path_.c_str(),
                     statusText(s).c_str());
}

Status CPositionTextFile::openRead(const std::string& path) {
    if (isOpen()) close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return statusFromErrno(errno);
    TEXTFILEHEADER h{};
    // Only the first 12 header bytes are required. A negative item count or a table inside those
    // bytes is refused.
    if (!readExact(fd, 0, &h, 12) || (h.magic != kTextFileMagic && h.magic != kTextFileMagicOld) ||
        h.itemCount < 0 || h.tableOffset < 12) {
        ::close(fd);
        return E_FAIL;
    }
    std::vector<TEXTFILEITEM> items(static_cast<std::size_t>(h.itemCount));
    if (!readExact(fd, static_cast<std::uint64_t>(h.tableOffset), items.data(),
                   items.size() * sizeof(TEXTFILEITEM))) {
        ::close(fd);
        return E_FAIL;
    }
    std::int32_t checksum = 0;
    // Only the current magic with a table at 16 or later has room for the checksum at offset 12.
    // Otherwise it stays 0, as it does if that read fails.
    if (h.magic == kTextFileMagic && h.tableOffset >= 16) readExact(fd, 12, &checksum, 4);
    fd_ = fd;
    path_ = path;
    items_ = std::move(items);
    texts_.clear();
    checksum_ = checksum;
    mode_ = Mode::Read;
    return S_OK;
}

Status CPositionTextFile::openWrite(const std::string& path) {
    if (isOpen()) close();
    if (::access(path.c_str(), F_OK) == 0) {
        Status s = openRead(path);
        if (failed(s)) return s;
        texts_.reserve(items_.size() + 100);
        // Every text is held in memory and the descriptor closed, so write mode never reads the
        // file again.
        for (const auto& item : items_) texts_.push_back(readText(fd_, item.textOffset, SIZE_MAX));
        ::close(fd_);
        fd_ = -1;
    } else {
        items_.clear();
        texts_.clear();
        checksum_ = 0;
        // Created at once so that a later failure is noticed before the edit.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return statusFromErrno(errno);
        // An empty text file: no items, with the table at offset 16.
        const TEXTFILEHEADER h{kTextFileMagic, 0, 16, 0, 0};
        const bool ok = writeAll(fd, &h, sizeof h);
        const int err = errno;
        ::close(fd);
        if (!ok) return statusFromErrno(err);
    }
    items_.reserve(items_.size() + 100);
    path_ = path;
    mode_ = Mode::Write;
    return S_OK;
}

std::size_t CPositionTextFile::lowerBound(std::uint32_t key32, std::uint16_t key16) const {
    // items_ must stay sorted by key32, then key16; setText inserts at this position to keep it
    // so.
    const auto it = std::lower_bound(
        items_.begin(), items_.end(), std::pair{key32, key16},
        [](const TEXTFILEITEM& a, const std::pair<std::uint32_t, std::uint16_t>& k) {
            return a.key32 != k.first ? a.key32 < k.first : a.key16 < k.second;
        });
    return static_cast<std::size_t>(it - items_.begin());
}

bool CPositionTextFile::lookup(std::uint32_t key32, std::uint16_t key16, std::string* text,
                               std::size_t maxSize) const {
    if (!isOpen() || maxSize == 0) return false;
    const std::size_t i = lowerBound(key32, key16);
    if (i == items_.size() || items_[i].key32 != key32 || items_[i].key16 != key16) return false;
    // maxSize leaves room for a terminator, so at most maxSize - 1 characters are returned;
    // maxSize 1 gives an empty text and true.
    if (mode_ == Mode::Write)
        *text = texts_[i].substr(0, maxSize - 1);
    else
        *text = readText(fd_, items_[i].textOffset, maxSize - 1);
    return true;
}

Status CPositionTextFile::setText(std::uint32_t key32, std::uint16_t key16,
                                  const std::string& text) {
    if (mode_ != Mode::Write) return E_ACCESSDENIED;
    const std::size_t i = lowerBound(key32, key16);
    if (i < items_.size() && items_[i].key32 == key32 && items_[i].key16 == key16) {
        texts_[i] = text;
        return S_OK;
    }
    if (items_.size() == items_.capacity()) {
        items_.reserve(items_.size() + 100);
        texts_.reserve(items_.size() + 100);
    }
    // items_ and texts_ get the same index so they stay parallel. textOffset is filled in by
    // close, and a new text is cut at its first NUL because the file stores it NUL-terminated.
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(i), TEXTFILEITEM{key32, key16, 0});
    texts_.insert(texts_.begin() + static_cast<std::ptrdiff_t>(i), text.substr(0, text.find('\0')));
    return S_OK;
}

Status CPositionTextFile::close() {
    const Mode mode = mode_;
    // Mode is reset first, so a second close, such as the destructor's after an explicit one,
    // writes nothing.
    mode_ = Mode::Closed;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (mode != Mode::Write) return S_OK;

    const std::string tmp = path_ + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return statusFromErrno(errno);
    TEXTFILEHEADER h{kTextFileMagic, 0, 0, static_cast<std::int32_t>(items_.size()), checksum_};
    bool ok = writeAll(fd, &h, sizeof h);
    std::uint64_t offset = sizeof h;
    for (std::size_t i = 0; ok && i < items_.size(); ++i) {
        // Texts follow the header back to back: after a header of H bytes, "ab" and "c" get
        // offsets H and H + 3, and the table starts at H + 5.
        items_[i].textOffset = static_cast<std::uint32_t>(offset);
        ok = writeAll(fd, texts_[i].c_str(), texts_[i].size() + 1);
        offset += texts_[i].size() + 1;
    }
    h.tableOffset = static_cast<std::int32_t>(offset);
    ok = ok && writeAll(fd, items_.data(), items_.size() * sizeof(TEXTFILEITEM));
    ok = ok &&
         ::ftruncate(fd, static_cast<off_t>(offset + items_.size() * sizeof(TEXTFILEITEM))) == 0;
    // The header is written again now that tableOffset is known.
    ok = ok && ::pwrite(fd, &h, sizeof h, 0) == static_cast<ssize_t>(sizeof h);
    ok = ok && ::fsync(fd) == 0;
    int err = ok ? 0 : (errno ? errno : EIO);
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(tmp.c_str(), path_.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    // On failure the temporary file is removed and the old file is kept.
    if (!ok) {
        ::unlink(tmp.c_str());
        return statusFromErrno(err);
    }
    items_.clear();
    texts_.clear();
    return S_OK;
}

}  // namespace zw::book
