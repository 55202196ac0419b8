/*
 * Tests the layout file format. A file is a run of records, each a little-endian length, a second
 * word that must be zero, a zero-terminated name in a fixed 64-byte field, and a payload.
 * LayoutFile::parse reads them and serialize writes them. The tests also check when a saved layout
 * suits the current screen, how the start layout falls back to the DefLayout file for the screen
 * width, and the versions of the frame record stored inside a layout.
 */
#include "zw/shell/layout_file.h"

#include <gtest/gtest.h>

#include "shell_fixture.h"
#include "zw/shell/binary_io.h"
#include "zw/shell/frame_record.h"

namespace zw::shell {
namespace {

using testing::ShellTest;

// Builds one raw record with any length and second word, so tests can write damaged headers. The
// name is padded with zeros, or cut, to LAYOUT_NAME_SIZE.
std::string record(std::int32_t length, std::int32_t zero, std::string_view name,
                   std::string_view payload) {
    std::string out;
    appendLe32(out, length);
    appendLe32(out, zero);
    std::string field(name);
    field.resize(LAYOUT_NAME_SIZE, '\0');
    return out + field + std::string(payload);
}

LayoutFile sample(int width, int height) {
    LayoutFile f;
    f.add(VERSION_RECORD, versionPayload(width, height, 4000, 4000));
    f.add(FRAME_RECORD, FrameRecord{}.encode());
    f.add(TOOLBARS_RECORD, std::string("\x16\0\0\0state", 9));
    f.add("CTAVLUXView", std::string(20, '\x01'));
    return f;
}

TEST(LayoutFile, RoundTripKeepsRecordsInOrder) {
    const LayoutFile f = sample(1000, 700);
    const std::string bytes = f.serialize();
    // The length counts the whole record: 72 header bytes (two words and the 64-byte name) plus 12
    // bytes of version, width and height gives 84.
    EXPECT_EQ(readLe32(bytes.data()), 84);  // the version record's fixed length
    LayoutFile back;
    ASSERT_EQ(LayoutFile::parse(bytes, back), S_OK);
    ASSERT_EQ(back.records().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(back.records()[i].name, f.records()[i].name);
        EXPECT_EQ(back.records()[i].payload, f.records()[i].payload);
    }
    // Writing the parsed file must give the same bytes back, so parse keeps every record and its
    // order.
    EXPECT_EQ(back.serialize(), bytes);
}

TEST(LayoutFile, DamagedFilesAreRejected) {
    // A well-formed 76-byte record: 72 header bytes plus four bytes of payload.
    const std::string good = record(76, 0, "A", "abcd");
    struct Case {
        const char* what;
        std::string bytes;
        Status expected;
    };
    // A name that fills all 64 bytes leaves no room for the terminating zero.
    std::string unterminated = record(72, 0, std::string(64, 'N'), "");
    // Empty input parses as no records. A zero length stops the walk, and whatever follows is
    // ignored. Any other length below 72, a length past the end of the data, a cut header or
    // leftover bytes reject the file.
    const Case cases[] = {
        {"empty", "", S_OK},
        {"length zero ends the walk", good + std::string(4, '\0') + "junk", S_OK},
        {"shorter than its header", record(71, 0, "A", ""), E_INVALIDARG},
        {"negative length", record(-5, 0, "A", ""), E_INVALIDARG},
        {"longer than the file", record(200, 0, "A", "abcd"), E_INVALIDARG},
        {"truncated header", good.substr(0, 40), E_INVALIDARG},
        {"trailing bytes", good + "xy", E_INVALIDARG},
        {"name without terminator", unterminated, E_INVALIDARG},
        {"second word not zero", record(72, 1, "A", ""), E_INVALIDARG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LayoutFile f;
        EXPECT_EQ(LayoutFile::parse(c.bytes, f), c.expected);
    }
}

// acceptedFor needs version 256 and a saved window at most a tenth larger than the screen in each
// direction. For a 1000x770 screen, width 1100 passes and 1101 fails; height 847 (770 plus 77)
// passes and 848 fails.
TEST(LayoutFile, AcceptedOnlyForVersion256WithinATenthOfTheScreen) {
    struct Case {
        int width, height;
        std::int32_t version;
        bool accepted;
    };
    const Case cases[] = {{1100, 700, 256, true},
                          {1101, 700, 256, false},
                          {1000, 848, 256, false},
                          {1000, 847, 256, true},
                          {800, 600, 255, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        LayoutFile f;
        std::string payload;
        appendLe32(payload, c.version);
        appendLe32(payload, c.width);
        appendLe32(payload, c.height);
        f.add(VERSION_RECORD, payload);
        EXPECT_EQ(f.acceptedFor(1000, 770), c.accepted);
    }
    EXPECT_FALSE(LayoutFile{}.acceptedFor(1000, 770));  // no version record at all
    // The writer limits the window to the screen.
    LayoutFile w;
    // versionPayload clamps the stored window to the screen size it is given, so 3000x2000 is
    // stored as 1280x1024.
    w.add(VERSION_RECORD, versionPayload(3000, 2000, 1280, 1024));
    EXPECT_EQ(w.version()->width, 1280);
    EXPECT_EQ(w.version()->height, 1024);
}

class StartLayout : public ShellTest {};

TEST_F(StartLayout, FallsBackToTheDefaultForTheScreenWidth) {
    const auto custom = root_ / "custom", layouts = root_ / "layouts";
    std::filesystem::create_directories(layouts);
    // The defaults are saved from a small 600x400 sample, so each one is accepted on the screen
    // used here.
    for (const char* name : {"DefLayout1024.lay", "DefLayout800.lay", "DefLayout640.lay"})
        ASSERT_EQ(sample(600, 400).save(layouts / name), S_OK);
    std::filesystem::path chosen;
    std::filesystem::create_directories(custom);

    // No CurLayout.lay on a 1000-pixel screen.
    ASSERT_TRUE(openStartLayout(custom, layouts, 1000, 768, &chosen));
    EXPECT_EQ(chosen.filename(), "DefLayout800.lay");
    // The name comes from the largest of 1024, 800 and 640 that does not exceed the screen width,
    // so 1000 picks 800 and 799 picks 640.
    EXPECT_EQ(defaultLayoutName(1024), "DefLayout1024.lay");
    EXPECT_EQ(defaultLayoutName(799), "DefLayout640.lay");

    // A CurLayout.lay for a much larger screen is not accepted, nor a broken one.
    ASSERT_EQ(sample(2000, 1500).save(custom / "CurLayout.lay"), S_OK);
    ASSERT_TRUE(openStartLayout(custom, layouts, 1000, 768, &chosen));
    EXPECT_EQ(chosen.filename(), "DefLayout800.lay");
    // A CurLayout.lay that cannot be parsed falls back in the same way as one made for a larger
    // screen.
    write(custom / "CurLayout.lay", "garbage that is no layout");
    ASSERT_TRUE(openStartLayout(custom, layouts, 1000, 768, &chosen));
    EXPECT_EQ(chosen.filename(), "DefLayout800.lay");

    ASSERT_EQ(sample(900, 700).save(custom / "CurLayout.lay"), S_OK);
    ASSERT_TRUE(openStartLayout(custom, layouts, 1000, 768, &chosen));
    EXPECT_EQ(chosen.filename(), "CurLayout.lay");

    // Nothing usable: built-in defaults.
    EXPECT_FALSE(openStartLayout(root_ / "none", root_ / "none", 1000, 768));
}

// The current frame record stores the wallpaper by bare file name. decode joins that name to the
// folder it is given, so a layout still finds its wallpaper after moving to another folder.
TEST(FrameRecord, CurrentOlderAndRefusedForms) {
    FrameRecord r;
    r.placement.showCommand = 3;
    r.placement.normal = {10, 20, 810, 620};
    r.background = 0x00336699;
    r.wallpaperMode = WallpaperMode::Stretch;
    r.wallpaper = "/layouts/wood.bmp";
    r.style = 2;
    const std::string bytes = r.encode("/layouts");
    FrameRecord back;
    ASSERT_EQ(FrameRecord::decode(bytes, back, "/elsewhere"), S_OK);
    EXPECT_EQ(back.placement, r.placement);
    EXPECT_EQ(back.background, r.background);
    EXPECT_EQ(back.wallpaperMode, WallpaperMode::Stretch);
    EXPECT_EQ(back.wallpaper, "/elsewhere/wood.bmp");  // stored by its bare name
    EXPECT_EQ(back.style, 2);
    EXPECT_TRUE(back.hasStyle);

    // Version 1: no style field, the current style stays.
    std::string v1 = bytes.substr(0, bytes.size() - 4);
    // The record version sits in the third byte. Version 1 has no trailing 4-byte style field, so
    // the current style is kept.
    v1[2] = 1;
    ASSERT_EQ(FrameRecord::decode(v1, back), S_OK);
    EXPECT_FALSE(back.hasStyle);

    std::string v0 = bytes;
    v0[2] = 0;
    EXPECT_EQ(FrameRecord::decode(v0, back), E_INVALIDARG);

    // The oldest form is a bare placement.
    const std::string placementOnly = bytes.substr(4, 44);
    ASSERT_EQ(FrameRecord::decode(placementOnly, back), S_OK);
    EXPECT_EQ(back.placement, r.placement);
    EXPECT_EQ(back.background, -1);
    EXPECT_TRUE(back.wallpaper.empty());

    // A cut in the header, inside the placement or one byte before the end must fail rather than
    // decode part of a record.
    for (std::size_t cut : {std::size_t{1}, std::size_t{30}, bytes.size() - 1})
        EXPECT_EQ(FrameRecord::decode(bytes.substr(0, cut), back), E_INVALIDARG) << cut;
}

}  // namespace
}  // namespace zw::shell
