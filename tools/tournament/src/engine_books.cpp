/*
 * Runs an engine's GUI opening books and learning files for one game. setup closes whatever books
 * the manager still holds, opens the engine entry's books read-only, sets the move-selection
 * parameters and checks that the learning files can be opened. move then picks a book move for a
 * position, and learn feeds the finished game's PGN to the learning files. Both open the learning
 * files only for the length of their call, through LearningFiles. The manager object made in the
 * constructor is shared by all three calls, so setup must run first.
 */
#include "zw/tnx/engine_books.h"

#include "zw/book/book.h"
#include "zw/folianto/folianto.h"

namespace zw::tnx {

namespace {

// The learning files are open only while a move is chosen or a game learnt:
// games of the same engine played at once then never hold them open together.
struct LearningFiles {
    // Only borrowed: the manager must outlive this guard, which lives for the length of one call.
    folianto::CZWFolianto& manager;
    bool open = false;
    LearningFiles(folianto::CZWFolianto& m, const std::string& base) : manager(m) {
        // An empty base skips the manager call and leaves the guard closed, so move() then picks
        // without learning files.
        open = !base.empty() && succeeded(m.PutMoveSelectionParameters("LearningBookFile", base));
    }
    ~LearningFiles() {
        // Only a successful open is undone, by naming no file, so a failed open never clears the
        // parameter set by someone else.
        if (open) manager.PutMoveSelectionParameters("LearningBookFile", "");
    }
    // Copies are deleted so that the learning file is never cleared twice.
    LearningFiles(const LearningFiles&) = delete;
    LearningFiles& operator=(const LearningFiles&) = delete;
};

}  // namespace

EngineBooks::EngineBooks() : manager_(makeObject<folianto::CZWFolianto>()) {}
EngineBooks::~EngineBooks() = default;

std::string EngineBooks::setup(const EngineEntry& e, const std::string& base) {
    std::string error;
    auto note = [&](const std::string& what) { error += (error.empty() ? "" : "; ") + what; };
    // Closes the first handle until the count reaches 0; a failed query or close leaves the loop
    // so a book that will not close cannot loop forever.
    for (int h = 0; manager_->GetBookCount(&h) == S_OK && h > 0;) {
        int handle = -1;
        if (failed(manager_->GetBookHandles(0, &handle)) || failed(manager_->CloseBook(handle)))
            break;
    }
    // Counts only the books that really opened; move() reads 0 as no books at all.
    books_ = 0;
    // Each book opened goes before the others: open the last named first.
    for (auto it = e.books.rbegin(); it != e.books.rend(); ++it) {
        int handle = -1;
        if (failed(
                manager_->OpenBook(*it, static_cast<std::int32_t>(book::kOpenReadOnly), &handle)))
            note("cannot open the book " + *it);
        else
            ++books_;
    }
    // The two flags add into one value: move priority alone gives 1, book priority alone 2, both
    // 3, neither 0.
    const int priority = (e.movePrioritySelect ? 1 : 0) + (e.bookPrioritySelect ? 2 : 0);
    for (const auto& [key, value] : {std::pair<const char*, int>{"PrioritySelect", priority},
                                     {"Variation", e.variation},
                                     {"LearningStrength", e.learningStrength},
                                     {"Distribution", e.distribution}})
        if (failed(manager_->PutMoveSelectionParameters(key, std::to_string(value))))
            note(std::string("book parameter ") + key + "=" + std::to_string(value) +
                 " out of range");
    // Cleared first so that a failed probe leaves learning switched off for move() and learn().
    learningBase_.clear();
    if (!base.empty()) {
        // The guard only tests that the files open; its destructor closes them again at the end of
        // this statement.
        if (LearningFiles files(*manager_, base); files.open)
            learningBase_ = base;
        else
            note("cannot open the learning files " + base);
    }
    return error;
}

std::optional<std::string> EngineBooks::move(const std::string& fen) {
    // Without an open book no position has a move, so the manager is not asked.
    if (books_ == 0) return std::nullopt;
    std::string moves;
    // The learning files take part in the choice and are closed again when the function returns.
    LearningFiles files(*manager_, learningBase_);
    if (manager_->SelectBookMove(fen, &moves) != S_OK || moves.empty()) return std::nullopt;
    // The answer may list several moves one per line; the first is taken, e.g. "e4\nd4" gives
    // "e4".
    return moves.substr(0, moves.find('\n'));
}

std::string EngineBooks::learn(const std::string& gamePgn, int side) {
    // No learning base means setup found no usable learning files, which counts as nothing to do
    // rather than an error.
    if (learningBase_.empty()) return {};
    LearningFiles files(*manager_, learningBase_);
    if (!files.open) return "cannot open the learning files " + learningBase_;
    // Side 0 learns White's moves, any other value Black's.
    const Status s = manager_->UpdateLearning(
        gamePgn, side == 0 ? folianto::kLearnWhite : folianto::kLearnBlack);
    return failed(s) ? "the learning files refused the game" : std::string();
}

// Builds the learning-file base for an engine: with dir "/data" and name "A/B" the result is
// "/data/tnx_A_B"; a trailing slash in dir is not doubled. '/', '\\' and NUL become '_' so the
// name stays one file name.
std::string learningBase(const std::string& dir, const std::string& engineName) {
    // No directory means no learning, and setup reads the empty result the same way.
    if (dir.empty()) return {};
    std::string name = "tnx_";
    for (char c : engineName) name += (c == '/' || c == '\\' || c == 0) ? '_' : c;
    return dir + (dir.back() == '/' ? "" : "/") + name;
}

}  // namespace zw::tnx
