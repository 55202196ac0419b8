// Record and key-list parsing must hold for any bytes.
#include <cstdint>
#include <vector>

#include "zw/tavxbase/key_list.h"
#include "zw/tavxbase/record_fields.h"

// readRecordFields must succeed exactly when isWellFormedRecord accepts the same bytes, and any
// disagreement traps.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zw::tavx::RecordFields fields;
    const bool ok = zw::tavx::readRecordFields({data, size}, fields);
    if (ok != zw::tavx::isWellFormedRecord({data, size})) __builtin_trap();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    zw::tavx::GamesFilter filter;
    // The same bytes serve as every filter text, so buildKeyList sees arbitrary and possibly
    // malformed input; only a crash counts as failure.
    filter.player1 = text;
    filter.player2 = text;
    filter.event = text;
    filter.opening = text;
    filter.date = text;
    (void)zw::tavx::buildKeyList(filter);
    return 0;
}
