/*
 * Tests for parsing and building engine parameter blocks. In a block, each record begins with a
 * length byte that counts itself, the type byte and the data. A block is accepted only when its
 * records tile it exactly. The builder's output must read back through parseParameters.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "zw/engine/engine_parameters.h"

namespace zw {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each case pairs a raw block with the status and records it should parse to. For example, {10,
// PAR_PIECE_LETTERS, ...} is 2 header bytes plus 8 letters.
TEST(SetParameters, Blocks) {
    struct Case {
        const char* what;
        Bytes block;
        Status status;
        std::vector<ParamRecord> records;
    };
    // Every rejected block also expects an empty output, even when a good record came before the
    // bad one.
    const Case cases[] = {
        {"empty block", {}, S_OK, {}},
        {"one flag", {2, PAR_PONDER_ON}, S_OK, {{PAR_PONDER_ON, {}}}},
        {"host block",
         {3, PAR_HOST_BLOCK, 1, 2, PAR_PONDER_OFF, 2, PAR_ANALYSIS_ON, 4, PAR_GAME_RESULT, 3, 0},
         S_OK,
         {{PAR_HOST_BLOCK, {1}},
          {PAR_PONDER_OFF, {}},
          {PAR_ANALYSIS_ON, {}},
          {PAR_GAME_RESULT, {3, 0}}}},
        {"piece letters",
         {10, PAR_PIECE_LETTERS, 0, 0, ' ', 'N', 'B', 'R', 'Q', 'K'},
         S_OK,
         {{PAR_PIECE_LETTERS, {0, 0, ' ', 'N', 'B', 'R', 'Q', 'K'}}}},
        {"11-byte block, 10-byte record",
         {10, PAR_PIECE_LETTERS, 0, 0, ' ', 'N', 'B', 'R', 'Q', 'K', 0},
         ENGINE_S_BADPARAMS,
         {}},
        {"good record then trailing byte",
         {2, PAR_PONDER_ON, 2, PAR_HASH_ON, 2},
         ENGINE_S_BADPARAMS,
         {}},
        {"record overruns the block",
         {2, PAR_PONDER_ON, 5, PAR_GAME_RESULT, 1, 0},
         ENGINE_S_BADPARAMS,
         {}},
        {"length 1", {1, PAR_PONDER_ON}, ENGINE_S_BADPARAMS, {}},
        {"length 0", {0, PAR_PONDER_ON}, ENGINE_S_BADPARAMS, {}},
    };
    for (const auto& c : cases) {
        // The pre-filled record checks that parseParameters replaces the output on success and on
        // failure alike.
        std::vector<ParamRecord> out{{99, {1}}};  // stale content must not survive
        EXPECT_EQ(parseParameters(c.block.data(), static_cast<std::int16_t>(c.block.size()), out),
                  c.status)
            << c.what;
        EXPECT_EQ(out, c.records) << c.what;
    }
}

// Covers the length and pointer checks that apply before any record is read.
TEST(SetParameters, BadLengthOrPointer) {
    std::vector<ParamRecord> out;
    const std::uint8_t block[] = {2, PAR_PONDER_ON};
    EXPECT_EQ(parseParameters(block, -2, out), ENGINE_S_BADPARAMS);
    EXPECT_EQ(parseParameters(nullptr, 2, out), E_POINTER);
    // A null block is accepted when its length is zero, because there is nothing to read.
    EXPECT_EQ(parseParameters(nullptr, 0, out), S_OK);
    EXPECT_EQ(parseParameters(block, 1, out), ENGINE_S_BADPARAMS);  // cut inside the record
}

// The builder chains calls, and each call appends one record in call order.
TEST(SetParameters, BuilderProducesWhatTheParserReads) {
    ParameterBlock b;
    b.hostMarker().flag(PAR_PONDER_ON).pieceLetters(" NBRQK").gameResult(RESULT_DRAW);
    // The four records here take 3, 2, 10 and 4 bytes, which gives the 19 bytes that the size
    // check further down expects.
    EXPECT_EQ(b.bytes(),
              (Bytes{3, 13, 1, 2, 1, 10, 12, 0, 0, ' ', 'N', 'B', 'R', 'Q', 'K', 4, 28, 3, 0}));

    std::vector<ParamRecord> out;
    ASSERT_EQ(parseParameters(b.data(), b.size(), out), S_OK);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[3], (ParamRecord{PAR_GAME_RESULT, {RESULT_DRAW, 0}}));

    const Bytes big(254, 0);
    // With 254 data bytes, the length byte would have to count 256, which a single byte cannot
    // hold.
    EXPECT_THROW(b.record(40, big), std::length_error);
    EXPECT_EQ(b.size(), 19);  // a refused record leaves the block as it was
}

}  // namespace
}  // namespace zw
