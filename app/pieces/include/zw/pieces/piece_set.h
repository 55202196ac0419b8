#pragma once
// A piece set draws the twelve pieces (chess-core piece codes) into any box.
// Sets are immutable once loaded, so the board may cache their pictures.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace zw::pieces {

// A board seen in perspective: tilted away from the viewer by `tilt` degrees,
// seen from `distance` board widths, turned by `turn` degrees about the upright
// axis, with pieces `pieceHeight` times as tall as their square is wide.
struct Perspective {
    double tilt = 0, distance = 0, turn = 0, pieceHeight = 0;
};

class PieceSet {
  public:
    virtual ~PieceSet() = default;
    virtual QString name() const = 0;
    // Draws the piece of `code` to fill `box`; nothing for 0 or an unknown code.
    virtual void paint(QPainter& painter, const QRectF& box, std::uint8_t code) const = 0;
    // Textures for the light and dark squares, when the set brings them.
    virtual QImage squareTexture(bool light) const { return {}; }
    // The board size the set was drawn for; empty when any size suits it.
    virtual QSize bestFit() const { return {}; }
    // The view the set was drawn for; none draws the board flat.
    virtual std::optional<Perspective> perspective() const { return std::nullopt; }
};

// Type 1..6 and side 0/1 of a chess-core piece code; false for anything else.
bool decodePiece(std::uint8_t code, int& type, int& side);

// The built-in set: the chess figurines of a system font (DejaVu Sans).
std::unique_ptr<PieceSet> makeFigurineSet(const QString& family = QStringLiteral("DejaVu Sans"));

// A folder with one SVG per piece, named wk.svg .. bp.svg (any case).
std::unique_ptr<PieceSet> loadSvgSet(const QString& folder, QString* error);

// A description file with its bitmaps or its figurine font.
std::unique_ptr<PieceSet> loadDescriptionSet(const QString& file, QString* error);

}  // namespace zw::pieces
