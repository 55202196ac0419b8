/*
 * Checks CPositionTextFile, which keeps one text per (key32, key16) pair. Texts are set in any
 * order, then closing writes a file whose item table is sorted and stored last, and lookups are
 * checked afterwards. The tests cover replacing a text, growing the table, truncating a lookup,
 * refusing writes to a file opened for reading, reopening a file for writing, and reading the
 * older 12-byte header while rejecting a file with a bad magic.
 */
#include "zw/book/position_text_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "book_test_util.h"

namespace zw::book {
namespace {

TEST(PositionTextFile, SetWriteAnewAndLookUp) {
    test::TempDir dir;
    const std::string path = dir.file("bookcomment.bkc");
    {
        CPositionTextFile f;
        ASSERT_EQ(f.openWrite(path), S_OK);
        // Inserted out of order; key16 0 is a key like any other here.
        ASSERT_EQ(f.setText(0x90000000u, 5, "third"), S_OK);
        ASSERT_EQ(f.setText(0x10000000u, 7, "second"), S_OK);
        ASSERT_EQ(f.setText(0x10000000u, 0, "first"), S_OK);
        // A second setText for the same key replaces the text, so the item count stays 253 (3 keys
        // + 250).
        ASSERT_EQ(f.setText(0x90000000u, 5, "third, replaced"), S_OK);
        for (int i = 0; i < 250; ++i)  // grows the table past its spare room
            ASSERT_EQ(f.setText(0x20000000u + i, 1, "n" + std::to_string(i)), S_OK);
        f.setChecksum(0x1234);
        ASSERT_EQ(f.close(), S_OK);
    }
    // Closing leaves no path.tmp file behind.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    const auto bytes = test::readFile(path);
    TEXTFILEHEADER h;
    std::memcpy(&h, bytes.data(), sizeof h);
    EXPECT_EQ(h.magic, 1999);
    EXPECT_EQ(h.itemCount, 253);
    EXPECT_EQ(h.checksum, 0x1234);
    // The table of 10-byte items ends the file exactly.
    EXPECT_EQ(static_cast<std::size_t>(h.tableOffset) + 253 * 10, bytes.size());
    // Items sorted by key32 unsigned, then key16.
    TEXTFILEITEM first, last;
    std::memcpy(&first, bytes.data() + h.tableOffset, 10);
    std::memcpy(&last, bytes.data() + h.tableOffset + 252 * 10, 10);
    EXPECT_EQ(first.key32, 0x10000000u);
    EXPECT_EQ(first.key16, 0);
    EXPECT_EQ(last.key32, 0x90000000u);
    // textOffset is an absolute file offset to a NUL-terminated text.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + first.textOffset)), "first");

    CPositionTextFile f;
    ASSERT_EQ(f.openRead(path), S_OK);
    std::string t;
    struct Case {
        std::uint32_t key32;
        std::uint16_t key16;
        const char* text;  // nullptr: absent
    };
    const Case cases[] = {{0x10000000u, 0, "first"},           {0x10000000u, 7, "second"},
                          {0x90000000u, 5, "third, replaced"}, {0x20000000u + 249, 1, "n249"},
                          {0x10000000u, 1, nullptr},           {0x90000000u, 4, nullptr}};
    for (const auto& c : cases) {
        // lookup must report absent keys, including neighbours of present ones that differ only in
        // key16.
        EXPECT_EQ(f.lookup(c.key32, c.key16, &t), c.text != nullptr);
        if (c.text) {
            EXPECT_EQ(t, c.text);
        }
    }
    // A limit of 6 yields the five characters "third".
    EXPECT_TRUE(f.lookup(0x90000000u, 5, &t, 6));
    EXPECT_EQ(t, "third");
    // A file opened for reading refuses edits.
    EXPECT_EQ(f.setText(1, 1, "x"), E_ACCESSDENIED);
    EXPECT_EQ(f.checksum(), 0x1234);

    // Reopened for writing, the texts are kept and a new one joins them.
    ASSERT_EQ(f.openWrite(path), S_OK);
    ASSERT_EQ(f.setText(0x00000001u, 1, "zeroth"), S_OK);
    ASSERT_EQ(f.close(), S_OK);
    ASSERT_EQ(f.openRead(path), S_OK);
    EXPECT_EQ(f.size(), 254u);
    EXPECT_TRUE(f.lookup(0x10000000u, 7, &t));
    EXPECT_EQ(t, "second");
    EXPECT_TRUE(f.lookup(1, 1, &t));
    EXPECT_EQ(t, "zeroth");
}

TEST(PositionTextFile, ReadsTheTwelveByteHeaderAndRefusesOtherFiles) {
    test::TempDir dir;
    // magic 1957, reserved 255, a text at 12, then one item.
    std::vector<std::uint8_t> old = {0xA5, 0x07, 0xFF, 0x00, 18,  0,   0,   0, 1,    0,
                                     0,    0,    'B',  '0',  '0', ' ', 'x', 0, 0x44, 0x33,
                                     0x22, 0x11, 0x02, 0x00, 12,  0,   0,   0};
    test::writeFile(dir.file("old.bkx"), old);
    CPositionTextFile f;
    ASSERT_EQ(f.openRead(dir.file("old.bkx")), S_OK);
    std::string t;
    EXPECT_TRUE(f.lookup(0x11223344u, 2, &t));
    EXPECT_EQ(t, "B00 x");
    // This header carries no checksum, and checksum() reports 0.
    EXPECT_EQ(f.checksum(), 0);
    // Zeroing the first byte spoils the magic, so openRead fails and leaves the object closed.
    old[0] = 0;
    test::writeFile(dir.file("bad.bkx"), old);
    EXPECT_EQ(f.openRead(dir.file("bad.bkx")), E_FAIL);
    EXPECT_FALSE(f.isOpen());
}

}  // namespace
}  // namespace zw::book
