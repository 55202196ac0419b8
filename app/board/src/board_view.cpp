/*
 * A Qt widget that draws a chess board from a BoardScene and turns mouse, keyboard and menu input
 * into moves, annotations and position-setup edits. reload() copies the game's position, player
 * names, last-move marks and comment annotations into scene_, and onUpdate decides which game
 * notifications trigger it. paintEvent draws a copy of scene_, filtered by the options and
 * overlaid with any move animation in flight. A move is lifted by pickUp, completed by drop or by
 * a click on a target of the selected piece, and handed to the game as text by submit. Setup mode
 * edits a separate SetupBoard, which reaches the game as a FEN only when the setup is finished.
 */
#include "zw/board/board_view.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include "zw/board/move_animation.h"
#include "zw/board/move_input.h"
#include "zw/board/promote_dialog.h"
#include "zw/board/setup_dialog.h"
#include "zw/chess/notation.h"

namespace zw::board {
namespace {

const char* const kWhitesMove = QT_TRANSLATE_NOOP("CBoardView", "Whites move !");
const char* const kBlacksMove = QT_TRANSLATE_NOOP("CBoardView", "Blacks move !");
const char* const kInvalidPosition = QT_TRANSLATE_NOOP("CBoardView", "The position is invalid !");
constexpr int kMessageMs = 1500;

}  // namespace

CBoardView::CBoardView(QWidget* parent) : QWidget(parent) {
    setObjectName("boardView");
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    // With this attribute Qt does not clear the widget first, so every paint must cover the whole
    // area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    look_ = BoardLook::fromPalette(palette());
    // The animation runs from 0.0 to 1.0, and paintEvent uses its current value as the fraction of
    // the flight path travelled.
    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
}

CBoardView::~CBoardView() = default;

void CBoardView::setGame(BoardGame* game) {
    game_ = game;
    reload(true);
}

void CBoardView::setPieceSet(std::shared_ptr<const pieces::PieceSet> set) {
    if (!set) return;  // a set that failed to load leaves the previous one
    painter_.setPieceSet(std::move(set));
    update();
}

// updateGeometry is needed because border, coordinates, title and eval bar all feed layoutOptions
// and therefore sizeHint.
void CBoardView::setOptions(const BoardOptions& options) {
    options_ = options;
    applyLook();
    updateGeometry();
    reload(true);
}

void CBoardView::applyLook() {
    // Starting again from the palette each time lets a colour option that was reset to invalid
    // fall back to the desktop colour instead of keeping the old override.
    look_ = BoardLook::fromPalette(palette());
    look_.coordinates = options_.coordinates;
    look_.hatching = options_.hatching;
    if (options_.lightSquares.isValid()) look_.light = options_.lightSquares;
    if (options_.darkSquares.isValid()) look_.dark = options_.darkSquares;
    if (options_.background.isValid()) look_.background = options_.background;
    update();
}

LayoutOptions CBoardView::layoutOptions() const {
    LayoutOptions o;
    o.turned = turned_;
    o.border = options_.border;
    o.coordinates = options_.coordinates;
    o.title = options_.title;
    o.evalBar = options_.evalBar;
    if (const auto* set = painter_.pieceSet()) o.perspective = set->perspective();
    return o;
}

BoardLayout CBoardView::layout() const {
    return layoutBoard(QSizeF(size()), layoutOptions());
}

QPoint CBoardView::squareCentre(int sq) const {
    return layout().centre(sq).toPoint();
}
int CBoardView::squareAt(QPoint p) const {
    // The half-pixel shift samples the middle of the pixel under the pointer rather than its
    // corner.
    return layout().squareAt(QPointF(p) + QPointF(0.5, 0.5));
}

QSize CBoardView::optimumSize() const {
    // A piece set's preferred size takes precedence; otherwise the size is derived from 56-unit
    // squares for the current layout.
    if (const auto* set = painter_.pieceSet(); set && !set->bestFit().isEmpty())
        return set->bestFit();
    return sizeForSquare(56, layoutOptions()).toSize();
}

QSize CBoardView::sizeHint() const {
    return optimumSize();
}
QSize CBoardView::minimumSizeHint() const {
    return {120, 120};
}

// ---- notifications -------------------------------------------------------

void CBoardView::onUpdate(const void* sender, int code, const void* hint) {
    switch (code) {
        case code::kFullUpdate:
        case code::kMovePlayed:
        case code::kMovedBack:
        case code::kNavigated:
        case code::kNewGame:
        case code::kDetailsChanged:
            // In setup mode position changes are ignored, so the board being edited is not
            // overwritten.
            if (setupMode_) return;
            // The animated move arriving lets the flight land; any other new
            // position ends it at once.
            if (!(animating() && code == code::kMovePlayed && game_ && game_->lastMove() &&
                  chess::sameMove(*game_->lastMove(), flightMove_)))
                finishAnimation();
            // A comment change keeps the last move marked: drawing an arrow
            // must not make the highlight vanish.
            reload(code != code::kNewGame);
            return;
        case code::kIdle:
            if (options_.title) update();
            return;
        case code::kDeviceAgrees:
            // Only selection and destination marks go; last-move and cursor marks stay.
            clearMarks();
            return;
        case code::kDeviceBoard:
            if (setupMode_ && hint) {
                std::array<std::uint8_t, 64> squares{};
                // hint is read as exactly 64 bytes, one per square.
                std::copy_n(static_cast<const std::uint8_t*>(hint), 64, squares.begin());
                // A device's bytes are outside input: a board with anything but
                // piece codes is ignored rather than half taken.
                for (std::uint8_t b : squares) {
                    int type = 0, side = 0;
                    if (b && !pieces::decodePiece(b, type, side)) return;
                    // Each non-empty byte must also re-encode to itself, so a byte that decodes
                    // but carries extra bits still rejects the whole board.
                    if (b && b != chess::pieceCode(type, side)) return;
                }
                setup_ = SetupBoard(squares);
                scene_.squares = squares;
                update();
            }
            return;
        default:
            return;
    }
    (void)sender;
}

void CBoardView::reload(bool markLastMove) {
    // An unfinished drag or selection is dropped together with every mark before the new position
    // is copied.
    scene_.title.clear();
    picked_ = -1;
    selected_ = -1;
    scene_.floating.clear();
    scene_.marks.fill(0);
    if (!game_) {
        update();
        return;
    }
    CHSBRD b = game_->position();
    std::copy_n(b.board, 64, scene_.squares.begin());
    scene_.sideToMove = b.color;
    scene_.white = QString::fromStdString(game_->playerName(0));
    scene_.black = QString::fromStdString(game_->playerName(1));
    if (markLastMove && options_.highlightLastMove) {
        if (auto last = game_->lastMove()) {
            // The last move's squares are in 0x88 form; masking with 0x77 keeps the rank and file
            // bits before conversion to 0..63.
            scene_.marks[static_cast<std::size_t>(squareOf0x88(last->from & 0x77))] |=
                kMarkLastMove;
            scene_.marks[static_cast<std::size_t>(squareOf0x88(last->to & 0x77))] |= kMarkLastMove;
        }
    }
    // Arrows and marks are parsed from the current move's comment, so they travel with the game.
    scene_.user = readAnnotations(game_->moveComment());
    update();
}

void CBoardView::clearMarks() {
    for (auto& m : scene_.marks)
        m &= static_cast<std::uint8_t>(~(kMarkSelected | kMarkDestination));
    selected_ = -1;
    update();
}

void CBoardView::setEngineArrows(std::vector<EngineArrow> arrows) {
    scene_.engine = std::move(arrows);
    update();
}

void CBoardView::setEvaluation(std::optional<double> pawns) {
    scene_.evaluation = pawns;
    update();
}

void CBoardView::rotateBoard(int colourAtBottom) {
    // Only 1 turns the board; any other value shows it from the side of colour 0.
    turned_ = colourAtBottom == 1;
    update();
}

void CBoardView::toggleRotation() {
    rotateBoard(turned_ ? 0 : 1);
}

// ---- drawing -------------------------------------------------------------

void CBoardView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Filtering and animation work on a copy, so scene_ keeps the real position for input handling
    // and reload.
    BoardScene scene = scene_;
    if (!options_.engineArrows) scene.engine.clear();
    if (!options_.evalBar) scene.evaluation.reset();
    auto hide = [&scene](int sq, std::uint8_t shown) {
        scene.squares[static_cast<std::size_t>(sq)] = shown;
    };
    BoardLayout l = layout();
    if (nextFlight_) {
        // The rook waits on its corner until the king has arrived.
        hide(nextFlight_->to, 0);
        hide(nextFlight_->from, nextFlight_->piece);
    }
    if (flight_) {
        hide(flight_->from, 0);
        // The target keeps showing what stood there before the move (under), until the mover
        // lands.
        hide(flight_->to, flight_->under);
        qreal t = animation_->currentValue().toReal();
        scene.floating.push_back({flight_->piece, pointAlong(flight_->path, t)});
    }
    painter_.paint(p, l, scene, look_);
}

QImage CBoardView::renderImage(QSize size, qreal dpr) {
    return renderBoard(painter_, size, dpr, layoutOptions(), scene_, look_);
}

void CBoardView::selectPieceSet() {
    // At most one piece-set dialog exists; pieceSetDlg_ is non-null while it is open.
    if (pieceSetDlg_) return;
    auto* dlg = new CSelectPieceSetDlg(pieces::discoverPieceSets(pieceFolders_),
                                       pieceSet() ? pieceSet()->name() : QString(), this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    pieceSetDlg_ = dlg;
    connect(dlg, &QDialog::accepted, this, [this, dlg] { setPieceSet(dlg->chosen()); });
    // Closed means gone for us, though the widget is deleted later.
    connect(dlg, &QDialog::finished, this, [this] { pieceSetDlg_ = nullptr; });
    dlg->open();
}

void CBoardView::editOptions() {
    if (optionsDlg_) return;
    auto* dlg = new BoardOptionsDialog(options_, this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    optionsDlg_ = dlg;
    connect(dlg, &QDialog::accepted, this, [this, dlg] {
        setOptions(dlg->options());
        // The signal fires after setOptions, so listeners receive the options that are already
        // applied.
        emit optionsChanged(options_);
    });
    connect(dlg, &QDialog::finished, this, [this] { optionsDlg_ = nullptr; });
    dlg->open();
}

void CBoardView::copyToClipboard() {
    // The image uses the device pixel ratio, so on high-density screens the copy matches the
    // screen's sharpness.
    QApplication::clipboard()->setImage(renderImage(size(), devicePixelRatioF()));
}

void CBoardView::changeEvent(QEvent* e) {
    // Reapplying the look lets default colours follow the desktop while explicit option colours
    // stay.
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange) applyLook();
    QWidget::changeEvent(e);
}

void CBoardView::showMessage(const QString& text, int ms) {
    lastMessage_ = text;
    // The label is created on first use and reused for later messages.
    if (!toast_) {
        toast_ = new QLabel(this);
        toast_->setObjectName("boardMessage");
        toast_->setTextFormat(Qt::PlainText);
        toast_->setAutoFillBackground(true);
        toast_->setFrameShape(QFrame::Box);
        toast_->setMargin(8);
    }
    toast_->setText(text);
    toast_->adjustSize();
    toast_->move(rect().center() - toast_->rect().center());
    toast_->show();
    toast_->raise();
    // The QPointer makes the delayed hide a no-op if the label has been destroyed meanwhile.
    QPointer<QLabel> label = toast_;
    QTimer::singleShot(ms, this, [label] {
        if (label) label->hide();
    });
}

// ---- input ---------------------------------------------------------------

void CBoardView::mousePressEvent(QMouseEvent* e) {
    setFocus(Qt::MouseFocusReason);
    int sq = squareAt(e->position().toPoint());
    if (e->button() == Qt::RightButton) {
        // The press only records the start square; the release draws. In setup mode -1 disables
        // annotation.
        annotateFrom_ = setupMode_ ? -1 : sq;
        return;
    }
    if (e->button() != Qt::LeftButton || !game_ || !painter_.pieceSet()) return;
    // No input is taken while the engine analyses, while a promotion dialog is open, or off the
    // board.
    if (game_->isAnalysing() || promote_ || sq < 0) return;
    // A flying piece is landed first, so the edit starts from the final picture.
    finishAnimation();
    if (setupMode_) {
        // In setup mode the clear tool empties the square and a piece tool places its piece. With
        // no tool, an existing piece is dragged.
        if (setupTool_ == kSetupClearField) {
            setup_.clear(sq);
        } else if (setupTool_) {
            setup_.put(sq, static_cast<std::uint8_t>(setupTool_));
        } else if (setup_.at(sq)) {
            pickUp(sq, e->position());
            return;
        }
        scene_.squares = setup_.squares();
        update();
        return;
    }
    CHSBRD b = game_->position();
    // With a piece selected by an earlier click, a click on a target moves it there.
    if (selected_ >= 0 && sq != selected_) {
        int from = selected_;
        // A piece code with bit 0x10 set belongs to side 0, the same encoding drop uses.
        bool own = b.board[sq] && ((b.board[sq] & 0x10) ? 0 : 1) == b.color;
        if (!own) {
            clearMarks();
            // A click on a legal target plays the move; any other non-own square only cancels the
            // selection.
            for (int to : destinationsFrom(game_->validMoves(), from))
                if (to == sq) {
                    if (needsPromotion(b, from, to))
                        askPromotion(from, to);
                    else
                        submit(from, to, 0);
                    return;
                }
            return;
        }
        // A click on another own piece falls through and lifts that piece instead.
        clearMarks();
    }
    PickUp can = canPickUp(b, sq, game_->playMode(0), game_->playMode(1));
    // A piece of the wrong colour is still lifted, so that drop can say whose move it is.
    if (can == PickUp::Allowed || can == PickUp::WrongColour) pickUp(sq, e->position());
}

void CBoardView::pickUp(int sq, QPointF at) {
    picked_ = sq;
    pickedPiece_ = scene_.squares[static_cast<std::size_t>(sq)];
    // The piece keeps the spot where it was grabbed under the pointer.
    grabOffset_ = layout().centre(sq) - at;
    scene_.squares[static_cast<std::size_t>(sq)] = 0;
    scene_.floating = {{pickedPiece_, at + grabOffset_}};
    // In teacher mode every legal destination of the lifted piece is marked.
    if (options_.teacher && !setupMode_ && game_)
        for (int to : destinationsFrom(game_->validMoves(), sq))
            scene_.marks[static_cast<std::size_t>(to)] |= kMarkDestination;
    update();
}

void CBoardView::mouseMoveEvent(QMouseEvent* e) {
    if (picked_ < 0) return;
    scene_.floating = {{pickedPiece_, e->position() + grabOffset_}};
    update();
}

void CBoardView::mouseReleaseEvent(QMouseEvent* e) {
    int sq = squareAt(e->position().toPoint());
    if (e->button() == Qt::RightButton) {
        // Both ends must be on the board; the same square toggles a mark instead of an arrow.
        if (annotateFrom_ >= 0 && sq >= 0) storeAnnotation(annotateFrom_, sq, e->modifiers());
        annotateFrom_ = -1;
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    if (picked_ < 0) {
        // A click that lifted nothing, made with no piece selected, can start a smart move on that
        // square.
        if (options_.smartMove && !setupMode_ && sq >= 0 && selected_ < 0) smartMove(sq);
        return;
    }
    drop(sq);
}

void CBoardView::mouseDoubleClickEvent(QMouseEvent* e) {
    // Qt sends this instead of the second press: it must still lift pieces.
    mousePressEvent(e);
    // With smartMove on, the following release already calls smartMove, so here it would run
    // twice.
    if (e->button() != Qt::LeftButton || options_.smartMove) return;  // the release does it
    int sq = squareAt(e->position().toPoint());
    if (picked_ < 0 && !setupMode_ && sq >= 0) smartMove(sq);
}

void CBoardView::putBack() {
    // The selected mark survives, so click-to-move selection outlives a put-back.
    if (picked_ >= 0) scene_.squares[static_cast<std::size_t>(picked_)] = pickedPiece_;
    picked_ = -1;
    scene_.floating.clear();
    for (auto& m : scene_.marks) m &= static_cast<std::uint8_t>(~kMarkDestination);
    update();
}

void CBoardView::drop(int sq) {
    int from = picked_;
    if (setupMode_) {
        if (sq < 0) {
            // Off the board: gone, except a king, which every position needs.
            if (!setup_.clear(from)) putBack();
        } else if (sq != from) {
            setup_.move(from, sq);
        }
        picked_ = -1;
        scene_.floating.clear();
        scene_.squares = setup_.squares();
        update();
        return;
    }
    if (sq < 0) return putBack();
    if (sq == from) {
        // Dropping a piece back on its own square toggles click-to-move selection: the first time
        // selects it, the second clears it.
        bool wasSelected = selected_ == from;
        putBack();
        if (wasSelected) return clearMarks();
        selected_ = from;
        scene_.marks[static_cast<std::size_t>(from)] |= kMarkSelected;
        if (options_.teacher)
            for (int to : destinationsFrom(game_->validMoves(), from))
                scene_.marks[static_cast<std::size_t>(to)] |= kMarkDestination;
        update();
        return;
    }
    CHSBRD b = game_->position();
    int side = (pickedPiece_ & 0x10) ? 0 : 1;
    // A piece of the side not to move goes back, and a short message says whose turn it is.
    if (side != b.color) {
        putBack();
        showMessage(tr(b.color == 0 ? kWhitesMove : kBlacksMove), kMessageMs);
        return;
    }
    // Shown on the target while the game decides (or the promotion is chosen).
    scene_.floating.clear();
    // The source square was already emptied by pickUp, so the board shows the move provisionally.
    scene_.squares[static_cast<std::size_t>(sq)] = pickedPiece_;
    picked_ = -1;
    update();
    // Promotion waits for the dialog; cancelling reloads the position, which removes the
    // provisional piece.
    if (needsPromotion(b, from, sq)) return askPromotion(from, sq);
    submit(from, sq, 0);
}

void CBoardView::askPromotion(int from, int to) {
    auto* dlg = new CPromoteDlg(this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    promote_ = dlg;
    // The chosen handler captures the squares by value, so the move is submitted only once a piece
    // is picked.
    connect(dlg, &CPromoteDlg::chosen, this,
            [this, from, to](char piece) { submit(from, to, piece); });
    connect(dlg, &CPromoteDlg::cancelled, this, [this] { reload(true); });
    connect(dlg, &QDialog::finished, this, [this] { promote_ = nullptr; });
    dlg->move(QCursor::pos());
    dlg->open();
}

void CBoardView::submit(int from, int to, char promotion) {
    if (!game_) return;
    CHSBRD before = game_->position();
    std::string text = dropText(before, game_->validMoves(), from, to, promotion);
    // The game tells the other views; this one shows the result itself.
    int status = game_->userMove(text, this);
    reload(status == 0);
    if (status == 0 && options_.highlightLastMove) {
        scene_.marks[static_cast<std::size_t>(from)] |= kMarkLastMove;
        scene_.marks[static_cast<std::size_t>(to)] |= kMarkLastMove;
    }
}

void CBoardView::smartMove(int target) {
    if (!game_ || game_->isAnalysing() || setupMode_) return;
    CHSBRD b = game_->position();
    // Only a side played by a human can make smart moves.
    if (game_->playMode(b.color) != kPlayer) return;
    std::vector<std::string> texts = smartMoveCandidates(b, game_->validMoves(), target);
    if (texts.empty()) return;
    // A single candidate is played at once. Several open a menu at the target square.
    if (texts.size() == 1) {
        game_->userMove(texts.front(), this);
        reload(true);
        return;
    }
    // An earlier menu that is still open is discarded before the new one appears.
    if (moveMenu_) moveMenu_->deleteLater();
    auto* menu = new QMenu(this);
    menu->setObjectName("smartMoveMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const std::string& t : texts) {
        QAction* a = menu->addAction(QString::fromStdString(t));
        // t is captured by value because each action fires after the loop has ended.
        connect(a, &QAction::triggered, this, [this, t] {
            game_->userMove(t, this);
            reload(true);
        });
    }
    moveMenu_ = menu;
    menu->popup(mapToGlobal(squareCentre(target)));
}

void CBoardView::keyPressEvent(QKeyEvent* e) {
    // Arrow keys walk a cursor over the squares from White's side of the
    // screen; Enter or Space lifts the piece under it and puts it down.
    int file = cursor_ % 8, rank = cursor_ / 8;
    // When the board is turned, the arrows invert, so they follow the screen. For example, Left
    // then raises the file.
    int dir = turned_ ? -1 : 1;
    switch (e->key()) {
        case Qt::Key_Left:
            file = std::clamp(file - dir, 0, 7);
            break;
        case Qt::Key_Right:
            file = std::clamp(file + dir, 0, 7);
            break;
        case Qt::Key_Up:
            rank = std::clamp(rank + dir, 0, 7);
            break;
        case Qt::Key_Down:
            rank = std::clamp(rank - dir, 0, 7);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: {
            // Enter sends a synthetic press and release at the cursor square through the mouse
            // paths. The first Enter on a piece selects it; Enter on a target then plays the move.
            QPoint c = squareCentre(cursor_);
            QMouseEvent press(QEvent::MouseButtonPress, c, mapToGlobal(c), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            mousePressEvent(&press);
            QMouseEvent release(QEvent::MouseButtonRelease, c, mapToGlobal(c), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            mouseReleaseEvent(&release);
            return;
        }
        case Qt::Key_Escape:
            if (picked_ >= 0) putBack();
            clearMarks();
            return;
        default:
            QWidget::keyPressEvent(e);
            return;
    }
    cursor_ = rank * 8 + file;
    // Only one square carries the cursor mark at a time.
    for (auto& m : scene_.marks) m &= static_cast<std::uint8_t>(~kMarkCursor);
    scene_.marks[static_cast<std::size_t>(cursor_)] |= kMarkCursor;
    update();
}

// ---- arrows and marks ----------------------------------------------------

void CBoardView::storeAnnotation(int from, int to, Qt::KeyboardModifiers mods) {
    if (!game_) return;
    // Shift takes precedence over Alt and Alt over Control; with no modifier the colour is 'G'.
    char colour = (mods & Qt::ShiftModifier)     ? 'R'
                  : (mods & Qt::AltModifier)     ? 'B'
                  : (mods & Qt::ControlModifier) ? 'Y'
                                                 : 'G';
    Annotations a = readAnnotations(game_->moveComment());
    if (from == to)
        toggleMark(a, {from, colour});
    else
        toggleArrow(a, {from, to, colour});
    scene_.user = a;
    // The annotations are written back into the move comment, so reload reads them again later.
    game_->setMoveComment(writeAnnotations(game_->moveComment(), a));
    update();
}

// ---- animation -----------------------------------------------------------

bool CBoardView::animating() const {
    return flight_.has_value() || nextFlight_.has_value();
}

void CBoardView::finishAnimation() {
    if (!animating()) return;
    flight_.reset();
    nextFlight_.reset();
    animation_->stop();
    update();
}

void CBoardView::animateMove(const EVAR& move) {
    finishAnimation();
    // Above speed 90, or while the widget is hidden, the move is not animated.
    if (options_.animationSpeed > 90 || !isVisible()) return;
    int from = squareOf0x88(move.from & 0x77), to = squareOf0x88(move.to & 0x77);
    auto at = [this](int sq) { return scene_.squares[static_cast<std::size_t>(sq)]; };
    // Called before or after the game shows the move: the piece is on one of the two.
    std::uint8_t piece = at(from) ? at(from) : at(to);
    if (!piece) return;
    // If the mover is still on its source, the game has not shown the move yet, and the target's
    // current occupant is drawn under the flight.
    bool before = at(from) != 0;
    BoardLayout l = layout();
    Flight f{from,
             to,
             piece,
             before ? at(to) : std::uint8_t{0},
             movePath(l, from, to, (piece & 7) == chess::kKnight),
             0};
    f.ms = animationMs(pathLength(f.path), options_.animationSpeed);
    if (f.ms <= 0) return;
    // For castling the king's target file picks the rook. File 6 means king side, rook 7 to 5;
    // otherwise rook 0 to 3, on the king's rank.
    if ((move.flags & chess::kCastling) && (piece & 7) == chess::kKing) {
        int rank = from / 8;
        bool kingSide = to % 8 == 6;
        int rookFrom = rank * 8 + (kingSide ? 7 : 0), rookTo = rank * 8 + (kingSide ? 5 : 3);
        // Before the move the rook sits in the corner; afterwards it is already on its target
        // square.
        std::uint8_t rook = before ? at(rookFrom) : at(rookTo);
        if (rook) {
            Flight r{rookFrom, rookTo, rook, 0, movePath(l, rookFrom, rookTo, false), 0};
            r.ms = animationMs(pathLength(r.path), options_.animationSpeed);
            // The rook flight is queued and starts when the king's flight finishes.
            if (r.ms > 0) nextFlight_ = r;
        }
    }
    flightMove_ = move;
    startFlight(std::move(f));
}

void CBoardView::startFlight(Flight f) {
    flight_ = std::move(f);
    animation_->stop();
    // Without disconnecting, every startFlight would stack another set of handlers on the shared
    // animation.
    animation_->disconnect(this);
    animation_->setDuration(flight_->ms);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        flight_.reset();
        if (nextFlight_) {
            Flight next = *nextFlight_;
            nextFlight_.reset();
            // The queued flight is chained from the finished handler, so the two flights run one
            // after the other.
            startFlight(std::move(next));
        }
        update();
    });
    animation_->start();
}

// ---- setup ---------------------------------------------------------------

void CBoardView::enterSetup() {
    // Setup cannot start while the engine is computing.
    if (!game_ || setupMode_ || game_->isComputing()) return;
    finishAnimation();
    game_->enterSetup();
    setupMode_ = true;
    setupTool_ = 0;
    // Marks, arrows, annotations and evaluation are cleared, so only pieces show during setup.
    scene_.marks.fill(0);
    scene_.engine.clear();
    scene_.user = {};
    scene_.evaluation.reset();
    scene_.title = tr("Position setup");
    CHSBRD b = game_->position();
    std::array<std::uint8_t, 64> squares{};
    std::copy_n(b.board, 64, squares.begin());
    setup_ = SetupBoard(squares);
    scene_.squares = squares;
    emit setupModeChanged(true);
    update();
}

void CBoardView::selectSetupTool(int tool) {
    setupTool_ = tool == setupTool_ ? 0 : tool;  // choosing it again deselects
}

void CBoardView::setupEmptyBoard() {
    if (!setupMode_) return;
    setup_.emptyBoard();
    scene_.squares = setup_.squares();
    update();
}

void CBoardView::setupStartPosition() {
    if (!setupMode_) return;
    setup_.startPosition();
    scene_.squares = setup_.squares();
    update();
}

void CBoardView::finishSetup() {
    if (!setupMode_ || setupDlg_) return;
    // The current side to move is the dialog's default; without a game it is side 0.
    int side = game_ ? game_->position().color : 0;
    auto* dlg = new SetupEndDialog(setup_.possibleCastling(), side, this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    setupDlg_ = dlg;
    connect(dlg, &QDialog::accepted, this, [this, dlg] { applySetupResult(dlg->choices()); });
    connect(dlg, &QDialog::finished, this, [this] { setupDlg_ = nullptr; });
    dlg->open();
}

void CBoardView::applySetupResult(const SetupChoices& choices) {
    SetupResult r = setup_.finish(choices);
    // If either the setup or the game rejects the position, a warning is shown and setup mode
    // stays on for further editing.
    if (!r.ok || !game_->loadPosition(r.fen)) {
        auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), tr(kInvalidPosition),
                                    QMessageBox::Ok, this);
        box->setObjectName("invalidPositionBox");
        box->setInformativeText(QString::fromStdString(r.error));
        box->setAttribute(Qt::WA_DeleteOnClose);
        lastMessage_ = tr(kInvalidPosition);
        box->open();
        return;
    }
    // Human against engine with the engine to move: the human gets the move.
    int toMove = choices.sideToMove;
    if (game_->playMode(toMove) == kComputer && game_->playMode(1 - toMove) == kPlayer) {
        game_->setPlayMode(toMove, kPlayer);
        game_->setPlayMode(1 - toMove, kComputer);
    }
    setupMode_ = false;
    game_->leaveSetup();
    emit setupModeChanged(false);
    // The loaded position has no last move, so nothing is marked.
    reload(false);
}

void CBoardView::cancelSetup() {
    if (!setupMode_) return;
    setupMode_ = false;
    // Rejecting an open finish dialog means its accepted handler can never apply the abandoned
    // board.
    if (setupDlg_) setupDlg_->reject();
    game_->leaveSetup();
    emit setupModeChanged(false);
    reload(true);
}

// ---- menus ---------------------------------------------------------------

QMenu* CBoardView::buildContextMenu() {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (!setupMode_) {
        menu->addAction(tr("&Rotate Board"), this, &CBoardView::toggleRotation);
        menu->addAction(tr("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_Insert), this,
                        &CBoardView::copyToClipboard);
        menu->addAction(tr("&Edit Position"), this, &CBoardView::enterSetup);
        menu->addAction(tr("Select &Piece Set..."), this, &CBoardView::selectPieceSet);
        menu->addAction(tr("Board &Options..."), this, &CBoardView::editOptions);
        return menu;
    }
    // The menu offers no king tool; the five types are turned into piece codes per side below.
    const struct {
        const char* text;
        int type;
    } kPieces[] = {{"Pawn", 1}, {"Knight", 2}, {"Bishop", 3}, {"Rook", 4}, {"Queen", 5}};
    for (int side = 0; side < 2; ++side) {
        for (const auto& pc : kPieces) {
            // Each tool value is the piece code itself, which mousePressEvent passes to
            // setup_.put.
            int tool = chess::pieceCode(pc.type, side);
            QAction* a = menu->addAction((side == 0 ? tr("White ") : tr("Black ")) + tr(pc.text));
            a->setCheckable(true);
            a->setChecked(setupTool_ == tool);
            connect(a, &QAction::triggered, this, [this, tool] { selectSetupTool(tool); });
        }
        menu->addSeparator();
    }
    QAction* clear = menu->addAction(tr("Clear &Field"));
    clear->setCheckable(true);
    clear->setChecked(setupTool_ == kSetupClearField);
    connect(clear, &QAction::triggered, this, [this] { selectSetupTool(kSetupClearField); });
    menu->addAction(tr("Empty &Board"), this, &CBoardView::setupEmptyBoard);
    menu->addAction(tr("&Start Position"), this, &CBoardView::setupStartPosition);
    menu->addSeparator();
    menu->addAction(tr("&Finish Setup"), this, &CBoardView::finishSetup);
    menu->addAction(tr("&Cancel Setup"), this, &CBoardView::cancelSetup);
    return menu;
}

void CBoardView::contextMenuEvent(QContextMenuEvent* e) {
    // A right click on a square draws marks and arrows; the menu comes from the
    // frame, the keyboard, or anywhere in setup mode.
    if (e->reason() == QContextMenuEvent::Mouse && !setupMode_ && squareAt(e->pos()) >= 0) return;
    buildContextMenu()->popup(e->globalPos());
}

}  // namespace zw::board
