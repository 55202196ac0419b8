// zwdb export: the selected games' records loaded into the game object and written as
// its PGN. Turning a record into text (decoding the moves, writing SAN) is nearly all
// of the cost, so worker threads do it, each with its own game object, on blocks of
// games the main thread reads in order; the main thread writes the blocks in order.
// The file is written beside the target and renamed over it at the end, so a failed
// export never leaves a part of a file under the target's name.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "zw/file_io.h"
#include "zw/partitur/partitur.h"
#include "zwdb_common.h"

namespace zwdb {
namespace {

constexpr std::size_t kBlockGames = 64;

struct Block {
    std::vector<TAVXDBPTR> pointers;
    std::string records;            // one after the other
    std::vector<std::size_t> ends;  // of each record in `records`
    std::string text;               // the games' PGN, filled by a worker
    TAVXDBPTR failed = 0;           // a game the game object could not load
    bool claimed = false, converted = false;
};

class Exporter {
  public:
    explicit Exporter(int fd, const char* out) : fd_(fd), out_(out) {
        const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
        window_ = 4 * threads;
        for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
    }
    ~Exporter() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (auto& t : workers_) t.join();
    }

    bool run(TAVXHANDLE h, const std::vector<TAVXDBPTR>& pointers) {
        std::vector<std::uint8_t> buffer;
        std::span<const std::uint8_t> record;
        auto lastReport = std::chrono::steady_clock::now();
        for (std::size_t at = 0; at < pointers.size();) {
            auto block = std::make_shared<Block>();
            const std::size_t end = std::min(pointers.size(), at + kBlockGames);
            for (; at < end; ++at) {
                if (SetCurrentDBPTR(h, pointers[at]) != TAVX_OK) {
                    libraryError();
                    return false;
                }
                if (!readCurrent(h, buffer, record)) return false;
                block->pointers.push_back(pointers[at]);
                block->records.append(reinterpret_cast<const char*>(record.data()), record.size());
                block->ends.push_back(block->records.size());
            }
            {
                std::unique_lock lock(mutex_);
                queue_.push_back(std::move(block));
            }
            wake_.notify_one();
            // Write what is done; wait only when the window is full.
            if (!writeReady(false)) return false;
            const auto now = std::chrono::steady_clock::now();
            if (now - lastReport >= std::chrono::seconds(1)) {
                lastReport = now;
                std::fprintf(stderr, "\r%s: %3zu%% %zu games", out_,
                             written_ * 100 / pointers.size(), written_);
            }
        }
        if (!writeReady(true)) return false;
        std::fprintf(stderr, "\r%s: 100%% %zu games\n", out_, written_);
        return true;
    }

  private:
    // Writes the converted blocks at the front; with `all`, every block.
    bool writeReady(bool all) {
        for (;;) {
            std::shared_ptr<Block> front;
            {
                std::unique_lock lock(mutex_);
                if (queue_.empty()) return true;
                const bool mustWait = all || queue_.size() >= window_;
                if (!queue_.front()->converted && !mustWait) return true;
                done_.wait(lock, [&] { return queue_.front()->converted; });
                front = std::move(queue_.front());
                queue_.pop_front();
            }
            if (front->failed) {
                std::fprintf(stderr, "\nzwdb: game %u: the game object could not load its record\n",
                             front->failed);
                return false;
            }
            if (!zw::writeAll(fd_, front->text.data(), front->text.size())) {
                std::fprintf(stderr, "\nzwdb: cannot write %s: %s\n", out_, std::strerror(errno));
                return false;
            }
            written_ += front->pointers.size();
        }
    }

    void work() {
        auto game = zw::CPartitur::create();
        std::string text;
        for (;;) {
            std::shared_ptr<Block> block;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] {
                    if (stop_) return true;
                    for (const auto& b : queue_)
                        if (!b->claimed) return true;
                    return false;
                });
                if (stop_) return;
                for (const auto& b : queue_) {
                    if (!b->claimed) {
                        block = b;
                        break;
                    }
                }
                block->claimed = true;
            }
            convert(*game, text, *block);
            {
                std::lock_guard lock(mutex_);
                block->converted = true;
            }
            done_.notify_one();
        }
    }

    static void convert(zw::CPartitur& game, std::string& text, Block& block) {
        std::size_t start = 0;
        for (std::size_t i = 0; i < block.pointers.size(); ++i) {
            const std::string_view bytes(block.records.data() + start, block.ends[i] - start);
            start = block.ends[i];
            if (game.loadRecord(bytes) != zw::S_OK || game.get_PGN(&text) != zw::S_OK) {
                block.failed = block.pointers[i];
                return;
            }
            // Games are separated by a blank line.
            while (text.size() < 2 || text.compare(text.size() - 2, 2, "\n\n") != 0) text += '\n';
            block.text += text;
        }
        block.records.clear();
        block.records.shrink_to_fit();
    }

    int fd_;
    const char* out_;
    std::size_t window_ = 0, written_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<std::shared_ptr<Block>> queue_;
    std::vector<std::thread> workers_;
    bool stop_ = false;
};

}  // namespace

int exportPgn(const char* db, const char* out, const Filter& filter) {
    const TAVXHANDLE h = OpenDataBase(db, TAVX_OPEN_READONLY);
    if (!h) return libraryError();
    std::vector<TAVXDBPTR> pointers;
    if (!findGames(h, filter, pointers)) {
        CloseDataBase(h);
        return 1;
    }
    const std::string temp = std::string(out) + ".part-" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        std::fprintf(stderr, "zwdb: cannot create %s: %s\n", temp.c_str(), std::strerror(errno));
        CloseDataBase(h);
        return 1;
    }
    bool ok;
    {
        Exporter exporter(fd, out);
        ok = exporter.run(h, pointers);
    }
    CloseDataBase(h);
    if (ok && ::fsync(fd) != 0) {
        std::fprintf(stderr, "zwdb: cannot write %s: %s\n", out, std::strerror(errno));
        ok = false;
    }
    ok = ::close(fd) == 0 && ok;
    if (ok && std::rename(temp.c_str(), out) != 0) {
        std::fprintf(stderr, "zwdb: cannot write %s: %s\n", out, std::strerror(errno));
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return 1;
    }
    std::fprintf(stderr, "exported %zu games\n", pointers.size());
    return 0;
}

}  // namespace zwdb
