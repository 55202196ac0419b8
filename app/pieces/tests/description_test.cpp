// Description files: what is read, and that nothing out of bounds gets through.
#include "zw/pieces/description.h"

#include <gtest/gtest.h>

namespace zw::pieces {
namespace {

// Accepted despite a comment and a blank line before the section, a CRLF header, lowercase and
// mixed-case keys, a backslash in a path and an unknown key.
constexpr const char* kBitmapSet =
    "; a comment before the section\n"
    "\n"
    "[Pieceset description]\r\n"
    "piecebmp = art\\pieces.bmp\n"
    "MaskBMP=mask.bmp\n"
    "FldBmpScaleMode=3\n"
    "Pieces=0,0,40,40,S\n"
    "Pieces=0,0,40,40,PKQRBNP\n"
    "Pieces=0,40,40,80,Pkqrbnp\n"
    "Pieces=0,80,40,120,MKQ\n"
    "View=1.5 -2,0.25,3\n"
    "Mode=1\n"
    "BestFit=400,420\n"
    "Origin=12 14\n"
    "Unknown=kept for newer writers\n";

TEST(PieceDescription, ReadsBitmapSetsWithTheirRectangles) {
    DescriptionResult r = parseDescription(kBitmapSet);
    ASSERT_TRUE(r.ok) << r.line << ": " << r.error;
    const auto& d = r.description;
    // The backslash in art\pieces.bmp comes back as a forward slash.
    EXPECT_EQ(d.pieceBmp, "art/pieces.bmp");
    EXPECT_EQ(d.maskBmp, "mask.bmp");
    // The S line sets the square width from its rectangle: 40 minus 0 is 40.
    EXPECT_EQ(d.squareWidth, 40);
    // The first letter after the four numbers picks the table (P pieces, M masks, S square width),
    // and each later letter takes the next cell to the right. So in PKQRBNP the K sits at 0..40
    // and the last P at 200..240.
    EXPECT_EQ(d.pieces[static_cast<std::size_t>(pieceSlot(6, 0))], (PieceRect{0, 0, 40, 40}));
    EXPECT_EQ(d.pieces[static_cast<std::size_t>(pieceSlot(1, 0))], (PieceRect{200, 0, 240, 40}));
    // In Pkqrbnp the fifth letter after the leading P is n, and it lands at 160..200 on the second
    // row.
    EXPECT_EQ(d.pieces[static_cast<std::size_t>(pieceSlot(2, 1))], (PieceRect{160, 40, 200, 80}));
    // MKQ fills the mask table: K at 40..80 would be wrong, and Q at 40..80 is what this slot
    // expects, on the third row.
    EXPECT_EQ(d.masks[static_cast<std::size_t>(pieceSlot(5, 0))], (PieceRect{40, 80, 80, 120}));
    // A slot that no mask line names stays empty.
    EXPECT_FALSE(d.masks[static_cast<std::size_t>(pieceSlot(1, 0))]);
    EXPECT_TRUE(d.hasView);
    // View accepts spaces and commas mixed as separators.
    EXPECT_DOUBLE_EQ(d.view[1], -2.0);
    EXPECT_DOUBLE_EQ(d.view[2], 0.25);
    EXPECT_EQ(d.mode, 1);
    EXPECT_EQ(d.bestFitWidth, 400);
    EXPECT_EQ(d.originY, 14);
}

// Colors are hex, with or without 0x, and a background color that is never given stays unset.
TEST(PieceDescription, ReadsFigurineFontSets) {
    DescriptionResult r = parseDescription(
        "[Pieceset description]\nFontFace=DejaVu Sans\nFontWeight=700\nFontCharSet=2\n"
        "FontWhtColor=FFFFFF\nFontBlkColor=0x202020\nFontWhtBkColor=000000\n"
        "FontFigurineMap=KQRBNPkqrbnp\nFontFigurineMaskMap=llllllllllll\n");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.description.usesFont());
    EXPECT_EQ(r.description.fontWeight, 700);
    EXPECT_EQ(r.description.fontBlackColor, 0x202020u);
    // FontWhtBkColor=000000 is set to zero, which differs from unset.
    EXPECT_EQ(r.description.fontWhiteBkColor, 0u);
    EXPECT_FALSE(r.description.fontBlackBkColor);
}

TEST(PieceDescription, RefusesWhatIsMalformedOrOutOfBounds) {
    const std::string head = "[Pieceset description]\nPieceBMP=p.bmp\n";
    struct Case {
        std::string text;
        int line;  // of the error; 0 for a whole-file error
    } cases[] = {
        {"", 0},
        {"; only comments\n", 0},
        {"PieceBMP=p.bmp\n[Pieceset description]\n", 1},
        {head + "Pieces=0,0,40\n", 3},
        {head + "Pieces=0,0,40,40,X\n", 3},
        {head + "Pieces=0,0,0,40,S\n", 3},  // empty rectangle
        {head + "Pieces=-1,0,40,40,S\n", 3},
        {head + "Pieces=0,0,16385,40,S\n", 3},
        {head + "Pieces=16000,0,16300,40,PKQ\n", 3},  // runs past the limit
        {head + "Pieces=0,0,40,40,PKZ\n", 3},
        {head + "Pieces=0,0,40,40,PKQRBNPkqrbnpK\n", 3},
        {head + "View=1 2 3\n", 3},
        {head + "View=1 2 3 nan\n", 3},
        {head + "View=1 2 3 1e300\n", 3},
        {head + "BestFit=400\n", 3},
        {head + "Mode=99999999999\n", 3},
        {"[Pieceset description]\nPieceBMP=../../etc/passwd\n", 2},
        {"[Pieceset description]\nPieceBMP=/etc/passwd\n", 2},
        {"[Pieceset description]\nPieceBMP=a/../../b\n", 2},
        {"[Pieceset description]\nFontWhtColor=1000000\n", 2},
        {"[Pieceset description]\nFontWeight=4000\n", 2},
        {"[Pieceset description]\nno equals sign\n", 2},
        {head + "Pieces=0,0,40,40,S\n", 0},  // twelve piece rectangles missing
        {"[Pieceset description]\nFontFace=X\nFontFigurineMap=KQ\n", 0},
        {"[Pieceset description]\n" + std::string(2000, 'x') + "=1\n", 2},
        {"[Pieceset description]\n" + std::string(70000, ';'), 0},
    };
    // Every case must fail, give a non-empty reason and point at the expected line.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        DescriptionResult r = parseDescription(c.text);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.empty());
        EXPECT_EQ(r.line, c.line) << r.error;
    }
}

}  // namespace
}  // namespace zw::pieces
