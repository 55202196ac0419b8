// The board view driven like a user would: offscreen mouse events on a real
// game over the chess core.
#include "zw/board/board_view.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineF>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include "gui_test_support.h"
#include "zw/board/board_settings.h"
#include "zw/board/memory_game.h"
#include "zw/board/promote_dialog.h"
#include "zw/board/setup_dialog.h"
#include "zw/chess/position.h"
#include "zw/registry.h"
#include "zw/settings/config.h"
#include "zw/settings/settings_root.h"

namespace zw::board {
namespace {

// Turns a two-character lower-case square name into the index the view uses: rank digit times
// eight plus file letter. For example "e4" gives ('4'-'1')*8 + ('e'-'a') = 3*8+4 = 28, "a1" gives
// 0 and "h8" gives 63.
int sq(const char* name) {
    return (name[1] - '1') * 8 + (name[0] - 'a');
}
// Side 0 is White and side 1 is Black, as the tests read them, for example a Black pawn expected
// on e7 is piece(chess::kPawn, 1).
std::uint8_t piece(int type, int side) {
    return chess::pieceCode(type, side);
}

// A visible board view wired to a MemoryGame, whose offered(), loadedFens() and moveComment()
// record what the view sent. By default Black is played by the computer, so only White's pieces
// answer the mouse.
struct ViewFixture {
    explicit ViewFixture(const char* fen = nullptr, int blackMode = kComputer) {
        if (fen) {
            // A FEN that does not load is reported with the FEN text, and the fixture goes on with
            // whatever position the game then holds.
            EXPECT_TRUE(game.loadPosition(fen)) << fen;
        }
        // Side 1 is Black: the setup test reads playMode(1) as the side the human takes after
        // handing over Black.
        game.setPlayMode(1, blackMode);
        view.setPieceSet(pieces::makeFigurineSet());
        BoardOptions o;
        // 100 is the top of the speed range, since the general record reads both 250 and 140 back
        // as 100. It is the far end from 0, which the update test calls the slowest.
        o.animationSpeed = 100;
        view.setOptions(o);
        view.resize(480, 480);
        // Game updates reach the view only through this listener. The lambda captures this, so a
        // fixture must stay where it was built and is never copied.
        game.addListener(&view,
                         [this](const void* s, int c, const void* h) { view.onUpdate(s, c, h); });
        // The listener is registered first, so the view sees every update the game sends once it
        // has been attached.
        view.setGame(&game);
        // Shown so the offscreen mouse and key events are delivered and squareCentre works on a
        // laid-out widget.
        view.show();
    }
    // Grabbed off-centre on purpose: the piece must follow from where it was taken.
    void drag(const char* from, const char* to) {
        // The same offset is added at both ends, so the drop lands as far off the target's centre
        // as the grab was off the source's centre. A view that took the drop point as the piece's
        // centre would land on the wrong square.
        QPoint grab(7, -5);
        QPoint a = view.squareCentre(sq(from)) + grab, b = view.squareCentre(sq(to)) + grab;
        QTest::mousePress(&view, Qt::LeftButton, {}, a);
        // A stop halfway makes the view see a drag in progress before the pointer reaches the
        // target, as a real hand would.
        QTest::mouseMove(&view, (a + b) / 2);
        QTest::mouseMove(&view, b);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, b);
    }
    void click(const char* at, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers mods = {}) {
        // Clicks land on the exact centre, unlike drag, so a click never straddles two squares.
        QTest::mouseClick(&view, button, mods, view.squareCentre(sq(at)));
    }
    // nullptr when the view has not opened a menu of candidate moves.
    QMenu* menu() { return view.moveMenu(); }

    // Declared first so the QApplication exists before the game and the widget are built. Members
    // are initialised in declaration order.
    QApplication& app = zw::testing::guiApp("board_view_tests");
    MemoryGame game;
    CBoardView view;
};

// Every drop is offered to the game as move text, legal or not. The game decides, and the view
// shows the result or puts both pieces back. The pinned knight case is refused because Ne2xd4
// would expose the White king to the rook on e7. En passant is written with x even though d6 is
// empty.
TEST(BoardViewMoves, DragsBecomeMoveTextsAndRefusalsPutThePiecesBack) {
    struct Case {
        const char* fen;
        const char* from;
        const char* to;
        const char* text;
        bool played;
    } cases[] = {
        {nullptr, "e2", "e4", "e2-e4", true},
        {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", "e4", "d5", "e4xd5", true},
        {nullptr, "e2", "e5", "e2-e5", false},
        {"4k3/4r3/8/8/3p4/8/4N3/4K3 w - - 0 1", "e2", "d4", "e2xd4", false},  // pinned
        {nullptr, "g1", "f3", "g1-f3", true},
        {"r3k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1", "g1", "e1-g1", true},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5", "d6", "e5xd6", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ViewFixture f(c.fen);
        // Read before the drag: the lifted piece leaves its square while held, so afterwards these
        // are the values to compare with.
        std::uint8_t moving = f.view.pieceOn(sq(c.from));
        std::uint8_t target = f.view.pieceOn(sq(c.to));
        f.drag(c.from, c.to);
        // Exactly one text, even for refused moves. This shows the view does not filter legality
        // itself.
        ASSERT_EQ(f.game.offered(), std::vector<std::string>{c.text});
        if (c.played) {
            EXPECT_EQ(f.view.pieceOn(sq(c.to)), moving);
            EXPECT_EQ(f.view.pieceOn(sq(c.from)), 0);
            // The destination takes the last-move highlight once the move is played.
            EXPECT_TRUE(f.view.marksOn(sq(c.to)) & kMarkLastMove);
        } else {
            EXPECT_EQ(f.view.pieceOn(sq(c.from)), moving);
            EXPECT_EQ(f.view.pieceOn(sq(c.to)), target);
        }
    }
}

// With Black human too, a Black piece lifted on White's turn is refused with a message and nothing
// reaches the game.
TEST(BoardViewMoves, OutOfTurnPieceIsPutBackWithWhoseMoveItIs) {
    ViewFixture f(nullptr, kPlayer);
    f.drag("e7", "e5");
    EXPECT_TRUE(f.game.offered().empty());
    EXPECT_EQ(f.view.lastMessage(), "Whites move !");
    EXPECT_EQ(f.view.pieceOn(sq("e7")), piece(chess::kPawn, 1));
    EXPECT_EQ(f.view.pieceOn(sq("e5")), 0);
    // An engine's pieces cannot be lifted at all.
    ViewFixture g;
    g.drag("e7", "e5");
    EXPECT_TRUE(g.game.offered().empty());
    EXPECT_EQ(g.view.pieceOn(sq("e7")), piece(chess::kPawn, 1));
}

// The point (2,2) lies in the widget's corner, off every square, so releasing there must return
// the pawn to e2.
TEST(BoardViewMoves, DropOffTheBoardOrOnItsOwnSquareChangesNothing) {
    ViewFixture f;
    QPoint a = f.view.squareCentre(sq("e2"));
    QTest::mousePress(&f.view, Qt::LeftButton, {}, a);
    EXPECT_EQ(f.view.pieceOn(sq("e2")), 0) << "the lifted piece leaves its square";
    QTest::mouseMove(&f.view, QPoint(2, 2));
    QTest::mouseRelease(&f.view, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(f.view.pieceOn(sq("e2")), piece(chess::kPawn, 0));
    // A click on a piece selects it, a click on a target then moves it.
    f.click("g1");
    EXPECT_TRUE(f.view.marksOn(sq("g1")) & kMarkSelected);
    f.click("f3");
    EXPECT_EQ(f.game.offered(), std::vector<std::string>{"g1-f3"});
}

// After rotateBoard(1) the ranks and files are mirrored on screen. Square indices stay the same,
// so drags still produce normal move texts.
TEST(BoardViewMoves, WorkWithTheBoardTurned) {
    ViewFixture f(nullptr, kPlayer);
    f.view.rotateBoard(1);
    // On the turned board, a White square in the lower half would mean the coordinates were not
    // turned.
    EXPECT_LT(f.view.squareCentre(sq("e2")).y(), f.view.height() / 2) << "White at the top";
    EXPECT_LT(f.view.squareCentre(sq("h2")).x(), f.view.squareCentre(sq("a2")).x());
    f.drag("e2", "e4");
    f.drag("d7", "d5");
    f.drag("e4", "d5");
    EXPECT_EQ(f.game.offered(), (std::vector<std::string>{"e2-e4", "d7-d5", "e4xd5"}));
    // toggleRotation flips back, putting White at the bottom again.
    f.view.toggleRotation();
    EXPECT_GT(f.view.squareCentre(sq("e2")).y(), f.view.height() / 2);
}

// A click on a target square lists every own piece that can reach it. For f3 those are Ng1 and f2.
// In the third position four queens on diagonals and eight knights reach d4, 12 in all, and the
// menu shows every one.
TEST(BoardViewSmartMove, OneCandidatePlaysManyOfferAMenuWithoutCap) {
    struct Case {
        const char* fen;
        const char* target;
        int candidates;
    } cases[] = {
        {nullptr, "e4", 1},
        {nullptr, "f3", 2},
        {"8/Q5Q1/2N1N3/1N3N1k/8/1N3N2/2N1N3/Q5QK w - - 0 1", "d4", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        ViewFixture f(c.fen);
        f.click(c.target);
        // A single candidate is played at once and no menu is left open.
        if (c.candidates == 1) {
            EXPECT_EQ(f.game.offered().size(), 1u);
            EXPECT_EQ(f.menu(), nullptr);
            continue;
        }
        ASSERT_NE(f.menu(), nullptr);
        auto actions = f.menu()->actions();
        ASSERT_EQ(actions.size(), c.candidates);
        // The entry's text is exactly the move text offered to the game, so the last entry's label
        // is the expected offer.
        QString chosen = actions.back()->text();
        actions.back()->trigger();
        ASSERT_EQ(f.game.offered().size(), 1u);
        EXPECT_EQ(QString::fromStdString(f.game.offered()[0]), chosen);
        // The chosen piece now stands on the target, whichever of the candidates it was.
        EXPECT_NE(f.view.pieceOn(sq(c.target)), 0);
    }
}

// Without smart move, one click on an empty square does nothing. A double click there still plays
// the only candidate, e2-e4.
TEST(BoardViewSmartMove, WithSmartMoveOffOnlyADoubleClickPlays) {
    ViewFixture f;
    BoardOptions o = f.view.options();
    o.smartMove = false;
    f.view.setOptions(o);
    f.click("e4");
    EXPECT_TRUE(f.game.offered().empty());
    QTest::mouseDClick(&f.view, Qt::LeftButton, {}, f.view.squareCentre(sq("e4")));
    EXPECT_EQ(f.game.offered(), std::vector<std::string>{"e2-e4"});
}

TEST(BoardViewMoves, KeyboardCursorLiftsAndPutsDown) {
    ViewFixture f;
    f.view.setFocus();
    // The cursor starts on e2: lift, walk up two ranks, put down.
    QTest::keyClick(&f.view, Qt::Key_Space);
    QTest::keyClick(&f.view, Qt::Key_Up);
    QTest::keyClick(&f.view, Qt::Key_Up);
    // The cursor mark follows the arrow keys while the pawn is held.
    EXPECT_TRUE(f.view.marksOn(sq("e4")) & kMarkCursor);
    // Return drops the held pawn where the cursor is, like a mouse release.
    QTest::keyClick(&f.view, Qt::Key_Return);
    EXPECT_EQ(f.game.offered(), std::vector<std::string>{"e2-e4"});
}

TEST(BoardViewOptions, GeneralRecordSetsTheBoardBitsAndSpeed) {
    CConfigGeneral general;
    general.setDefaults();
    // The byte's bits are read into the flags checked below; unset bits turn their options off.
    general.setByte(CConfigGeneral::BoardOptions, 0x05);  // highlight, Teacher; no Smart move
    general.setByte(CConfigGeneral::AnimationSpeed, 250);
    BoardOptions o = withGeneralRecord(BoardOptions{}, general);
    EXPECT_TRUE(o.highlightLastMove);
    EXPECT_FALSE(o.smartMove);
    EXPECT_TRUE(o.teacher);
    // 250 is above the range and reads back as 100.
    EXPECT_EQ(o.animationSpeed, 100);

    ViewFixture f;
    f.view.setOptions(o);
    // Only pressed, not released: Teacher marks appear while a piece is held. The knight on g1 can
    // reach f3 and h3, while g3 is not a knight move.
    QTest::mousePress(&f.view, Qt::LeftButton, {}, f.view.squareCentre(sq("g1")));
    EXPECT_TRUE(f.view.marksOn(sq("f3")) & kMarkDestination) << "Teacher marks the targets";
    EXPECT_TRUE(f.view.marksOn(sq("h3")) & kMarkDestination);
    EXPECT_FALSE(f.view.marksOn(sq("g3")) & kMarkDestination);
    // Released on its own square, so nothing is offered and the knight stays.
    QTest::mouseRelease(&f.view, Qt::LeftButton, {}, f.view.squareCentre(sq("g1")));
}

TEST(BoardViewMoves, PictureToTheClipboardAndOptimumSize) {
    ViewFixture f;
    QApplication::clipboard()->clear();
    f.view.copyToClipboard();
    QImage copied = QApplication::clipboard()->image();
    // The copied picture is in device pixels: widget size times the pixel ratio.
    EXPECT_EQ(copied.size(), f.view.size() * f.view.devicePixelRatioF());
    QSize best = f.view.optimumSize();
    // At the optimum size a square is 56 pixels wide, so eight squares need at least 8*56 = 448
    // pixels.
    EXPECT_GE(best.width(), 8 * 56);
    f.view.resize(best);
    EXPECT_EQ(f.view.squareCentre(sq("b1")).x() - f.view.squareCentre(sq("a1")).x(), 56);
}

TEST(BoardViewSmartMove, NothingForTheEnginesTurnOrOwnPieces) {
    ViewFixture f;
    // A click on one's own piece selects it. A second click on the same square plays nothing.
    f.click("e2");  // own piece: selects, no move
    f.click("e2");
    EXPECT_TRUE(f.game.offered().empty());
    f.game.playMove("e2e4");  // now the engine's side is to move
    // After 1.e4 Black, the computer, is to move, so a click on an empty square neither plays nor
    // opens a menu.
    f.click("e5");
    EXPECT_TRUE(f.game.offered().empty());
    EXPECT_EQ(f.menu(), nullptr);
}

// Each case drags a pawn to the last rank. Nothing is offered until a button of the promotion
// dialog is pressed. Closing the dialog puts the pawn back on a7 and leaves a8 empty.
TEST(BoardViewPromotion, ChosenPiecePromotesClosingCancels) {
    const char* fen = "7k/P7/8/8/8/8/8/4K3 w - - 0 1";
    struct Case {
        const char* button;  // nullptr: the dialog is closed
        const char* text;
        std::uint8_t onA8;
    } cases[] = {
        {"promoteQ", "a7-a8Q", piece(chess::kQueen, 0)},
        {"promoteN", "a7-a8N", piece(chess::kKnight, 0)},
        {"promoteR", "a7-a8R", piece(chess::kRook, 0)},
        {nullptr, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button ? c.button : "closed");
        ViewFixture f(fen);
        f.drag("a7", "a8");
        CPromoteDlg* dlg = f.view.promotionDialog();
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_TRUE(f.game.offered().empty()) << "nothing is played before the choice";
        if (c.button) {
            // The button object names select the piece; the offered text ends in its letter.
            dlg->findChild<QPushButton*>(c.button)->click();
            EXPECT_EQ(f.game.offered(), std::vector<std::string>{c.text});
            EXPECT_EQ(f.view.pieceOn(sq("a8")), c.onA8);
        } else {
            dlg->close();
            // The close is handled through the event loop, so events are processed before the
            // board is read.
            QApplication::processEvents();
            EXPECT_TRUE(f.game.offered().empty());
            EXPECT_EQ(f.view.pieceOn(sq("a7")), piece(chess::kPawn, 0));
            EXPECT_EQ(f.view.pieceOn(sq("a8")), 0);
        }
    }
}

TEST(BoardViewPromotion, EscapeCancelsToo) {
    ViewFixture f("7k/P7/8/8/8/8/8/4K3 w - - 0 1");
    f.drag("a7", "a8");
    ASSERT_NE(f.view.promotionDialog(), nullptr);
    // Escape goes to the dialog, not the view, and must cancel the promotion as a close does.
    QTest::keyClick(f.view.promotionDialog(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(f.game.offered().empty());
    EXPECT_EQ(f.view.pieceOn(sq("a7")), piece(chess::kPawn, 0));
}

TEST(BoardViewUpdates, OtherPartiesMovesShowAndAnimationsLandOrEndOnANewPosition) {
    ViewFixture f;
    // A move the game plays itself reaches the view through the listener, with e2 marked as part
    // of the last move.
    f.game.playMove("e2e4");
    EXPECT_EQ(f.view.pieceOn(sq("e4")), piece(chess::kPawn, 0));
    EXPECT_TRUE(f.view.marksOn(sq("e2")) & kMarkLastMove);

    BoardOptions o = f.view.options();
    o.animationSpeed = 0;  // the slowest: a second per move
    f.view.setOptions(o);
    // The animation starts before the game knows the move, as an engine's move might be shown.
    f.view.animateMove(EVAR{0x76, 0x55, 0, 0});  // g8-f6, then the game shows it
    ASSERT_TRUE(f.view.animating());
    f.game.playMove("g8f6");
    // Receiving the very move being animated lets the flight finish, while the board already shows
    // the knight on f6.
    EXPECT_TRUE(f.view.animating()) << "the animated move itself lets the flight go on";
    EXPECT_EQ(f.view.pieceOn(sq("f6")), piece(chess::kKnight, 1));
    // Up to ten seconds for a one-second flight.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.view.animating(); }, 10000));

    f.view.animateMove(EVAR{0x06, 0x25, 0, 0});  // g1-f3 ...
    ASSERT_TRUE(f.view.animating());
    // Any other position ends the flight at once, and the board shows the new position, so g1 is
    // empty.
    f.game.loadPosition("4k3/8/8/8/8/8/8/4K3 w - - 0 1");  // ... but a new game comes
    EXPECT_FALSE(f.view.animating());
    EXPECT_EQ(f.view.pieceOn(sq("g1")), 0);
}

// The king flies first, from e1, and then the rook from h1. Once both have landed the board shows
// White castled short.
TEST(BoardViewUpdates, CastlingAnimatesTheRookAfterTheKing) {
    ViewFixture f("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    BoardOptions o = f.view.options();
    o.animationSpeed = 80;
    f.view.setOptions(o);
    // The game shows the castled position before the animation starts, so the animation runs over
    // a board that is already up to date.
    f.game.playMove("e1g1");  // shown first, animated after, as the game may do
    f.view.animateMove(EVAR{0x04, 0x06, 0x86, 0});
    EXPECT_EQ(f.view.flightOrigin(), sq("e1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.view.flightOrigin() == sq("h1"); }, 10000))
        << "the rook follows the king";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.view.animating(); }, 10000));
    EXPECT_EQ(f.view.pieceOn(sq("f1")), piece(chess::kRook, 0));
    EXPECT_EQ(f.view.pieceOn(sq("g1")), piece(chess::kKing, 0));
}

TEST(BoardViewAnnotations, RightButtonDrawsArrowsAndMarksIntoTheComment) {
    ViewFixture f;
    f.game.playMove("e2e4");
    // A right-button drag from e2 to e4 draws one arrow.
    QTest::mousePress(&f.view, Qt::RightButton, {}, f.view.squareCentre(sq("e2")));
    QTest::mouseRelease(&f.view, Qt::RightButton, {}, f.view.squareCentre(sq("e4")));
    ASSERT_EQ(f.view.annotations().arrows.size(), 1u);
    // Shift with a right click marks a square. Both annotations are written into the current
    // move's comment, square marks first, then arrows.
    f.click("d5", Qt::RightButton, Qt::ShiftModifier);
    EXPECT_EQ(f.game.moveComment(), "[%csl Rd5] [%cal Ge2e4]");
    EXPECT_TRUE(f.view.marksOn(sq("e4")) & kMarkLastMove) << "the highlight survives";
    EXPECT_EQ(f.view.annotations().arrows.size(), 1u);
    // The same shift click on a marked square removes its mark and leaves the arrow.
    f.click("d5", Qt::RightButton, Qt::ShiftModifier);  // again: gone
    EXPECT_EQ(f.game.moveComment(), "[%cal Ge2e4]");
}

// ---- setup ---------------------------------------------------------------

struct SetupFixture : ViewFixture {
    // Both the view and the game have to report setup mode, or the finishing tests below would not
    // be testing setup.
    SetupFixture() {
        view.enterSetup();
        EXPECT_TRUE(view.inSetup());
        EXPECT_TRUE(game.inSetup());
    }
    // Opens the end dialog, picks the side to move and presses OK.
    void finish(int side) {
        view.finishSetup();
        SetupEndDialog* dlg = view.setupDialog();
        ASSERT_NE(dlg, nullptr);
        dlg->findChild<QRadioButton*>(side == 0 ? "whiteTurn" : "blackTurn")->setChecked(true);
        dlg->accept();
        // Processes events so the accepted dialog's result is applied before the test reads the
        // view and the game.
        QApplication::processEvents();
    }
};

TEST(BoardViewSetup, TwoKingsAreALegalPosition) {
    SetupFixture f;
    // The empty board keeps the two kings on e1 and e8, as the loaded FEN shows.
    f.view.setupEmptyBoard();
    f.finish(0);
    EXPECT_FALSE(f.view.inSetup());
    EXPECT_FALSE(f.game.inSetup());
    EXPECT_EQ(f.game.loadedFens(), std::vector<std::string>{"4k3/8/8/8/8/8/8/4K3 w - - 0 1"});
}

TEST(BoardViewSetup, SideNotToMoveInCheckIsRefusedAndSetupStays) {
    SetupFixture f;
    f.view.setupEmptyBoard();
    f.view.selectSetupTool(piece(chess::kRook, 0));
    // The rook on e5 attacks the Black king on e8 along the e-file.
    f.click("e5");
    EXPECT_EQ(f.view.pieceOn(sq("e5")), piece(chess::kRook, 0));
    // With White to move, Black's king would already be in check, so the position is refused and
    // nothing is loaded.
    f.finish(0);  // White to move while Black's king is attacked
    EXPECT_TRUE(f.view.inSetup());
    EXPECT_TRUE(f.game.loadedFens().empty());
    EXPECT_EQ(f.view.lastMessage(), "The position is invalid !");
    // With Black to move the same board is fine.
    f.finish(1);
    EXPECT_FALSE(f.view.inSetup());
    ASSERT_EQ(f.game.loadedFens().size(), 1u);
    EXPECT_EQ(f.game.loadedFens()[0], "4k3/8/8/4R3/8/8/8/4K3 b - - 0 1");
}

// Moving the h1 rook drops White's short castling, so the FEN keeps Qkq. When the side set to move
// is the computer's, the human and computer swap sides.
TEST(BoardViewSetup, MovedRookLosesItsCastlingAndEngineSideHandsOverTheMove) {
    SetupFixture f;
    f.drag("h1", "h4");
    // The pawn drop on h1 is refused, so the pawn stays on h2 and h1 stays empty.
    f.drag("h2", "h1");  // a pawn may not stand on the first rank
    EXPECT_EQ(f.view.pieceOn(sq("h2")), piece(chess::kPawn, 0));
    f.finish(1);  // Black (the engine) to move: the human takes Black
    ASSERT_FALSE(f.view.inSetup());
    EXPECT_EQ(f.game.loadedFens()[0], "rnbqkbnr/pppppppp/8/8/7R/8/PPPPPPPP/RNBQKBN1 b Qkq - 0 1");
    EXPECT_EQ(f.game.playMode(1), kPlayer);
    EXPECT_EQ(f.game.playMode(0), kComputer);
}

TEST(BoardViewSetup, KingsStayAndDevicesAndCancelWork) {
    SetupFixture f;
    // The clear-field tool empties the squares it is clicked on, except the king's square, which
    // keeps its king.
    f.view.selectSetupTool(kSetupClearField);
    f.click("e1");
    f.click("d1");
    EXPECT_EQ(f.view.pieceOn(sq("e1")), piece(chess::kKing, 0));
    EXPECT_EQ(f.view.pieceOn(sq("d1")), 0);
    // Selecting the active tool a second time switches it off, leaving tool 0.
    f.view.selectSetupTool(kSetupClearField);  // again: off
    EXPECT_EQ(f.view.setupTool(), 0);
    // Dragged off the board: a piece goes, a king stays.
    QTest::mousePress(&f.view, Qt::LeftButton, {}, f.view.squareCentre(sq("a1")));
    // Released in the widget's corner, off the board: the rook is removed, while the Black king
    // below returns to e8.
    QTest::mouseRelease(&f.view, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mousePress(&f.view, Qt::LeftButton, {}, f.view.squareCentre(sq("e8")));
    QTest::mouseRelease(&f.view, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(f.view.pieceOn(sq("a1")), 0);
    EXPECT_EQ(f.view.pieceOn(sq("e8")), piece(chess::kKing, 1));

    // A board read from a device is 64 piece bytes indexed like sq. Here it holds two kings.
    std::uint8_t device[64] = {};
    device[sq("c3")] = piece(chess::kKing, 0);
    device[sq("c6")] = piece(chess::kKing, 1);
    std::uint8_t garbage[64] = {};
    std::copy_n(device, 64, garbage);
    garbage[sq("d4")] = 0x17;  // no piece
    // One byte that is not a piece makes the view ignore the whole board, so the setup board keeps
    // its king on e1.
    f.view.onUpdate(nullptr, code::kDeviceBoard, garbage);
    EXPECT_EQ(f.view.pieceOn(sq("e1")), piece(chess::kKing, 0)) << "a bad device board is ignored";
    f.view.onUpdate(nullptr, code::kDeviceBoard, device);
    EXPECT_EQ(f.view.pieceOn(sq("c3")), piece(chess::kKing, 0));
    // A valid device board replaces the setup board entirely, so e1 is now empty.
    EXPECT_EQ(f.view.pieceOn(sq("e1")), 0);

    // Cancelling leaves setup without loading anything, and the view shows the game's position
    // again.
    f.view.cancelSetup();
    EXPECT_FALSE(f.view.inSetup());
    EXPECT_EQ(f.view.pieceOn(sq("e1")), piece(chess::kKing, 0)) << "the game's position is back";
    EXPECT_TRUE(f.game.loadedFens().empty());
}

TEST(BoardViewPieceSets, ChosenSetIsUsedABrokenOneCannotBeChosen) {
    ViewFixture f;
    QString dir = QString(ZW_TEST_BIN_DIR) + "/piecesets/view";
    // Cleared first, so files left by an earlier run do not add rows to the list.
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    QFile broken(dir + "/broken.set");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The set names a bitmap that does not exist, so it cannot load.
    broken.write("[Pieceset description]\nPieceBMP=absent.bmp\nPieces=0,0,20,20,PKQRBNPkqrbnp\n");
    broken.close();
    f.view.setPieceFolders({dir});
    f.view.selectPieceSet();
    CSelectPieceSetDlg* dlg = f.view.pieceSetDialog();
    ASSERT_NE(dlg, nullptr);
    auto* list = dlg->findChild<QListWidget*>("pieceSets");
    auto* ok = dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    // Two rows: the set in use and the broken one.
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentRow(), 0) << "the set in use is preselected";
    list->setCurrentRow(1);
    // A set that cannot load disables OK and shows its error text.
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(dlg->findChild<QLabel*>("pieceSetError")->text().isEmpty());
    // Accepted anyway, the dialog keeps the figurine set that was already in use.
    dlg->accept();  // even forced, a broken set leaves the previous one in place
    ASSERT_NE(f.view.pieceSet(), nullptr);
    EXPECT_EQ(f.view.pieceSet()->name(), "DejaVu Sans figurines");

    // A set of another package, when this machine has one.
    auto entries = pieces::discoverPieceSets(pieces::systemPieceFolders());
    // Fewer than two discovered sets would leave no second row to choose.
    if (entries.size() < 2) GTEST_SKIP() << "no piece sets of other packages installed";
    f.view.setPieceFolders(pieces::systemPieceFolders());
    f.view.selectPieceSet();
    dlg = f.view.pieceSetDialog();
    ASSERT_NE(dlg, nullptr);
    dlg->findChild<QListWidget*>("pieceSets")->setCurrentRow(1);
    dlg->accept();
    // The list order matches the discovered entries, so row 1 is entries[1].
    EXPECT_EQ(f.view.pieceSet()->name(), entries[1].name);
}

// A set drawn for a tilted board: the board is drawn in perspective and the
// mouse still finds the square under the pointer.
TEST(BoardViewPerspective, DragsLandOnTheSquareUnderThePointer) {
    const QString dir = QString(ZW_TEST_BIN_DIR) + "/piecesets/perspective";
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    QFile file(dir + "/tilted.set");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "[Pieceset description]\nFontFace=DejaVu Sans\n"
        "FontFigurineMap=\u2654\u2655\u2656\u2657\u2658\u2659"
        "\u265a\u265b\u265c\u265d\u265e\u265f\n"
        "View=40,2,0,1.3\nMode=1\n");
    file.close();
    QString error;
    std::shared_ptr<const pieces::PieceSet> set =
        pieces::loadDescriptionSet(dir + "/tilted.set", &error);
    ASSERT_NE(set, nullptr) << error.toStdString();
    // The description loads and reports a perspective, so the view has to draw and hit-test a
    // tilted board.
    ASSERT_TRUE(set->perspective().has_value());

    for (int turned : {0, 1}) {
        SCOPED_TRACE(turned ? "Black at the bottom" : "White at the bottom");
        ViewFixture f(nullptr, kPlayer);
        f.view.setPieceSet(set);
        f.view.rotateBoard(turned);
        // The distance between the centres of a rank's two end squares, used as that rank's drawn
        // width.
        const auto width = [&](const char* left, const char* right) {
            return QLineF(f.view.squareCentre(sq(left)), f.view.squareCentre(sq(right))).length();
        };
        // The far rank is the one at the top: rank 8 with White at the bottom, rank 1 when turned.
        const qreal far = turned ? width("a1", "h1") : width("a8", "h8");
        const qreal near = turned ? width("a8", "h8") : width("a1", "h1");
        // More than 15 percent narrower, so the tilt cannot pass unnoticed.
        EXPECT_LT(far, near * 0.85) << "the far rank is not drawn narrower";
        for (int s = 0; s < 64; ++s)
            ASSERT_EQ(f.view.squareAt(f.view.squareCentre(s)), s) << "square " << s;
        // Left of the near rank's corner square: the frame, no square.
        const QPoint outside = f.view.squareCentre(sq(turned ? "h8" : "a1")) + QPoint(-40, 0);
        EXPECT_EQ(f.view.squareAt(outside), -1);

        f.drag("e2", "e4");
        f.drag("d7", "d5");
        f.drag("e4", "d5");
        EXPECT_EQ(f.game.offered(), (std::vector<std::string>{"e2-e4", "d7-d5", "e4xd5"}));
    }
}

// Sends a keyboard-reason context menu event at (5,5) and returns the last QMenu child of the
// view, or nullptr when the view has none.
QMenu* openContextMenu(CBoardView& view) {
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5),
                            view.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&view, &event);
    const auto menus = view.findChildren<QMenu*>();
    return menus.isEmpty() ? nullptr : menus.back();
}

// Texts are compared exactly, so the ampersand that marks a shortcut letter must be part of the
// text.
QAction* actionNamed(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

TEST(BoardViewOptions, DialogFromTheContextMenuReachesTheDrawing) {
    ViewFixture f;
    QSignalSpy changed(&f.view, &CBoardView::optionsChanged);
    const QColor chosen(0x12, 0x34, 0x56);
    // Each call opens the options dialog through the context menu, as a user would, and returns
    // nullptr if the menu or its entry is missing.
    const auto openDialog = [&]() -> BoardOptionsDialog* {
        QMenu* menu = openContextMenu(f.view);
        if (!menu) return nullptr;
        QAction* entry = actionNamed(menu, "Board &Options...");
        if (!entry) return nullptr;
        entry->trigger();
        menu->close();
        return f.view.optionsDialog();
    };
    BoardOptionsDialog* dlg = openDialog();
    ASSERT_NE(dlg, nullptr);
    // Replacing chooseColour answers the colour request without opening a real colour dialog.
    dlg->chooseColour = [&](const QColor&, const QString&) { return chosen; };
    dlg->findChild<QPushButton*>("lightSquares")->click();
    dlg->findChild<QCheckBox*>("coordinates")->setChecked(false);
    dlg->findChild<QCheckBox*>("evalBar")->setChecked(true);
    dlg->accept();
    // One accept emits the options exactly once, carrying the new colour.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<BoardOptions>().lightSquares, chosen);
    EXPECT_FALSE(f.view.options().coordinates);
    EXPECT_TRUE(f.view.options().evalBar);

    // e4 is an empty light square, d4 an empty dark one.
    const QImage picture = f.view.renderImage(f.view.size(), 1);
    // Both squares are empty, so the pixel at each centre is the bare square colour, drawn at
    // scale 1 to match widget pixels.
    EXPECT_EQ(QColor(picture.pixel(f.view.squareCentre(sq("e4")))), chosen);
    EXPECT_NE(QColor(picture.pixel(f.view.squareCentre(sq("d4")))), chosen);

    // Cancel keeps everything; "Default" gives the colour back to the desktop.
    dlg = openDialog();
    ASSERT_NE(dlg, nullptr);
    dlg->chooseColour = [](const QColor&, const QString&) { return QColor(Qt::red); };
    dlg->findChild<QPushButton*>("lightSquares")->click();
    // Reject drops the red chosen in this run: the stored colour and the signal count stay
    // unchanged.
    dlg->reject();
    EXPECT_EQ(f.view.options().lightSquares, chosen);
    EXPECT_EQ(changed.count(), 1);
    dlg = openDialog();
    ASSERT_NE(dlg, nullptr);
    dlg->findChild<QPushButton*>("lightSquaresDefault")->click();
    dlg->accept();
    // An invalid colour means the view takes the desktop's colour.
    EXPECT_FALSE(f.view.options().lightSquares.isValid());
}

TEST(BoardViewOptions, StoredOptionsReadBackAndBadValuesKeepTheDefaults) {
    zw::testing::guiApp("board_view_tests");
    // Options are written to a settings root of their own and read back from it.
    const SettingsRoot root(currentUser(), "Velmora", "Board options test");
    BoardOptions changed;
    changed.coordinates = false;
    changed.hatching = true;
    changed.border = false;
    changed.engineArrows = false;
    changed.evalBar = true;
    changed.lightSquares = QColor(0xee, 0xee, 0xd2);
    changed.darkSquares = QColor(0x76, 0x96, 0x56);
    ASSERT_TRUE(writeBoardSection(root, changed));
    // Read with default options as the fallback, so only stored values can change the result.
    const BoardOptions back = readBoardSection(root, BoardOptions{});
    EXPECT_EQ(back.coordinates, false);
    EXPECT_EQ(back.hatching, true);
    EXPECT_EQ(back.border, false);
    EXPECT_EQ(back.engineArrows, false);
    EXPECT_EQ(back.evalBar, true);
    EXPECT_EQ(back.lightSquares, changed.lightSquares);
    EXPECT_EQ(back.darkSquares, changed.darkSquares);
    // The background was never set, so it is written and read as invalid.
    EXPECT_FALSE(back.background.isValid()) << "the desktop's background stays the desktop's";

    // Values that cannot be parsed leave the fallback's value: hatching off and no light-square
    // colour.
    ASSERT_TRUE(succeeded(root.writeString("Board", "Hatching", "yes")));
    ASSERT_TRUE(succeeded(root.writeString("Board", "LightSquares", "chartreuse")));
    const BoardOptions bad = readBoardSection(root, BoardOptions{});
    EXPECT_FALSE(bad.hatching);
    EXPECT_FALSE(bad.lightSquares.isValid());

    CConfigGeneral general;
    general.setDefaults();
    changed.animationSpeed = 140;
    changed.teacher = true;
    // Speed and Teacher are stored in the general record, not the board section. 140 is above the
    // range and reads back as 100.
    putGeneralRecord(changed, general);
    const BoardOptions fromRecord = withGeneralRecord(BoardOptions{}, general);
    EXPECT_EQ(fromRecord.animationSpeed, 100);
    EXPECT_TRUE(fromRecord.teacher);
}

}  // namespace
}  // namespace zw::board
