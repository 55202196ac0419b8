/*
 * Loads a folder of twelve SVG drawings, one renderer per piece, and paints them into squares.
 * loadSvgSet looks for each side's six files and refuses the set if any is missing, over 4 MB or
 * not valid SVG. It stores the renderers in the order White pawn..king, then Black, and paint
 * decodes the piece code to the same index.
 */
#include <QDir>
#include <QFileInfo>
#include <QSvgRenderer>
#include <array>

#include "zw/pieces/piece_set.h"

namespace zw::pieces {
namespace {

constexpr qint64 kMaxSvgBytes = 4 * 1024 * 1024;

class SvgSet final : public PieceSet {
  public:
    QString name() const override { return name_; }
    void paint(QPainter& p, const QRectF& box, std::uint8_t code) const override {
        int type = 0, side = 0;
        if (!decodePiece(code, type, side)) return;
        // The index is side*6 + type - 1, e.g. a Black queen (type 5, side 1) gives 10. A loaded
        // set holds all twelve renderers, because the loader returns null otherwise.
        QSvgRenderer* r = renderers_[static_cast<std::size_t>(side * 6 + type - 1)].get();
        QSizeF size = r->defaultSize();
        QRectF target = box;
        if (size.width() > 0 && size.height() > 0) {
            // Keep the drawing's proportions, centred in the square.
            size.scale(box.size(), Qt::KeepAspectRatio);
            target = QRectF(QPointF(), size);
            target.moveCenter(box.center());
        }
        // Some drawings reach past their view box; a piece never paints into the next square.
        p.save();
        p.setClipRect(box, Qt::IntersectClip);
        r->render(&p, target);
        p.restore();
    }

    QString name_;
    std::array<std::unique_ptr<QSvgRenderer>, 12> renderers_;
};

}  // namespace

std::unique_ptr<PieceSet> loadSvgSet(const QString& folder, QString* error) {
    auto set = std::make_unique<SvgSet>();
    set->name_ = QFileInfo(folder).fileName();
    QDir dir(folder);
    static const char kTypes[] = "pnbrqk";
    for (int side = 0; side < 2; ++side) {
        for (int type = 1; type <= 6; ++type) {
            QString base = QString(QChar(side == 0 ? 'w' : 'b')) + QChar(kTypes[type - 1]);
            QString path;
            // Tries "wk.svg" and then "wK.svg"; when both exist, the later one is used.
            for (const QString& candidate :
                 {base + ".svg", base.left(1) + base.mid(1).toUpper() + ".svg"})
                if (dir.exists(candidate)) path = dir.filePath(candidate);
            QFileInfo info(path);
            // The path is empty when neither name exists, and the set is refused.
            if (path.isEmpty() || info.size() > kMaxSvgBytes) {
                if (error)
                    *error = QStringLiteral("%1: %2.svg is missing or too large").arg(folder, base);
                return nullptr;
            }
            auto renderer = std::make_unique<QSvgRenderer>(path);
            if (!renderer->isValid()) {
                if (error) *error = QStringLiteral("%1: %2 is no valid SVG").arg(folder, path);
                return nullptr;
            }
            set->renderers_[static_cast<std::size_t>(side * 6 + type - 1)] = std::move(renderer);
        }
    }
    return set;
}

}  // namespace zw::pieces
