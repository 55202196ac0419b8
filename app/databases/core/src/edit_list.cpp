/*
 * Pending changes to a text file, kept as a map from the original byte offset to new text; entries
 * at or beyond the file size are appended games. writeSpliced streams the original in blocks and
 * puts each edit's text in place of its original span, then writes appended texts in order.
 * saveEdited sends that stream to a temporary file beside the target, syncs it and renames it over
 * the target. offsetAfterSave maps an old offset to where the same game starts in the saved file.
 */
#include "zw/databases/edit_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "zw/file_io.h"

namespace zw::db {

const Edit* EditList::find(std::uint64_t offset) const {
    const auto it = entries_.find(offset);
    // Null when no edit starts exactly at this offset.
    return it == entries_.end() ? nullptr : &it->second;
}

void EditList::replace(std::uint64_t offset, std::uint64_t originalLength, std::string text) {
    const auto it = entries_.find(offset);
    // Editing the same game again only changes the text; the original length recorded first still
    // decides which original bytes are dropped.
    if (it != entries_.end()) {
        it->second.text = std::move(text);
        return;
    }
    entries_.emplace(offset, Edit{originalLength, std::move(text)});
}

bool EditList::append(std::string text, std::uint64_t& offset) {
    offset = fileSize_;
    if (!entries_.empty()) {
        const auto& [last, edit] = *entries_.rbegin();
        // The map is ordered, so rbegin is the highest offset; only an appended entry moves the
        // next key. Example: file of 1000 bytes, last append at 1000 with 300 bytes, so the next
        // goes at 1300. The max with 1 keeps an empty text from handing its key to the next
        // append.
        if (last >= fileSize_) offset = last + std::max<std::uint64_t>(edit.text.size(), 1);
    }
    // Beyond the 32-bit pointer limit nothing is added and the caller gets false.
    if (offset + text.size() > TextFile::kMaxSize) return false;
    entries_.emplace(offset, Edit{0, std::move(text)});
    return true;
}

std::uint64_t EditList::offsetAfterSave(std::uint64_t oldOffset) const {
    std::int64_t shift = 0;
    std::uint64_t appendedEnd = fileSize_;
    for (const auto& [offset, edit] : entries_) {
        // Replacements all lie below the file size, so by the time an appended entry is reached,
        // shift holds every replacement's size change.
        if (offset >= fileSize_) {
            // Appended games follow the rest of the file in order.
            if (offset == oldOffset) {
                // The game itself begins behind the line ends that separate it.
                const std::size_t lead = edit.text.find_first_not_of("\r\n");
                // Example: 1000-byte file, one replacement adding 30 bytes, an earlier appended
                // text of 200 bytes: the next appended game starts at 1230, plus its own leading
                // line ends.
                return static_cast<std::uint64_t>(static_cast<std::int64_t>(appendedEnd) + shift) +
                       (lead == std::string::npos ? 0 : lead);
            }
            appendedEnd += edit.text.size();
            continue;
        }
        // Only replacements starting before the game move it.
        if (offset >= oldOffset) break;
        // The replaced span is clipped at the file end so a recorded length reaching past it is
        // not overcounted. Example: 50 bytes replaced by 80 at offset 100 gives shift +30, so a
        // game at 500 moves to 530.
        const std::uint64_t length = std::min(edit.originalLength, fileSize_ - offset);
        shift += static_cast<std::int64_t>(edit.text.size()) - static_cast<std::int64_t>(length);
    }
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(oldOffset) + shift);
}

bool EditList::writeSpliced(const TextFile& source,
                            const std::function<bool(const char*, std::size_t)>& write,
                            const std::function<bool(int)>& progress, std::string& error) const {
    constexpr std::size_t kBlock = 65536;
    const std::uint64_t size = fileSize_;
    std::uint64_t readPos = 0;
    std::string block;
    // An empty original reports 100 rather than dividing by zero.
    auto percent = [&] { return size ? static_cast<int>(readPos * 100 / size) : 100; };
    auto copyTo = [&](std::uint64_t end) {
        while (readPos < end) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, end - readPos));
            if (!source.read(readPos, n, block, error)) return false;
            if (!write(block.data(), n)) {
                error = "Cannot write the new file: " + std::string(std::strerror(errno));
                return false;
            }
            readPos += n;
            if (progress && !progress(percent())) {
                error = "The save was stopped";
                return false;
            }
        }
        return true;
    };
    for (const auto& [offset, edit] : entries_) {
        // Copies the original up to the edit's start; appended entries clip to the file end, so
        // the whole original precedes them.
        if (!copyTo(std::min(offset, size))) return false;
        // Skips the replaced original bytes; once the end is reached, appended entries leave
        // readPos there.
        if (readPos < size) readPos = std::min(size, offset + edit.originalLength);
        // Empty text drops the span without writing anything.
        if (!edit.text.empty() && !write(edit.text.data(), edit.text.size())) {
            error = "Cannot write the new file: " + std::string(std::strerror(errno));
            return false;
        }
        if (progress && !progress(percent())) {
            error = "The save was stopped";
            return false;
        }
    }
    // The original bytes after the last replacement.
    return copyTo(size);
}

bool saveEdited(const TextFile& source, const EditList& edits,
                const std::function<bool(int)>& progress, std::string& error) {
    const std::filesystem::path& target = source.path();
    // The edit offsets refer to the file as opened, so splicing a changed file would put texts in
    // the wrong places.
    if (source.changedOnDisk()) {
        error = "Another program changed " + target.string() +
                " since it was opened; reload it before saving";
        return false;
    }
    // The temporary file is in the target's folder, so the rename replaces the target in one step.
    std::string temp = target.string() + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "Cannot save " + target.string() + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // Keeps the target's permission bits; if it cannot be stat'ed, the temporary keeps the mode
    // mkostemp gave it.
    if (::stat(target.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
    auto write = [fd](const char* p, std::size_t n) { return writeAll(fd, p, n); };
    bool ok = edits.writeSpliced(source, write, progress, error);
    // The data must be on disk before the rename makes it the target.
    if (ok && ::fsync(fd) != 0) {
        error = "Cannot save " + target.string() + ": " + std::strerror(errno);
        ok = false;
    }
    // A close failure is reported only when nothing failed before, so the first message is kept.
    if (::close(fd) != 0 && ok) {
        error = "Cannot save " + target.string() + ": " + std::strerror(errno);
        ok = false;
    }
    if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
        error = "Cannot save " + target.string() + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const std::string folder = target.parent_path().empty() ? "." : target.parent_path().string();
    // Failing to open or sync the folder does not fail the save; the rename has already happened.
    if (const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace zw::db
