/*
 * Runs the shared record fuzzer on fresh letter-move boards, naming moves through one extra board.
 */
#include "record_fuzz.h"

#include "token_board.h"

namespace zw::test {
namespace {

TEST(RecordFuzz, TokenMovesKeepEveryInvariant) {
    TokenBoard names;
    fuzzRecord([] { return std::make_unique<TokenBoard>(); }, names, 40, 400);
}

}  // namespace
}  // namespace zw::test
