// Figurines from a font: the solid glyph gives the body in the side's colour,
// the outline glyph on top gives the contour, so White pieces stay readable on
// light squares.
#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>

#include "zw/pieces/piece_set.h"

namespace zw::pieces {
namespace {

class FigurineSet final : public PieceSet {
  public:
    explicit FigurineSet(QString family) : family_(std::move(family)) {}
    QString name() const override { return family_ + QStringLiteral(" figurines"); }

    void paint(QPainter& p, const QRectF& box, std::uint8_t code) const override {
        int type = 0, side = 0;
        if (!decodePiece(code, type, side) || box.isEmpty()) return;
        // U+2654..2659 outline K Q R B N P, U+265A..265F solid.
        static constexpr int kOffset[7] = {0, 5, 4, 3, 2, 1, 0};
        const char32_t outline = U'\u2654' + static_cast<char32_t>(kOffset[type]);
        const char32_t solid = outline + 6;
        QFont font(family_);
        font.setPixelSize(std::max(1, static_cast<int>(box.height() * 0.86)));
        font.setStyleStrategy(QFont::PreferAntialias);
        QPainterPath body = glyphPath(font, solid, box);
        QPainterPath contour = glyphPath(font, outline, box);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        if (side == 0) {
            p.fillPath(body, QColor(0xff, 0xff, 0xff));
            p.fillPath(contour, QColor(0x10, 0x10, 0x10));
        } else {
            p.fillPath(body, QColor(0x10, 0x10, 0x10));
            // A thin light rim keeps Black pieces apart from dark squares.
            p.strokePath(body, QPen(QColor(0xff, 0xff, 0xff, 0x90), box.height() / 48.0));
            p.fillPath(body, QColor(0x10, 0x10, 0x10));
        }
        p.restore();
    }

  private:
    static QPainterPath glyphPath(const QFont& font, char32_t ch, const QRectF& box) {
        QString text = QString::fromUcs4(&ch, 1);
        QPainterPath path;
        path.addText(0, 0, font, text);
        QRectF r = path.boundingRect();
        if (r.isEmpty()) return path;
        // Centre the glyph's ink, whatever the font's side bearings are.
        path.translate(box.center() - r.center());
        return path;
    }
    QString family_;
};

}  // namespace

std::unique_ptr<PieceSet> makeFigurineSet(const QString& family) {
    return std::make_unique<FigurineSet>(family);
}

}  // namespace zw::pieces
