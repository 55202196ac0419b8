// libFuzzer entry: any text through readFen, and what it accepts through
// writeFen, setPosition and the move list.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zw/chess/notation.h"
#include "zw/chess/position.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    zw::CHSBRD s{};
    if (zw::chess::readFen(text, s) != 0) return 0;
    char out[zw::chess::kFenBufferSize];
    zw::chess::writeFen(s, out);
    static zw::chess::ChessPosition pos;
    if (pos.setPosition(s) != 0) return 0;
    if (pos.legalMoves().first) pos.makeMove(pos.legalMoves().first);
    pos.getPosition(s);
    return 0;
}
