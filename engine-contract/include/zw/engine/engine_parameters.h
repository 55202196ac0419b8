#pragma once
// SetParameters blocks: a chain of records, each a length byte, a code byte
// (ParamCode) and data, the length (>= 2) counting the two head bytes. The records
// must fill the block exactly; anything else is malformed and changes nothing.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "zw/engine/engine_codes.h"
#include "zw/status.h"

namespace zw {

struct ParamRecord {
    std::uint8_t code = 0;
    std::vector<std::uint8_t> data;
    friend bool operator==(const ParamRecord&, const ParamRecord&) = default;
};

// Splits a block into its records. S_OK with every record, or ENGINE_S_BADPARAMS
// and an empty `out` when the chain does not fill `len` exactly (or len < 0).
// A null `par` is E_POINTER unless len is 0.
Status parseParameters(const std::uint8_t* par, std::int16_t len, std::vector<ParamRecord>& out);

// Builds a block record by record. A record longer than 255 bytes or a block longer
// than 32767 bytes cannot be expressed and throws std::length_error.
class ParameterBlock {
  public:
    ParameterBlock& flag(std::uint8_t code);  // a record without data
    ParameterBlock& record(std::uint8_t code, std::span<const std::uint8_t> data);
    ParameterBlock& hostMarker();                            // PAR_HOST_BLOCK, 1
    ParameterBlock& pieceLetters(std::string_view letters);  // PAR_PIECE_LETTERS
    ParameterBlock& gameResult(GameResultCode result);       // PAR_GAME_RESULT

    const std::uint8_t* data() const { return bytes_.data(); }
    std::int16_t size() const { return static_cast<std::int16_t>(bytes_.size()); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace zw
