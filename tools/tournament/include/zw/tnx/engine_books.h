#pragma once
// The book manager of one engine of a match: its GUI books, the selection
// parameters of its entry, and its own learning files. Book moves are chosen
// here and played for the engine without asking it.
#include <memory>
#include <optional>
#include <string>

#include "zw/com_object.h"
#include "zw/tnx/match_document.h"

namespace zw::folianto {
class CZWFolianto;
}

namespace zw::tnx {

class EngineBooks {
  public:
    EngineBooks();
    ~EngineBooks();
    EngineBooks(const EngineBooks&) = delete;
    EngineBooks& operator=(const EngineBooks&) = delete;

    // Opens the entry's books (read-only, the first named first) and sets its
    // selection parameters; `learningBase` (a path without suffix) names the
    // learning files, empty for none. Empty on success, else what failed;
    // books that open stay usable either way.
    std::string setup(const EngineEntry& entry, const std::string& learningBase);
    bool active() const { return books_ > 0; }

    // The chosen book move in SAN for a FEN, none when the books have no move.
    std::optional<std::string> move(const std::string& fen);
    // Feeds a finished game to the learning files as played by White (side 0)
    // or Black. Empty on success.
    std::string learn(const std::string& gamePgn, int side);

  private:
    ComPtr<folianto::CZWFolianto> manager_;
    int books_ = 0;
    std::string learningBase_;
};

// The learning files' base of an engine in `dir`: "tnx_" and the engine's
// name, with the characters no file name may hold replaced.
std::string learningBase(const std::string& dir, const std::string& engineName);

}  // namespace zw::tnx
