/*
 * Tests that Guid parses only the exact braced text form in either letter case, prints upper case,
 * maps the text groups to its fields, survives a print-and-parse round trip, and hashes distinct
 * values apart.
 */
#include "zw/guid.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace zw {

TEST(Guid, ParsesEitherCaseAndPrintsUpperCase) {
    // As a constexpr initializer, makeGuid runs at compile time.
    constexpr Guid expected = makeGuid("{0123ABCD-4567-89EF-A1B2-C3D4E5F60718}");
    for (const char* text :
         {"{0123abcd-4567-89ef-a1b2-c3d4e5f60718}", "{0123ABCD-4567-89EF-A1B2-C3D4E5F60718}",
          "{0123AbCd-4567-89eF-a1B2-C3d4E5f60718}"}) {
        const auto g = Guid::parse(text);
        ASSERT_TRUE(g) << text;
        EXPECT_EQ(*g, expected) << text;
        // Input of any case prints back in upper case.
        EXPECT_EQ(g->toString(), "{0123ABCD-4567-89EF-A1B2-C3D4E5F60718}");
    }
    // The groups map in order: the first to data1, the second to data2, the third to data3, and
    // the last two together to the eight bytes of data4, so data4[0] is 0xA1 and data4[7] is 0x18.
    EXPECT_EQ(expected.data1, 0x0123ABCDu);
    EXPECT_EQ(expected.data2, 0x4567u);
    EXPECT_EQ(expected.data3, 0x89EFu);
    EXPECT_EQ(expected.data4[0], 0xA1);
    EXPECT_EQ(expected.data4[7], 0x18);
}

TEST(Guid, RejectsMalformedTexts) {
    for (const char* text : {
             "",
             "0123ABCD-4567-89EF-A1B2-C3D4E5F60718",     // no braces
             "{0123ABCD-4567-89EF-A1B2-C3D4E5F60718",    // missing closing brace
             "{0123ABCD-4567-89EF-A1B2-C3D4E5F607189}",  // one digit too many
             "{0123ABCD-4567-89EF-A1B2-C3D4E5F6071}",    // one digit too few
             "{0123ABCD-4567-89EF-A1B2C3D4E5F60718-}",   // dash misplaced
             "{0123ABCG-4567-89EF-A1B2-C3D4E5F60718}",   // non-hex digit
             "{0123ABCD-4567-89EF-A1B2-C3D4E5F6071 }",   // blank
             "{+123ABCD-4567-89EF-A1B2-C3D4E5F60718}",   // sign
             " {0123ABCD-4567-89EF-A1B2-C3D4E5F60718}",  // leading blank
         }) {
        // Each text differs from the valid form by one thing, and parse must return an empty
        // result for every one of them.
        EXPECT_FALSE(Guid::parse(text)) << '"' << text << '"';
    }
}

TEST(Guid, RoundTripsAndHashesDistinctValues) {
    std::unordered_set<Guid> seen;
    // data1, data2 and data4[7] all vary with i, so the 64 values are distinct and the set must
    // keep all of them; the multiplication wraps modulo 2^32 in uint32.
    for (std::uint32_t i = 0; i < 64; ++i) {
        Guid g;
        g.data1 = i * 2654435761u;
        g.data2 = static_cast<std::uint16_t>(i);
        g.data4[7] = static_cast<std::uint8_t>(255 - i);
        EXPECT_EQ(Guid::parse(g.toString()), g);
        seen.insert(g);
    }
    EXPECT_EQ(seen.size(), 64u);
    // Two values that differ only in where a single 1 sits must hash differently.
    EXPECT_NE(std::hash<Guid>{}(makeGuid("{00000000-0000-0000-0000-000000000001}")),
              std::hash<Guid>{}(makeGuid("{00000000-0000-0000-0000-000000000100}")));
    // A default-constructed Guid counts as null.
    EXPECT_TRUE(Guid{}.isNull());
}

}  // namespace zw
