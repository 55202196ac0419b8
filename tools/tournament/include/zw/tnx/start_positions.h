#pragma once
// Start positions of a match, one per cycle: an EPD file (one position a line)
// or a PGN file (per game its FEN tag and its moves). Read whole and bounded.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zw::tnx {

struct StartPosition {
    std::string name;
    std::string fen;                 // empty = the standard start
    std::vector<std::string> moves;  // SAN or coordinate texts, played from `fen`
};

struct OpeningOrder {
    bool random = false;
    std::uint64_t seed = 0;
    int plies = -1;  // at most this many start moves; -1 = all
    int start = 1;   // the first position used (from 1)
};

class StartPositions {
  public:
    static constexpr std::uintmax_t kMaxFileBytes = 256u << 20;
    static constexpr std::size_t kMaxPositions = 4'000'000;

    // Empty error on success; an empty file, or one without a single readable
    // position, is an error.
    std::string load(const std::filesystem::path& file, bool pgnFormat);
    std::string loadText(std::string_view text, bool pgnFormat);
    std::size_t size() const { return positions_.size(); }
    void setOrder(const OpeningOrder& order) { order_ = order; }
    // EPD lines are Chess960 positions (X-FEN or Shredder-FEN castling); set
    // before loading.
    void setChess960(bool on) { chess960_ = on; }

    // The position of cycle `cycle` (from 0); sequential positions wrap at the
    // end of the file, random ones are a function of the seed and the cycle,
    // so a resumed match plays the same positions.
    StartPosition forCycle(std::int64_t cycle) const;

  private:
    std::vector<StartPosition> positions_;
    OpeningOrder order_;
    bool chess960_ = false;
};

bool looksLikePgn(const std::filesystem::path& file);

}  // namespace zw::tnx
