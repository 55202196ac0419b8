#pragma once
// Splits the text of a PGN file into games without copying: a tag section after
// movetext starts the next game, and so does a move number after a blank line that
// follows a result (games without tags). Copes with a UTF-8 byte-order mark, CR LF line
// ends, blank lines anywhere and "[" lines inside multi-line comments.
#include <cstddef>
#include <string_view>

namespace zw::pgn {

class PgnSplitter {
  public:
    explicit PgnSplitter(std::string_view file);
    // The next game's text; false at the end of the file.
    bool next(std::string_view& game);

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// A line of the form [Name "value"] (blanks around allowed).
bool looksLikeTagLine(std::string_view line);

}  // namespace zw::pgn
