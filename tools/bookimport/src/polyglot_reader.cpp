// Polyglot ".bin" books as a source: every line of the book tree from the start
// position, a move of weight 0 marked bad so that the book stores it gray.
#include <iostream>
#include <optional>
#include <unordered_map>
#include <vector>

#include "source_file.h"
#include "zw/chess/notation.h"
#include "zw/folianto/foreign_handlers.h"
#include "zw/folianto/game_text.h"
#include "zw/transfol/messages.h"
#include "zw/transfol/readers.h"

namespace zw::transfol {

namespace {

constexpr std::size_t kEntrySize = 16;

std::uint64_t bigEndian(const char* p, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<std::uint8_t>(p[i]);
    return v;
}

class TreeWalk {
  public:
    TreeWalk(Importer& im, std::string_view entries, int maxPlies)
        : im_(im), data_(entries), count_(entries.size() / kEntrySize), maxPlies_(maxPlies) {}

    bool run() {
        board_.reset();
        walk(0);
        return ok_;
    }

  private:
    std::uint64_t keyAt(std::size_t i) const { return bigEndian(data_.data() + i * kEntrySize, 8); }

    // The entries of a key: the file is sorted by key.
    std::pair<std::size_t, std::size_t> range(std::uint64_t key) const {
        std::size_t lo = 0, hi = count_;
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (keyAt(mid) < key)
                lo = mid + 1;
            else
                hi = mid;
        }
        std::size_t end = lo;
        while (end < count_ && keyAt(end) == key) ++end;
        return {lo, end};
    }

    // One line of the tree is one game.
    void emit() {
        if (line_.empty()) return;
        if (succeeded(im_.game().loadMoveText(line_)) && !im_.addGame()) {
            ok_ = false;
            return;
        }
        if (!im_.nextGame()) stopped_ = true;
    }

    // A position is expanded once for the room left after it; reached again with
    // no more room, the line ends there (its moves are in the book already).
    void walk(int depth) {
        if (!ok_ || stopped_) return;
        const std::uint64_t key = folianto::polyglotKey(board_);
        const int room = maxPlies_ - depth;
        const auto [first, end] = room > 0 ? range(key) : std::pair<std::size_t, std::size_t>{0, 0};
        auto seen = expanded_.find(key);
        if (first == end || (seen != expanded_.end() && seen->second >= room)) {
            finishLine();
            return;
        }
        expanded_[key] = room;
        bool any = false;
        for (std::size_t i = first; i < end && ok_ && !stopped_; ++i) {
            const char* e = data_.data() + i * kEntrySize;
            const auto move = static_cast<unsigned>(bigEndian(e + 8, 2));
            const auto weight = static_cast<unsigned>(bigEndian(e + 10, 2));
            const auto legal = folianto::polyglotMove(board_, move);
            if (!legal) continue;
            any = true;
            const std::size_t mark = line_.size();
            line_ += chess::moveToSan(*legal);
            line_ += weight == 0 ? " {??} " : " ";
            folianto::playMove(board_, *legal);
            walk(depth + 1);
            board_.undoMove();
            line_.resize(mark);
        }
        if (!any) finishLine();
    }

    void finishLine() { emit(); }

    Importer& im_;
    std::string_view data_;
    std::size_t count_;
    int maxPlies_;
    chess::ChessPosition board_;
    std::string line_;
    std::unordered_map<std::uint64_t, int> expanded_;
    bool ok_ = true;
    bool stopped_ = false;
};

}  // namespace

bool readPolyglot(Importer& im, const std::string& path) {
    const MappedFile file(path.c_str());
    if (!checkSource(im, path, file)) return false;
    if (file.text().size() % kEntrySize != 0) {
        std::cerr << "transfol: " << path << ": not a Polyglot book\n";
        return im.fail(text::kSourceFailed);
    }
    return TreeWalk(im, file.text(), 2 * im.options().moves).run();
}

}  // namespace zw::transfol
