// zwdb import: each PGN game read by the game object and stored as the binary record
// the object saves, in file order. Reading the moves is most of the work, so worker
// threads read blocks of games, each with its own game object; the main thread stores
// the records in transactions of at most kBatchGames games or kBatchTime, which keeps
// the import fast and still leaves a killed import's database holding a prefix of the
// games.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "zw/mapped_file.h"
#include "zw/partitur/partitur.h"
#include "zw/pgn/pgn_split.h"
#include "zwdb_common.h"

namespace zwdb {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kBlockGames = 64;
constexpr std::size_t kBatchGames = 5000;
constexpr auto kBatchTime = std::chrono::seconds(1);

struct ReadGame {
    std::string record;   // empty when the game is not stored
    std::string note;     // a warning for standard error
    std::size_t end = 0;  // the offset after the game's text
    bool partly = false;  // the moves were read up to a fault
};

struct Block {
    std::vector<ReadGame> games;
    bool ready = false;
};

// Reads a file's games on worker threads, a bounded number of blocks ahead of the
// consumer, which takes the blocks in order. Workers split the text as they claim
// blocks, so reading starts at once.
class BlockReader {
  public:
    BlockReader(std::string_view path, std::string_view text)
        : path_(path), text_(text), split_(text) {
        const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
        // Room for two batches: while the main thread stores one (SQLite, a good
        // part of a second), the workers read on instead of waiting for it.
        window_ = 4 * threads + 2 * kBatchGames / kBlockGames;
        for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
    }
    ~BlockReader() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        for (auto& t : workers_) t.join();
    }
    // Waits for block b, taken in the order 0, 1, 2...; null after the last block.
    std::vector<ReadGame>* take(std::size_t b) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return (b < blocks_.size() && blocks_[b].ready) || ended(b); });
        return ended(b) ? nullptr : &blocks_[b].games;
    }
    void done(std::size_t b) {
        {
            std::lock_guard lock(mutex_);
            blocks_[b].games = {};
            consumed_ = b + 1;
        }
        changed_.notify_all();
    }

  private:
    bool ended(std::size_t b) const { return splitDone_ && b >= blocks_.size(); }

    void work() {
        auto game = zw::CPartitur::create();
        game->setCodesAtOnce(true);  // every game read is saved
        std::vector<std::string_view> texts;
        for (;;) {
            std::size_t b;
            texts.clear();
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] {
                    return stop_ || splitDone_ || blocks_.size() < consumed_ + window_;
                });
                if (stop_ || splitDone_) return;
                for (std::string_view g; texts.size() < kBlockGames && split_.next(g);)
                    texts.push_back(g);
                if (texts.size() < kBlockGames) splitDone_ = true;
                if (texts.empty()) {
                    changed_.notify_all();
                    return;
                }
                b = blocks_.size();
                blocks_.emplace_back();
            }
            std::vector<ReadGame> out;
            for (std::size_t i = 0; i < texts.size(); ++i)
                out.push_back(read(*game, texts[i], b * kBlockGames + i));
            {
                std::lock_guard lock(mutex_);
                blocks_[b].games = std::move(out);
                blocks_[b].ready = true;
            }
            changed_.notify_all();
        }
    }

    ReadGame read(zw::CPartitur& game, std::string_view text, std::size_t index) {
        ReadGame r;
        r.end = static_cast<std::size_t>(text.data() - text_.data()) + text.size();
        auto where = [&] { return path_ + ": game " + std::to_string(index + 1); };
        if (game.put_PGN(text) != zw::S_OK || game.saveRecord(&r.record) != zw::S_OK) {
            r.record.clear();
            r.note = where() + ": the game object could not read it; not stored";
            return r;
        }
        if (r.record.size() > TAVX_MAX_RECORD) {
            r.note = where() + ": its record has " + std::to_string(r.record.size()) +
                     " bytes, more than a database game may have; not stored";
            r.record.clear();
            return r;
        }
        const zw::PgnReadInfo info = game.lastRead();
        if (!info.outcome.complete()) {
            std::string_view token =
                text.substr(std::min(text.size(), info.movetextStart + info.outcome.offset), 24);
            token = token.substr(0, std::min(token.find('\n'), token.size()));
            std::string shown(token);
            for (char& c : shown)  // no control bytes on the terminal
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
            // Neither a tag nor a move: text that is no game is not stored as an empty one.
            const std::size_t first = text.find_first_not_of(" \t\r\n");
            if (info.outcome.moves == 0 && (first == text.npos || text[first] != '[')) {
                r.record.clear();
                r.note = where() + ": no tags and no moves at \"" + shown + "\"; not stored";
                return r;
            }
            r.partly = true;
            r.note = where() + ": moves read up to \"" + shown + "\" (" +
                     std::string(zw::pgn::stopReasonText(info.outcome.reason)) + ")";
        }
        return r;
    }

    const std::string path_;
    const std::string_view text_;
    zw::pgn::PgnSplitter split_;
    bool splitDone_ = false;
    std::deque<Block> blocks_;  // references stay valid as blocks are added
    std::size_t consumed_ = 0, window_ = 1;
    bool stop_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::thread> workers_;
};

struct FileTotals {
    unsigned long long stored = 0, notStored = 0, partly = 0;
};

// Stores the records of one file in batches; false after a library error (printed).
class BatchWriter {
  public:
    BatchWriter(TAVXHANDLE h, const char* path, std::size_t size)
        : h_(h), path_(path), size_(size ? size : 1) {}

    bool add(std::string record, std::size_t end) {
        if (batch_.empty()) started_ = Clock::now();
        batch_.push_back(std::move(record));
        end_ = end;
        if (batch_.size() >= kBatchGames || Clock::now() - started_ >= kBatchTime) return flush();
        return true;
    }

    // Printed after the next commit, so that they follow the progress line.
    void note(std::string text) { notes_.push_back(std::move(text)); }

    // `last`: the file is read to its end.
    bool flush(bool last = false) {
        if (batch_.empty() && !last) {
            printNotes();
            return true;
        }
        std::vector<const void*> records(batch_.size());
        std::vector<std::uint32_t> lengths(batch_.size());
        for (std::size_t i = 0; i < batch_.size(); ++i) {
            records[i] = batch_[i].data();
            lengths[i] = static_cast<std::uint32_t>(batch_[i].size());
        }
        if (!batch_.empty() &&
            TavxAddGames(h_, records.data(), lengths.data(),
                         static_cast<std::uint32_t>(batch_.size()), nullptr) != TAVX_OK) {
            libraryError();
            return false;
        }
        stored_ += batch_.size();
        batch_.clear();
        // The count is what is committed: a kill from here on keeps these games.
        const int percent = last ? 100 : static_cast<int>(end_ * 100 / size_);
        std::fprintf(stderr, "\r%s: %3d%% %llu games%s", path_, percent, stored_, last ? "\n" : "");
        printNotes(!last);
        return true;
    }

    unsigned long long stored() const { return stored_; }

  private:
    void printNotes(bool newLine = true) {
        if (notes_.empty()) return;
        if (newLine) std::fputc('\n', stderr);
        for (const auto& n : notes_) std::fprintf(stderr, "zwdb: %s\n", n.c_str());
        notes_.clear();
    }

    TAVXHANDLE h_;
    const char* path_;
    std::size_t size_;
    std::vector<std::string> batch_, notes_;
    Clock::time_point started_;
    std::size_t end_ = 0;
    unsigned long long stored_ = 0;
};

// 0, 1 when a game was not stored or the file not read, -1 after a library error.
int importFile(TAVXHANDLE h, const char* path, FileTotals& totals) {
    const zw::MappedFile file(path);
    if (!file.ok()) {
        std::fprintf(stderr, "zwdb: cannot read %s: %s\n", path, std::strerror(errno));
        return 1;
    }
    const std::string_view text = file.text();
    // PGN is text; a NUL near the start means a binary file (a database, a book).
    if (text.substr(0, 4096).find('\0') != std::string_view::npos) {
        std::fprintf(stderr, "zwdb: %s is not a PGN file (it holds binary data); not imported\n",
                     path);
        return 1;
    }
    BlockReader reader(path, text);
    BatchWriter writer(h, path, text.size());
    int status = 0;
    for (std::size_t b = 0; auto* games = reader.take(b); ++b) {
        for (ReadGame& g : *games) {
            if (!g.note.empty()) writer.note(std::move(g.note));
            if (g.record.empty()) {
                ++totals.notStored;
                status = 1;
                continue;
            }
            if (g.partly) ++totals.partly;
            if (!writer.add(std::move(g.record), g.end)) {
                totals.stored += writer.stored();
                return -1;
            }
        }
        reader.done(b);
    }
    const bool flushed = writer.flush(true);
    totals.stored += writer.stored();
    return flushed ? status : -1;
}

}  // namespace

int importPgn(const char* db, int argc, char** argv) {
    const TAVXHANDLE h = OpenDataBase(db, TAVX_OPEN_READWRITE);
    if (!h) return libraryError();
    FileTotals totals;
    int status = 0;
    for (int i = 0; i < argc; ++i) {
        const int rc = importFile(h, argv[i], totals);
        if (rc < 0) {
            status = 1;
            break;
        }
        if (rc > 0) status = 1;
    }
    if (CloseDataBase(h) != TAVX_OK) status = libraryError();
    std::fprintf(stderr, "imported %llu games", totals.stored);
    if (totals.partly) std::fprintf(stderr, ", %llu with moves read in part", totals.partly);
    if (totals.notStored) std::fprintf(stderr, ", %llu not stored", totals.notStored);
    std::fputc('\n', stderr);
    return status;
}

}  // namespace zwdb
