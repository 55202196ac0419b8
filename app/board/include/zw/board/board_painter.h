#pragma once
// Draws a board picture from plain data, so the view, the clipboard copy, the
// piece-set preview, the screenshots and the benchmark share one drawing.
#include <QColor>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "zw/board/annotations.h"
#include "zw/board/board_layout.h"
#include "zw/pieces/piece_set.h"

namespace zw::board {

// Mark bits per square.
inline constexpr std::uint8_t kMarkSelected = 0x01;
inline constexpr std::uint8_t kMarkDestination = 0x02;
inline constexpr std::uint8_t kMarkLastMove = 0x04;
inline constexpr std::uint8_t kMarkCursor = 0x08;  // keyboard focus

struct BoardLook {
    QColor light{0xf0, 0xd9, 0xb5}, dark{0xb5, 0x88, 0x63};
    QColor background, frame, text;
    QColor lastMove{0xf6, 0xe0, 0x5a, 0x90}, selection{0x40, 0x90, 0xff, 0x90};
    QColor destination{0x20, 0x60, 0x20, 0x80};
    bool hatching = false;
    bool coordinates = true;

    // Background, frame and text from the desktop's palette (light or dark).
    static BoardLook fromPalette(const QPalette& palette);
};

struct EngineArrow {
    int from = 0, to = 0;
    int line = 0;  // 0 the best line; higher lines are drawn thinner
    bool operator==(const EngineArrow&) const = default;
};

struct FloatingPiece {
    std::uint8_t piece = 0;
    QPointF centre;
};

struct BoardScene {
    std::array<std::uint8_t, 64> squares{};
    std::array<std::uint8_t, 64> marks{};
    int sideToMove = 0;
    std::vector<FloatingPiece> floating;  // dragged or animated, drawn on top
    Annotations user;
    std::vector<EngineArrow> engine;
    std::optional<double> evaluation;  // pawns, from White's point of view
    QString white, black;              // for the title line
    QString title;                     // replaces the players' line when set
};

class BoardPainter {
  public:
    void setPieceSet(std::shared_ptr<const pieces::PieceSet> set);
    const pieces::PieceSet* pieceSet() const { return set_.get(); }
    void paint(QPainter& p, const BoardLayout& layout, const BoardScene& scene,
               const BoardLook& look);
    // The piece drawn once per size and device-pixel ratio, then reused.
    const QPixmap& piecePixmap(std::uint8_t code, int size, qreal dpr);

  private:
    const QPixmap& background(const BoardLayout& l, const BoardLook& k, qreal dpr);
    QString backgroundKey(const BoardLayout& l, const BoardLook& k, qreal dpr) const;
    // Everything but the floating pieces, drawn again only when it changes.
    const QPixmap& stillLayer(const BoardLayout& l, const BoardScene& s, const BoardLook& k,
                              qreal dpr);
    void paintStill(QPainter& p, const BoardLayout& l, const BoardScene& s, const BoardLook& k,
                    qreal dpr);
    void paintFloating(QPainter& p, const BoardLayout& l, const BoardScene& s, qreal dpr);
    void paintStandingPieces(QPainter& p, const BoardLayout& l, const BoardScene& s, qreal dpr);
    int standingSize(const BoardLayout& l) const;
    void paintMarks(QPainter& p, const BoardLayout& l, const BoardScene& s, const BoardLook& k);
    void paintFrame(QPainter& p, const BoardLayout& l, const BoardLook& k);
    void paintArrows(QPainter& p, const BoardLayout& l, const BoardScene& s);
    void paintEvalBar(QPainter& p, const BoardLayout& l, const BoardScene& s, const BoardLook& k);
    void paintTitle(QPainter& p, const BoardLayout& l, const BoardScene& s, const BoardLook& k);

    std::shared_ptr<const pieces::PieceSet> set_;
    int cachedSize_ = 0;
    qreal cachedDpr_ = 0;
    std::array<QPixmap, 32> cache_;  // by code & 0x1f
    QPixmap background_;
    QString backgroundKey_;
    QPixmap layer_;
    QString layerKey_;
    BoardScene layerScene_;
};

// Paints a whole board into an image (clipboard, preview, tests).
QImage renderBoard(BoardPainter& painter, QSize size, qreal dpr, const LayoutOptions& options,
                   const BoardScene& scene, const BoardLook& look);

}  // namespace zw::board
