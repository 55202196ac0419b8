/*
 * Splits SetParameters blocks into records and builds such blocks back. parseParameters walks the
 * chain of length-prefixed records, and every ParameterBlock helper funnels through record(), so
 * both size limits are checked in one place.
 */
#include "zw/engine/engine_parameters.h"

#include <stdexcept>

namespace zw {

Status parseParameters(const std::uint8_t* par, std::int16_t len, std::vector<ParamRecord>& out) {
    // out is cleared at once and filled only from the local vector after the whole chain checks
    // out, so every failure leaves it empty.
    out.clear();
    if (len < 0) return ENGINE_S_BADPARAMS;
    if (len == 0) return S_OK;
    if (!par) return E_POINTER;

    std::vector<ParamRecord> records;
    std::size_t pos = 0;
    const auto total = static_cast<std::size_t>(len);
    while (pos < total) {
        const std::size_t recLen = par[pos];
        // A length below 2 cannot cover its own head bytes. A length beyond the remaining bytes
        // would read past len: with len 5 and bytes 3,1,x,3,2, the second record wants 3 bytes but
        // only 2 remain.
        if (recLen < 2 || recLen > total - pos) return ENGINE_S_BADPARAMS;
        ParamRecord r;
        r.code = par[pos + 1];
        r.data.assign(par + pos + 2, par + pos + recLen);
        records.push_back(std::move(r));
        pos += recLen;
    }
    out = std::move(records);
    return S_OK;
}

ParameterBlock& ParameterBlock::flag(std::uint8_t code) {
    return record(code, {});
}

ParameterBlock& ParameterBlock::record(std::uint8_t code, std::span<const std::uint8_t> data) {
    const std::size_t recLen = data.size() + 2;
    if (recLen > 255) throw std::length_error("SetParameters record longer than 255 bytes");
    // Capping at 32767 keeps size() exact as the int16 len of SetParameters.
    if (bytes_.size() + recLen > 32767)
        throw std::length_error("SetParameters block longer than 32767 bytes");
    bytes_.push_back(static_cast<std::uint8_t>(recLen));
    bytes_.push_back(code);
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
}

ParameterBlock& ParameterBlock::hostMarker() {
    const std::uint8_t one = 1;
    return record(PAR_HOST_BLOCK, {&one, 1});
}

ParameterBlock& ParameterBlock::pieceLetters(std::string_view letters) {
    std::vector<std::uint8_t> data{0, 0};
    data.insert(data.end(), letters.begin(), letters.end());
    return record(PAR_PIECE_LETTERS, data);
}

ParameterBlock& ParameterBlock::gameResult(GameResultCode result) {
    // The second byte is always written as 0.
    const std::uint8_t data[2] = {result, 0};
    return record(PAR_GAME_RESULT, data);
}

}  // namespace zw
