#pragma once
// The board view: shows the game's position and turns the user's drags,
// clicks and keys into move texts for it. Hosts position setup.
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "zw/board/board_game.h"
#include "zw/board/board_options.h"
#include "zw/board/board_options_dialog.h"
#include "zw/board/board_painter.h"
#include "zw/board/promote_dialog.h"
#include "zw/board/select_piece_set_dialog.h"
#include "zw/board/setup_dialog.h"
#include "zw/board/setup_position.h"

class QVariantAnimation;

namespace zw::board {

// Setup tools: a piece code to place, or clearing squares.
inline constexpr int kSetupClearField = 0x100;

class CBoardView : public QWidget {
    Q_OBJECT
  public:
    explicit CBoardView(QWidget* parent = nullptr);
    ~CBoardView() override;

    void setGame(BoardGame* game);
    void setPieceSet(std::shared_ptr<const pieces::PieceSet> set);
    const pieces::PieceSet* pieceSet() const { return painter_.pieceSet(); }
    void setOptions(const BoardOptions& options);
    const BoardOptions& options() const { return options_; }

    // The document's notifications (0 = everything changed).
    void onUpdate(const void* sender, int code, const void* hint);
    // Animates a move the game is about to show (engine or remote moves).
    void animateMove(const EVAR& move);
    bool animating() const;
    // The square the piece now in flight left, -1 when none flies.
    int flightOrigin() const { return flight_ ? flight_->from : -1; }
    void finishAnimation();

    // The colour to have at the bottom (0 White, 1 Black); toggleRotation flips it.
    void rotateBoard(int colourAtBottom);
    void toggleRotation();
    bool turned() const { return turned_; }

    // Engine lines (best first) and the evaluation in pawns from White's side.
    void setEngineArrows(std::vector<EngineArrow> arrows);
    void setEvaluation(std::optional<double> pawns);

    // Position setup.
    void enterSetup();
    bool inSetup() const { return setupMode_; }
    void selectSetupTool(int tool);  // piece code, kSetupClearField, or 0
    int setupTool() const { return setupTool_; }
    void setupEmptyBoard();
    void setupStartPosition();
    void finishSetup();  // opens the end dialog
    void cancelSetup();
    const SetupBoard& setupBoard() const { return setup_; }

    // "Select Piece Set": offers the built-in set and those under `folders`.
    void setPieceFolders(QStringList folders) { pieceFolders_ = std::move(folders); }
    void selectPieceSet();
    CSelectPieceSetDlg* pieceSetDialog() const { return pieceSetDlg_; }
    // "Board Options...": on OK the options apply and optionsChanged tells who keeps them.
    void editOptions();
    BoardOptionsDialog* optionsDialog() const { return optionsDlg_; }
    void copyToClipboard();
    QSize optimumSize() const;
    QImage renderImage(QSize size, qreal dpr);

    // Where the centre of a square is, for tests and keyboard focus.
    QPoint squareCentre(int sq) const;
    int squareAt(QPoint p) const;
    std::uint8_t pieceOn(int sq) const { return scene_.squares[static_cast<std::size_t>(sq)]; }
    std::uint8_t marksOn(int sq) const { return scene_.marks[static_cast<std::size_t>(sq)]; }
    const Annotations& annotations() const { return scene_.user; }
    // The last transient message ("Whites move !", ...), for the status and tests.
    QString lastMessage() const { return lastMessage_; }
    QMenu* moveMenu() const { return moveMenu_; }
    CPromoteDlg* promotionDialog() const { return promote_; }
    SetupEndDialog* setupDialog() const { return setupDlg_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    void optionsChanged(const zw::board::BoardOptions& options);
    void setupModeChanged(bool on);

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void changeEvent(QEvent*) override;

  private:
    LayoutOptions layoutOptions() const;
    BoardLayout layout() const;
    void applyLook();
    void reload(bool markLastMove);
    void clearMarks();
    void showMessage(const QString& text, int ms);
    void pickUp(int sq, QPointF at);
    void drop(int sq);
    void putBack();
    void submit(int from, int to, char promotion);
    void smartMove(int target);
    void askPromotion(int from, int to);
    void showAnnotations();
    void storeAnnotation(int from, int to, Qt::KeyboardModifiers mods);
    QMenu* buildContextMenu();
    void applySetupResult(const SetupChoices& choices);

    BoardGame* game_ = nullptr;
    BoardPainter painter_;
    BoardOptions options_;
    BoardLook look_;
    BoardScene scene_;
    bool turned_ = false;

    int picked_ = -1;  // square lifted from, -1 none
    std::uint8_t pickedPiece_ = 0;
    QPointF grabOffset_;
    int selected_ = -1;
    int cursor_ = 12;        // keyboard square
    int annotateFrom_ = -1;  // right-button drag
    bool setupMode_ = false;
    int setupTool_ = 0;
    SetupBoard setup_;
    QString lastMessage_;
    QPointer<QLabel> toast_;
    QPointer<QMenu> moveMenu_;
    QPointer<CPromoteDlg> promote_;
    QPointer<SetupEndDialog> setupDlg_;
    QPointer<CSelectPieceSetDlg> pieceSetDlg_;
    QPointer<BoardOptionsDialog> optionsDlg_;
    QStringList pieceFolders_ = pieces::systemPieceFolders();
    // A piece in flight. The game may already show the move's result meanwhile:
    // the flight hides its target and shows what stood there until it lands.
    struct Flight {
        int from = 0, to = 0;
        std::uint8_t piece = 0, under = 0;
        std::vector<QPointF> path;
        int ms = 0;
    };
    void startFlight(Flight flight);
    std::optional<Flight> flight_, nextFlight_;  // next: the rook after castling
    EVAR flightMove_{};
    QVariantAnimation* animation_ = nullptr;
};

}  // namespace zw::board
