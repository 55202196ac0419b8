// Board pictures: every offered piece set draws a full board at several sizes
// and pixel ratios, pieces on their squares and nowhere else.
#include <gtest/gtest.h>

#include "gui_test_support.h"
#include "zw/board/board_painter.h"
#include "zw/board/setup_position.h"
#include "zw/pieces/catalog.h"

namespace zw::board {
namespace {

// The standard start position: squares 0–15 and 48–63 hold pieces, and 16–47 are empty.
BoardScene startScene() {
    BoardScene s;
    s.squares = SetupBoard().squares();
    return s;
}

// Pixels of a square (device pixels, inner 80% so antialiased edges do not count)
// that differ from the square's own colour.
int inkOn(const QImage& img, const BoardLayout& l, int sq, const QColor& plain) {
    // Layout rectangles are in logical units and are scaled by the image's pixel ratio. A 40-unit
    // square therefore gives a 32-unit inner box, which is 64 device pixels across at ratio 2.
    qreal dpr = img.devicePixelRatio();
    QRectF r = l.squareRect(sq);
    QRect px((r.left() + r.width() * 0.1) * dpr, (r.top() + r.height() * 0.1) * dpr,
             r.width() * 0.8 * dpr, r.height() * 0.8 * dpr);
    int ink = 0;
    for (int y = px.top(); y <= px.bottom(); ++y)
        for (int x = px.left(); x <= px.right(); ++x) {
            QColor c = img.pixelColor(x, y);
            // Colour distance is the sum of the three channel differences; only a pixel more than
            // 24 away from the plain colour counts as ink.
            if (std::abs(c.red() - plain.red()) + std::abs(c.green() - plain.green()) +
                    std::abs(c.blue() - plain.blue()) >
                24)
                ++ink;
        }
    return ink;
}

TEST(BoardDrawing, EveryOfferedSetDrawsAFullBoardAtThreeSizes) {
    zw::testing::guiApp("board_view_tests");
    BoardLook look;
    look.coordinates = true;
    BoardScene scene = startScene();
    auto entries = pieces::discoverPieceSets(pieces::systemPieceFolders());
    // With one set found, the test still runs on that set alone.
    if (entries.size() == 1) std::cout << "only the built-in set: no other package's sets here\n";
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name.toStdString());
        QString error;
        std::shared_ptr<const pieces::PieceSet> set = pieces::loadPieceSet(e, &error);
        ASSERT_NE(set, nullptr) << error.toStdString();
        BoardPainter painter;
        painter.setPieceSet(set);
        // Three side lengths, one of them at pixel ratio 2, exercise both scaling and device-pixel
        // conversion.
        for (auto [side, dpr] : {std::pair{160, 1.0}, std::pair{400, 2.0}, std::pair{800, 1.0}}) {
            LayoutOptions o;
            QImage img = renderBoard(painter, QSize(side, side), dpr, o, scene, look);
            ASSERT_FALSE(img.isNull());
            BoardLayout l = layoutBoard(QSizeF(side, side), o);
            for (int sq = 0; sq < 64; ++sq) {
                // a1 (0) has rank plus file 0, which is even, so it is dark; b1 (1) is light.
                bool light = (sq / 8 + sq % 8) % 2 == 1;
                int ink = inkOn(img, l, sq, light ? look.light : look.dark);
                // An occupied square must show more than 4 ink pixels and an empty one none, so a
                // piece drawn on the wrong square fails on both squares.
                if (scene.squares[static_cast<std::size_t>(sq)])
                    EXPECT_GT(ink, 4) << "square " << sq << " at " << side << "px";
                else
                    EXPECT_EQ(ink, 0) << "square " << sq << " at " << side << "px";
            }
        }
    }
}

TEST(BoardDrawing, TurnedBoardsMarksAndMissingSets) {
    zw::testing::guiApp("board_view_tests");
    BoardLook look;
    BoardScene scene = startScene();
    scene.marks[12] = kMarkLastMove;  // e2
    BoardPainter painter;
    LayoutOptions o;
    // Without a piece set the squares are drawn, the pieces are not.
    QImage bare = renderBoard(painter, QSize(320, 320), 1, o, scene, look);
    BoardLayout l = layoutBoard(QSizeF(320, 320), o);
    // e1 is square 4, with rank 0 plus file 4 even, so it is compared against the dark colour.
    EXPECT_EQ(inkOn(bare, l, 4, look.dark), 0);

    painter.setPieceSet(pieces::makeFigurineSet());
    QImage img = renderBoard(painter, QSize(320, 320), 1, o, scene, look);
    EXPECT_GT(inkOn(img, l, 4, look.dark), 0) << "e1 holds the king";
    // e2 (12) is light, so a pixel two in from its corner that differs from the light colour shows
    // the mark.
    EXPECT_NE(img.pixelColor(l.squareRect(12).topLeft().toPoint() + QPoint(2, 2)), look.light)
        << "the last move's square is marked";

    o.turned = true;
    BoardLayout t = layoutBoard(QSizeF(320, 320), o);
    // Turned, White's back rank is drawn at the top: e1's centre lies above the middle of the
    // 320-pixel board.
    EXPECT_LT(t.centre(4).y(), 160) << "e1 at the top";
    EXPECT_EQ(t.squareAt(t.centre(4)), 4);
    EXPECT_EQ(t.squareAt(t.centre(63)), 63);
    // squareAt maps a point back to a square, or to -1 outside the 64 squares.
    EXPECT_EQ(t.squareAt(QPointF(1, 1)), -1) << "the frame is no square";
    QImage turned = renderBoard(painter, QSize(320, 320), 1, o, scene, look);
    EXPECT_GT(inkOn(turned, t, 4, look.dark), 0);
}

}  // namespace
}  // namespace zw::board
