/*
 * Indexes a PGN or EPD text file on a worker thread. It reads the file in chunks, records where
 * each game or position line starts and how long it is, and for PGN also extracts each game's
 * search keys. The worker appends each chunk's entries and keys under mutex_ and wakes grown_.
 * entry, firstAtOrAfter and waitUntilFinished block until what they need exists or the pass ends,
 * so callers can page through a file still being read. The destructor sets stop_ and joins, so the
 * file must outlive the index.
 */
#include "zw/databases/record_index.h"

#include <algorithm>
#include <cstring>

#include "zw/chess/notation.h"
#include "zw/pgn/pgn_split.h"

namespace zw::db {
namespace {

// The first read is small so that the first rows show at once; later reads are
// larger to keep the pass cheap.
constexpr std::size_t kFirstRead = 128 * 1024;
constexpr std::size_t kRead = 2 * 1024 * 1024;
// Beyond this one "record" is no game but a damaged or foreign file (a sparse file
// of zeros, a binary): the pass stops there instead of reading it all into memory.
constexpr std::size_t kMaxRecord = 64 * 1024 * 1024;

std::string_view trimLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

}  // namespace

// Only "%" escape lines and blanks (the description lines of a new collection):
// the reader makes a game of them, but there is nothing to list.
bool escapeLinesOnly(std::string_view game) {
    // Lines of only spaces, tabs or CR count as blank. Every other line must begin with '%'. An
    // empty text passes.
    std::size_t pos = 0;
    while (pos < game.size()) {
        std::size_t end = game.find('\n', pos);
        if (end == std::string_view::npos) end = game.size();
        const std::string_view line = game.substr(pos, end - pos);
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first != std::string_view::npos && line[first] != '%') return false;
        pos = end + 1;
    }
    return true;
}

// Takes a line as a position only with at least four blank-separated fields, exactly seven '/' in
// the first field, and a FEN that readFen accepts. An example is
// "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -".
bool isEpdPosition(std::string_view line) {
    line = trimLineEnd(line);
    std::size_t fields = 0;
    for (std::size_t i = 0; i < line.size();) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i == line.size()) break;
        ++fields;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    }
    if (fields < 4) return false;
    // The search for the first field's end starts after any leading blanks, so placement runs from
    // the line start through the first field.
    const std::size_t placementEnd = line.find_first_of(" \t", line.find_first_not_of(" \t"));
    const std::string_view placement = line.substr(0, placementEnd);
    if (std::count(placement.begin(), placement.end(), '/') != 7) return false;
    CHSBRD board{};
    return chess::readFen(line, board) == 0;
}

// Calls found with the offset and length of each complete record in buffer and returns how many
// bytes were used. The caller starts its next read that far on.
std::size_t RecordIndex::split(TextKind kind, std::string_view buffer, bool atEnd,
                               const std::function<void(std::size_t, std::size_t)>& found,
                               std::size_t* skipped) {
    if (kind == TextKind::Pgn) {
        // The game reader's own splitter decides where games end; a game reaching
        // the buffer's end may go on behind it, so it is read again with the next.
        pgn::PgnSplitter splitter(buffer);
        std::string_view game;
        std::size_t pendingStart = std::string_view::npos, pendingLength = 0;
        // Each game is held back one step and reported only once a following game shows that it
        // ended.
        while (splitter.next(game)) {
            if (pendingStart != std::string_view::npos &&
                !escapeLinesOnly(buffer.substr(pendingStart, pendingLength)))
                found(pendingStart, pendingLength);
            pendingStart = static_cast<std::size_t>(game.data() - buffer.data());
            pendingLength = game.size();
        }
        // With no game at all, the whole buffer counts as used.
        if (pendingStart == std::string_view::npos) return buffer.size();
        if (atEnd) {
            if (!escapeLinesOnly(buffer.substr(pendingStart, pendingLength)))
                found(pendingStart, pendingLength);
            return buffer.size();
        }
        // The held-back game is returned to the caller, whose next read starts at its beginning.
        return pendingStart;
    }
    std::size_t pos = 0;
    while (pos < buffer.size()) {
        const void* nl = std::memchr(buffer.data() + pos, '\n', buffer.size() - pos);
        // A last line with no newline waits for the next read, unless the file ends here.
        if (!nl && !atEnd) return pos;
        const std::size_t end =
            nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - buffer.data()) + 1
               : buffer.size();
        const std::string_view line = buffer.substr(pos, end - pos);
        const std::string_view text = trimLineEnd(line);
        const std::size_t first = text.find_first_not_of(" \t");
        // Blank lines and ';' comment lines are neither listed nor counted as skipped.
        if (first != std::string_view::npos && text[first] != ';') {
            if (isEpdPosition(text)) {
                found(pos, line.size());
            } else if (skipped) {
                ++*skipped;
            }
        }
        pos = end;
    }
    return pos;
}

RecordIndex::RecordIndex(const TextFile& file, TextKind kind, std::size_t readSize)
    : file_(file), kind_(kind), readSize_(readSize) {
    // The thread is started last, after every member it reads has been initialized.
    worker_ = std::thread([this] { run(); });
}

RecordIndex::~RecordIndex() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    worker_.join();
}

bool RecordIndex::grow(std::size_t& want, std::uint64_t pos, std::string& error) const {
    // Doubling stops at kMaxRecord: from 2 MB the tries are 4, 8, 16, 32 and 64 MB, then the pass
    // stops with this error.
    if (want >= kMaxRecord) {
        error = "No " + std::string(kind_ == TextKind::Pgn ? "game" : "line") + " ends within " +
                std::to_string(kMaxRecord >> 20) + " MB from byte " + std::to_string(pos) + " of " +
                file_.path().string() + "; the rest of the file is not read";
        return false;
    }
    want *= 2;
    return true;
}

void RecordIndex::run() {
    const std::uint64_t size = file_.size();
    std::uint64_t pos = 0;
    // A readSize_ of 0 selects the default sizes.
    std::size_t want = readSize_ ? readSize_ : kFirstRead;
    std::string buffer, error;
    std::vector<RecordEntry> found;
    std::vector<GameKeys> keys;
    std::size_t skipped = 0;
    while (pos < size) {
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
        }
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(want, size - pos));
        // A failed read ends the pass, and the reason it gave is published as error_.
        if (!file_.read(pos, n, buffer, error)) break;
        const bool atEnd = pos + n == size;
        std::string_view view(buffer);
        if (!atEnd) {
            // Whole lines only, so the splitter never judges a line by a part of it.
            const std::size_t lastNl = view.rfind('\n');
            if (lastNl == std::string_view::npos) {
                if (!grow(want, pos, error)) break;
                continue;
            }
            view = view.substr(0, lastNl + 1);
        }
        found.clear();
        keys.clear();
        std::size_t localSkipped = 0;
        const std::size_t rest = split(
            kind_, view, atEnd,
            [&](std::size_t off, std::size_t len) {
                found.push_back(
                    {static_cast<std::uint32_t>(pos + off), static_cast<std::uint32_t>(len)});
                // Keys are taken from the chunk while it is in memory. For PGN, keys_[i] therefore
                // belongs to entries_[i]; for EPD, keys_ stays empty.
                if (kind_ == TextKind::Pgn) keys.push_back(pgnGameKeys(view.substr(off, len)));
            },
            &localSkipped);
        // Nothing found and nothing used means one record spans the whole chunk.
        if (found.empty() && !atEnd && rest == 0) {
            // One record larger than the buffer: read more of it at once.
            if (!grow(want, pos, error)) break;
            continue;
        }
        skipped += localSkipped;
        // At the file's end the whole chunk is used. Otherwise the next read starts at the first
        // record not yet reported.
        pos += atEnd ? n : rest;
        // Once a chunk has been used, reads go back to the normal size, also after a record forced
        // a larger one.
        want = readSize_ ? readSize_ : kRead;
        std::lock_guard lock(mutex_);
        entries_.insert(entries_.end(), found.begin(), found.end());
        for (auto& k : keys) keys_.push_back(std::move(k));
        skipped_ = skipped;
        // Publishing under the lock and then notifying wakes readers waiting for these entries.
        grown_.notify_all();
    }
    // Reached at the file's end and on a read or grow failure. finished_ releases every waiter,
    // even one asking for an entry that will never exist.
    std::lock_guard lock(mutex_);
    error_ = error;
    finished_ = true;
    grown_.notify_all();
}

bool RecordIndex::waitFor(std::unique_lock<std::mutex>& lock, std::size_t i) {
    // Returns false only when the pass has finished with entry i never found.
    grown_.wait(lock, [&] { return entries_.size() > i || finished_; });
    return entries_.size() > i;
}

std::optional<RecordEntry> RecordIndex::entry(std::size_t i) {
    std::unique_lock lock(mutex_);
    if (!waitFor(lock, i)) return std::nullopt;
    return entries_[i];
}

GameKeys RecordIndex::keys(std::size_t i) const {
    std::lock_guard lock(mutex_);
    // Does not wait: an index past what is known so far, or any EPD entry, gives empty keys.
    return i < keys_.size() ? keys_[i] : GameKeys{};
}

bool RecordIndex::matches(std::size_t i, const TextFilter& filter) const {
    std::lock_guard lock(mutex_);
    // Does not wait, so a game not yet indexed does not match.
    return i < keys_.size() && filter.matches(keys_[i]);
}

std::optional<std::size_t> RecordIndex::firstAtOrAfter(std::uint64_t offset) {
    std::unique_lock lock(mutex_);
    grown_.wait(
        lock, [&] { return finished_ || (!entries_.empty() && entries_.back().offset >= offset); });
    const auto it =
        std::lower_bound(entries_.begin(), entries_.end(), offset,
                         [](const RecordEntry& e, std::uint64_t o) { return e.offset < o; });
    if (it == entries_.end()) return std::nullopt;
    return static_cast<std::size_t>(it - entries_.begin());
}

std::optional<std::size_t> RecordIndex::indexOf(std::uint64_t offset) {
    const auto i = firstAtOrAfter(offset);
    std::lock_guard lock(mutex_);
    // The lock is dropped between the two steps, but entries_ is only ever appended to, so *i
    // still names the same entry.
    if (!i || entries_[*i].offset != offset) return std::nullopt;
    return i;
}

bool RecordIndex::finished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

std::size_t RecordIndex::countSoFar() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

void RecordIndex::waitUntilFinished() {
    std::unique_lock lock(mutex_);
    grown_.wait(lock, [&] { return finished_; });
}

std::string RecordIndex::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

std::size_t RecordIndex::skippedLines() const {
    std::lock_guard lock(mutex_);
    return skipped_;
}

}  // namespace zw::db
