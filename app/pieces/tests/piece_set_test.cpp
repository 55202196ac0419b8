// Piece sets draw every piece crisply at any size; broken sets are refused
// with a reason instead of drawing garbage.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <filesystem>

#include "zw/pieces/catalog.h"

namespace zw::pieces {
namespace {

// Builds one QGuiApplication on first call and never deletes it. HOME, the XDG folders and
// ZW_REGISTRY_DIR point at a scratch folder first, so settings written by the sets stay out of the
// real ones, and the offscreen platform needs no display.
QGuiApplication& app() {
    static QGuiApplication* a = [] {
        auto home = std::filesystem::path(ZW_TEST_BIN_DIR) / "gui-home" / "piece_set_tests";
        std::filesystem::create_directories(home);
        for (const char* var :
             {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "ZW_REGISTRY_DIR"})
            ::setenv(var, home.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // The values are static because QGuiApplication keeps references to argc and argv for its
        // whole lifetime.
        static int argc = 1;
        static char name[] = "piece_set_tests";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    return *a;
}

// The twelve piece codes drawn in every set; each must leave ink.
constexpr std::uint8_t kCodes[12] = {0x11, 0x32, 0x93, 0x54, 0xD5, 0xF6,
                                     0x09, 0x2A, 0x8B, 0x4C, 0xCD, 0xEE};

// A scratch folder with a bitmap set: each piece a disc of its own grey in a
// 20-pixel cell, the mask black where the disc is.
QString bitmapSetFolder(const char* name, const char* description) {
    // An earlier run's folder is removed first, so no stale bitmap or description survives.
    QString dir = QString(ZW_TEST_BIN_DIR) + "/piecesets/" + name;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    // Both images are 240 by 20 pixels: twelve 20-pixel cells in a row.
    QImage pieces(240, 20, QImage::Format_RGB32), mask(240, 20, QImage::Format_RGB32);
    pieces.fill(Qt::magenta);
    mask.fill(Qt::white);
    QPainter pp(&pieces), mp(&mask);
    for (int i = 0; i < 12; ++i) {
        // Cell i is grey i*20, so the seventh cell (i 6) is grey 120.
        pp.setBrush(QColor(i * 20, i * 20, i * 20));
        pp.drawEllipse(i * 20 + 2, 2, 16, 16);
        mp.setBrush(Qt::black);
        mp.drawEllipse(i * 20 + 2, 2, 16, 16);
    }
    pp.end();
    mp.end();
    pieces.save(dir + "/pieces.bmp");
    mask.save(dir + "/mask.bmp");
    // The description is named after the folder, with .set.
    QFile f(dir + "/" + name + ".set");
    f.open(QIODevice::WriteOnly);
    f.write(description);
    return dir;
}

// After the table letter P come twelve letters in 20-pixel cells, exactly filling the 240-pixel
// bitmap.
constexpr const char* kGoodSet =
    "[Pieceset description]\nPieceBMP=pieces.bmp\nMaskBMP=mask.bmp\n"
    "Pieces=0,0,20,20,S\nPieces=0,0,20,20,PKQRBNPkqrbnp\nBestFit=300,300\n";

// Counts of pixels with any alpha, inside and outside the target box.
struct Ink {
    int inside = 0, outside = 0;
};

// The canvas is twice the size, with the box centred in it. With size 12, the image is 24 by 24,
// the box spans 6..17, and ink counts as inside from 5..18, one pixel of slack for antialiased
// edges.
Ink inkOf(const PieceSet& set, std::uint8_t code, int size) {
    QImage img(size * 2, size * 2, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    QRect box(size / 2, size / 2, size, size);
    set.paint(p, box, code);
    p.end();
    Ink ink;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 0)
                ++(box.adjusted(-1, -1, 1, 1).contains(x, y) ? ink.inside : ink.outside);
    return ink;
}

TEST(PieceSets, EveryOfferedSetDrawsEachPieceInsideItsBoxAtThreeSizes) {
    app();
    QString own = bitmapSetFolder("discs", kGoodSet);
    // With no system folders, only the own folder is searched. Even so, at least two entries are
    // expected, with a figurine set first.
    QStringList folders = systemPieceFolders();
    if (folders.isEmpty()) std::cout << "no piece sets of other packages here; own sets only\n";
    folders << own;
    auto entries = discoverPieceSets(folders);
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries.front().kind, SetKind::Figurine);
    int loaded = 0;
    for (const auto& e : entries) {
        SCOPED_TRACE(e.path.toStdString());
        QString error;
        auto set = loadPieceSet(e, &error);
        ASSERT_NE(set, nullptr) << error.toStdString();
        ++loaded;
        for (int size : {12, 45, 128}) {
            for (std::uint8_t code : kCodes) {
                Ink ink = inkOf(*set, code, size);
                // More than a twentieth of the box must be inked: size 45 needs over 2025/20 = 101
                // pixels, and none may fall outside.
                EXPECT_GT(ink.inside, size * size / 20) << "code " << int(code) << " size " << size;
                EXPECT_EQ(ink.outside, 0) << "code " << int(code) << " size " << size;
            }
        }
        // Code 0 is an empty square.
        EXPECT_EQ(inkOf(*set, 0, 40).inside, 0) << "an empty square draws nothing";
    }
    std::cout << loaded << " piece sets drawn\n";
}

TEST(PieceSets, MaskMakesBitmapCornersTransparent) {
    app();
    QString dir = bitmapSetFolder("masked", kGoodSet);
    QString error;
    auto set = loadDescriptionSet(dir + "/masked.set", &error);
    ASSERT_NE(set, nullptr) << error.toStdString();
    EXPECT_EQ(set->bestFit(), QSize(300, 300));
    QImage img(20, 20, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    // A 20-by-20 target matches the cell, so nothing is scaled. Corner (0,0) lies outside the
    // disc, which spans 2..18.
    set->paint(p, QRectF(0, 0, 20, 20), 0xEE);  // Black king: the 7th cell, grey 120
    p.end();
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0) << "the magenta background is masked away";
    EXPECT_EQ(qAlpha(img.pixel(10, 10)), 255);
    EXPECT_EQ(qRed(img.pixel(10, 10)), 120);
}

TEST(PieceSets, BrokenSetsAreRefusedWithAReason) {
    app();
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"nosection", "PieceBMP=pieces.bmp\n"},
        {"missingbitmap",
         "[Pieceset description]\nPieceBMP=absent.bmp\nPieces=0,0,20,20,PKQRBNPkqrbnp\n"},
        {"outside",
         "[Pieceset description]\nPieceBMP=pieces.bmp\nPieces=0,0,30,30,PKQRBNPkqrbnp\n"},
        {"escape",
         "[Pieceset description]\nPieceBMP=../discs/pieces.bmp\nPieces=0,0,20,20,PKQRBNPkqrbnp\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString dir = bitmapSetFolder(c.name, c.text);
        QString error;
        EXPECT_EQ(loadDescriptionSet(dir + "/" + c.name + ".set", &error), nullptr);
        EXPECT_FALSE(error.isEmpty());
    }
    QString error;
    // The discs folder holds bitmaps only, so the SVG loader fails and names the first file it
    // wanted.
    EXPECT_EQ(loadSvgSet(QString(ZW_TEST_BIN_DIR) + "/piecesets/discs", &error), nullptr);
    EXPECT_TRUE(error.contains("wp.svg")) << error.toStdString();
}

}  // namespace
}  // namespace zw::pieces
