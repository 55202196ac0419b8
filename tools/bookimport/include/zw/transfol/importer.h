#pragma once
// One import run: the destination book, the sources in order, and every game fed
// through the held game into the book manager. All book manager calls happen on
// the thread that calls run() (the book manager lives in that apartment).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zw/status.h"
#include "zw/transfol/import_game.h"

namespace zw::folianto {
struct IZWFolianto;
}

namespace zw::transfol {

struct ImportOptions {
    int moves = 20;    // "Nbr of moves": full moves taken from each game
    int play = 3;      // 1 White, 2 Black, 3 Both
    int colorize = 0;  // index of "Colorize moves": priority 3 + index
    bool overwrite = false;
};

// "Play=%d priority=%d overwrite=%d" for the options.
std::string lineComment(const ImportOptions& options);
// The user's text for a failing AddBookMoves status.
std::string addFailureText(Status status);

struct ImportTotals {
    std::uint64_t games = 0;
    std::uint64_t positions = 0;
    std::uint64_t moves = 0;
};

enum class SourceKind { Database, Pgn, Epd, MoveList, MoveTree, Polyglot };
// Chosen by the text after the last "." of the name (case-insensitive).
SourceKind sourceKindOf(const std::string& path);

class Importer {
  public:
    Importer(folianto::IZWFolianto* books, ImportGame* game);

    void setOptions(const ImportOptions& options);
    const ImportOptions& options() const { return options_; }

    // Called with each source as it starts and with "" when the run ends.
    std::function<void(const std::string& source)> onSource;
    // Called after every game (and before the first); `due` is true at most every
    // 100 ms and at the ends of sources, when totals are worth showing.
    std::function<void(bool due)> onProgress;
    // Runs between games, e.g. to keep a window responsive.
    std::function<void()> pump;

    // Opens `book`, reads every source in order and closes the book again (a
    // memory-mode book is written back), also after a failure or a stop.
    // True when every source was read; else message() tells why.
    bool run(const std::string& book, const std::vector<std::string>& sources);

    void requestStop() { stop_ = true; }
    bool stopRequested() const { return stop_; }
    bool running() const { return running_; }
    bool stopped() const { return stoppedEarly_; }
    const std::string& message() const { return message_; }

    std::uint64_t gamesRead() const { return games_; }
    // Games read and the open book's counts.
    ImportTotals totals();

    // ---- for the readers ----
    ImportGame& game() { return *game_; }
    // Adds the held game to the book. False when the book refused it (the import ends).
    bool addGame();
    // Between two games: pumps, and answers false when a stop was requested.
    bool nextGame();
    // Records the failure text; returns false for the reader to pass on.
    bool fail(std::string message);

  private:
    bool readSource(const std::string& source);
    void progress(bool force);

    folianto::IZWFolianto* books_;
    ImportGame* game_;
    ImportOptions options_;
    std::string comment_;
    std::string commentForBadMoves_;
    int handle_ = -1;
    bool running_ = false;
    bool stop_ = false;
    bool stoppedEarly_ = false;
    std::uint64_t games_ = 0;
    std::int64_t lastProgressNs_ = 0;
    std::string message_;
};

// Creates a new book: `format` is "ZWSTD" or "ZWSTD2", optionally followed by
// ",LARGE". Empty on success, else the text to show.
std::string createBook(folianto::IZWFolianto* books, const std::string& file,
                       const std::string& format, const std::string& description,
                       bool scoreByMoveOrder);

}  // namespace zw::transfol
