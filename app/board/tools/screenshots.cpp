// Writes pictures of the board view in the situations worth looking at:
// zwboard_screenshots [output folder]; without one, screenshots/ beside tools/.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>
#include <cstdio>

#include "zw/board/board_view.h"
#include "zw/board/memory_game.h"
#include "zw/pieces/catalog.h"

using namespace zw::board;

namespace {

// The dark palette for the second pass of the tone loop; only these seven roles are set, so every
// other role keeps QPalette's default.
QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    p.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
    p.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    p.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, QColor(0xe0, 0xe0, 0xe0));
    p.setColor(QPalette::Highlight, QColor(0x3d, 0x7a, 0xd6));
    return p;
}

// Builds a shown board view over a game played through a fixed opening line, with a
// square-and-arrow move comment, the title, eval bar and teacher options on, engine arrows and an
// evaluation. The game member is declared before the view, so the view, which holds a pointer to
// it, is destroyed first.
struct Scene {
    MemoryGame game;
    CBoardView view;
    explicit Scene(QSize size, std::shared_ptr<const zw::pieces::PieceSet> set) {
        game.setPlayerName(0, "Anna Weiss");
        game.setPlayerName(1, "Boris Schwarz");
        for (const char* m : {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6"}) game.playMove(m);
        game.setMoveComment("[%csl Gd5] [%cal Rb5c6]");
        view.setPieceSet(std::move(set));
        BoardOptions o;
        o.title = true;
        o.evalBar = true;
        o.teacher = true;
        view.setOptions(o);
        // The view learns of the game's changes through this listener, which is registered before
        // setGame so the view hears every update from then on.
        game.addListener(&view,
                         [this](const void* s, int c, const void* h) { view.onUpdate(s, c, h); });
        view.setGame(&game);
        // After 3...a6: Ba4 best, then Bxc6 and castling.
        view.setEngineArrows({{33, 24, 0}, {33, 42, 1}, {4, 6, 2}});
        view.setEvaluation(0.4);
        view.resize(size);
        view.show();
        // Lets the show and resize be handled before any caller grabs the view, so the picture
        // shows a laid-out widget.
        QApplication::processEvents();
    }
};

// Prints "wrote" or "FAILED" with the full path for every picture; the returned flag is folded
// into the exit code.
bool save(const QImage& image, const QString& dir, const char* name) {
    QString path = dir + "/" + name;
    bool ok = image.save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // Offscreen unless the caller chose a platform, so the tool runs without a display; this must
    // happen before QApplication is built.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // QApplication takes the locale from the environment, so numeric formatting is set back to the
    // C locale only after it is built.
    std::setlocale(LC_NUMERIC, "C");
    // Fusion keeps the pictures independent of the host's native style.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QString dir =
        argc > 1 ? QString(argv[1]) : QApplication::applicationDirPath() + "/../screenshots";
    QDir().mkpath(dir);
    bool ok = true;

    auto entries = zw::pieces::discoverPieceSets(zw::pieces::systemPieceFolders());
    std::shared_ptr<const zw::pieces::PieceSet> figurines = zw::pieces::makeFigurineSet();
    std::shared_ptr<const zw::pieces::PieceSet> svg;
    // The set named "cburnett" wins wherever it appears in the list; otherwise the first SVG set
    // is kept. With no SVG set, svg stays null and the figurine set is used below.
    for (const auto& e : entries)
        if (e.name == "cburnett" || (!svg && e.kind == zw::pieces::SetKind::Svg))
            svg = zw::pieces::loadPieceSet(e, nullptr);

    // Two passes, light then dark, each writing three pictures whose names end in the tone.
    for (int dark = 0; dark < 2; ++dark) {
        QApplication::setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());
        const char* tone = dark ? "dark" : "light";
        {
            // Each scene lives only in its block, so one view is gone before the next is built.
            Scene s(QSize(480, 480), figurines);
            ok &= save(s.view.grab().toImage(), dir,
                       qPrintable(QString("board-480-%1.png").arg(tone)));
            s.view.rotateBoard(1);
            ok &= save(s.view.grab().toImage(), dir,
                       qPrintable(QString("board-rotated-%1.png").arg(tone)));
        }
        {
            Scene s(QSize(820, 780), svg ? svg : figurines);
            ok &= save(s.view.grab().toImage(), dir,
                       qPrintable(QString("board-820-%1.png").arg(tone)));
        }
    }
    // Every picture after the loop uses the standard palette.
    QApplication::setPalette(QApplication::style()->standardPalette());
    {
        Scene s(QSize(480, 480), figurines);
        // An empty board in setup mode with one piece placed by a simulated click on square 0 and
        // another on square 63.
        s.view.enterSetup();
        s.view.setupEmptyBoard();
        s.view.selectSetupTool(0x54);  // White rook
        QTest::mouseClick(&s.view, Qt::LeftButton, {}, s.view.squareCentre(0));
        s.view.selectSetupTool(0x4C);  // Black rook
        QTest::mouseClick(&s.view, Qt::LeftButton, {}, s.view.squareCentre(63));
        ok &= save(s.view.grab().toImage(), dir, "board-setup.png");
        s.view.finishSetup();
        QApplication::processEvents();
        // No dialog here skips that picture without failing the run.
        if (auto* dlg = s.view.setupDialog())
            ok &= save(dlg->grab().toImage(), dir, "board-setup-dialog.png");
    }
    {
        MemoryGame game;
        // A white pawn one step from promotion; the drag from square 49 to 57 below should open
        // the promotion choice.
        game.loadPosition("6k1/1P6/8/8/8/8/5PPP/6K1 w - - 0 1");
        CBoardView view;
        view.setPieceSet(svg ? svg : figurines);
        view.setGame(&game);
        view.resize(480, 480);
        view.show();
        QPoint a = view.squareCentre(49), b = view.squareCentre(57);
        QTest::mousePress(&view, Qt::LeftButton, {}, a);
        QTest::mouseMove(&view, b);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, b);
        QApplication::processEvents();
        QImage shot = view.grab().toImage();
        if (auto* dlg = view.promotionDialog()) {
            // The choice is a window of its own: shown where it opens, over the board.
            QPainter p(&shot);
            QImage d = dlg->grab().toImage();
            p.drawImage(b + QPoint(10, 10), d);
        } else {
            // A missing promotion choice fails the run, but the board picture is still written.
            ok = false;
        }
        ok &= save(shot, dir, "board-promotion.png");
    }
    {
        // A set drawn for a tilted board, with a piece being dragged.
        QTemporaryDir temp;
        // The set description is written into a temporary folder that is removed when this block
        // ends; the set is loaded from that file.
        QFile description(temp.filePath("tilted.set"));
        std::shared_ptr<const zw::pieces::PieceSet> tilted;
        if (description.open(QIODevice::WriteOnly)) {
            description.write(
                "[Pieceset description]\nFontFace=DejaVu Sans\n"
                "FontFigurineMap=\u2654\u2655\u2656\u2657\u2658\u2659"
                "\u265a\u265b\u265c\u265d\u265e\u265f\n"
                "View=40,2,0,1.3\nMode=1\n");
            description.close();
            tilted = zw::pieces::loadDescriptionSet(description.fileName(), nullptr);
        }
        if (tilted) {
            Scene s(QSize(640, 560), tilted);
            ok &= save(s.view.grab().toImage(), dir, "board-perspective.png");
            const QPoint a = s.view.squareCentre(33), b = s.view.squareCentre(24);
            QTest::mousePress(&s.view, Qt::LeftButton, {}, a);
            // The grab happens while the button is still held halfway between the squares, so the
            // dragged piece shows in flight; the release comes after.
            QTest::mouseMove(&s.view, (a + b) / 2);
            ok &= save(s.view.grab().toImage(), dir, "board-perspective-drag.png");
            QTest::mouseRelease(&s.view, Qt::LeftButton, {}, (a + b) / 2);
            // A window wider than high: the back rank keeps its heads.
            s.view.resize(900, 420);
            ok &= save(s.view.grab().toImage(), dir, "board-perspective-wide.png");
        } else {
            // A set that could not be written or loaded fails the run.
            ok = false;
        }
    }
    {
        Scene s(QSize(480, 480), figurines);
        s.view.editOptions();
        QApplication::processEvents();
        if (auto* dlg = s.view.optionsDialog())
            ok &= save(dlg->grab().toImage(), dir, "board-options.png");
        else
            ok = false;
    }
    // Exits with 1 when any picture failed to save or an expected dialog or set was missing.
    return ok ? 0 : 1;
}
