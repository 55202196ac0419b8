#pragma once
// The game the importer holds while it hands one game to a book: loaded from a
// source into the game object, then written out as the text the book manager adds.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "zw/status.h"

namespace zw {
struct IPartitur4;
}

namespace zw::transfol {

class ImportGame {
  public:
    virtual ~ImportGame() = default;
    // One game of a PGN file: tag lines and movetext. The main line needs to be
    // read no further than `maxPlies` plies (negative: all of it).
    virtual Status loadPgn(std::string_view text, int maxPlies = -1) = 0;
    // One EPD record: the position; its first "bm" move, when there is one, is the game.
    virtual Status loadEpd(std::string_view line) = 0;
    // A binary game record as the database library keeps it.
    virtual Status loadRecord(std::span<const std::uint8_t> record) = 0;
    // Move text played from the start position ("e2-e4 {??} e7-e5 ...").
    virtual Status loadMoveText(std::string_view text) = 0;
    // The number of plies of the game's main line, but at most `atMost`.
    virtual int plyCount(int atMost) = 0;
    // The first `plies` plies (and no more) as game text for AddBookMoves, with
    // `comment` as its leading comment.
    virtual Status bookText(int plies, std::string_view comment, std::string* text) = 0;
};

// An import game on its own game object. The binary record load is served by the
// game object's class only, not through its interfaces, so the importer holds an
// instance of the class rather than one created by class identifier.
std::unique_ptr<ImportGame> makePartiturGame();

}  // namespace zw::transfol
