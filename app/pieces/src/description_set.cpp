// Sets from a description file. Bitmaps are cut into one image per piece once,
// with the mask turned into an alpha channel (black in the mask is the piece,
// white lets the square show, as in the sprite bitmaps such sets come with).
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImageReader>
#include <QPainterPath>
#include <array>

#include "zw/pieces/description.h"
#include "zw/pieces/piece_set.h"

namespace zw::pieces {
namespace {

constexpr int kMaxImageSide = kMaxCoordinate;

// reader.size() comes from the image header, so an oversized picture is refused before its pixels
// are decoded. A format that cannot report its size gives an invalid size and is refused as well.
// On failure, error is written when given.
QImage readImage(const QString& folder, const std::string& name, QString* error) {
    QString path = folder + '/' + QString::fromStdString(name);
    QImageReader reader(path);
    QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxImageSide || size.height() > kMaxImageSide) {
        if (error) *error = QStringLiteral("%1 cannot be read or is too large").arg(path);
        return {};
    }
    QImage image = reader.read();
    if (image.isNull() && error) *error = QStringLiteral("%1: %2").arg(path, reader.errorString());
    // Every image becomes ARGB32, so cutPiece can treat scan lines as QRgb values and write their
    // alpha.
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Turns 0xRRGGBB into an opaque colour, e.g. 0xFF8000 gives (255, 128, 0).
QColor rgb(std::uint32_t v) {
    return QColor((v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff);
}

// Draws cut bitmaps when font_ is empty and font glyphs when it is set. loadDescriptionSet fills
// the fields directly and nothing changes them afterwards.
class DescriptionSet final : public PieceSet {
  public:
    QString name() const override { return name_; }
    QImage squareTexture(bool light) const override { return light ? light_ : dark_; }
    QSize bestFit() const override { return bestFit_; }
    std::optional<Perspective> perspective() const override { return perspective_; }

    void paint(QPainter& p, const QRectF& box, std::uint8_t code) const override {
        int type = 0, side = 0;
        if (!decodePiece(code, type, side)) return;
        // The slot is 0..11 here, because decodePiece has already accepted the code.
        int slot = pieceSlot(type, side);
        if (!font_) {
            const QImage& img = images_[static_cast<std::size_t>(slot)];
            p.save();
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // The image is scaled to fill the box without keeping its proportions; smooth
            // transformation softens the scaled sprite.
            p.drawImage(box, img);
            p.restore();
            return;
        }
        QFont font(*font_);
        // The glyph size is 90% of the box height and at least 1 pixel, e.g. 45 px for a 50-pixel
        // square.
        font.setPixelSize(std::max(1, static_cast<int>(box.height() * 0.9)));
        auto glyph = [&](QChar c) {
            QPainterPath path;
            path.addText(0, 0, font, QString(c));
            // Moves the centre of the glyph's ink to the centre of the box.
            path.translate(box.center() - path.boundingRect().center());
            return path;
        };
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        qsizetype i = slot;
        const auto& bk = side == 0 ? whiteBk_ : blackBk_;
        // The mask glyph is filled first, in the side's background colour, and the piece glyph is
        // filled on top. Each is skipped when its map is too short for the slot; slot 9, for
        // example, needs at least ten characters.
        if (i < maskMap_.size() && bk) p.fillPath(glyph(maskMap_[i]), rgb(*bk));
        if (i < map_.size()) p.fillPath(glyph(map_[i]), rgb(side == 0 ? white_ : black_));
        p.restore();
    }

    QString name_;
    std::array<QImage, 12> images_;
    QImage light_, dark_;
    QSize bestFit_;
    std::optional<Perspective> perspective_;
    std::optional<QFont> font_;
    QString map_, maskMap_;
    std::uint32_t white_ = 0, black_ = 0;
    std::optional<std::uint32_t> whiteBk_, blackBk_;
};

// Copies r out of the piece bitmap. With a mask bitmap and m, it sets each pixel's alpha to 255
// minus the mask's grey, so black gives 255, white gives 0 and grey 128 gives 127. The mask area
// takes its size from r, not from m, and a rectangle outside either bitmap yields a null image.
QImage cutPiece(const QImage& pieces, const QImage& masks, const PieceRect& r,
                const std::optional<PieceRect>& m) {
    QRect rect(r.left, r.top, r.width(), r.height());
    if (!pieces.rect().contains(rect)) return {};
    QImage out = pieces.copy(rect);
    if (masks.isNull() || !m) return out;
    QRect mrect(m->left, m->top, rect.width(), rect.height());
    if (!masks.rect().contains(mrect)) return {};
    for (int y = 0; y < out.height(); ++y) {
        // Reading a scan line as QRgb values holds because readImage converted the piece bitmap to
        // ARGB32 and copy keeps that format.
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            int alpha = 255 - qGray(masks.pixel(mrect.left() + x, mrect.top() + y));
            QRgb c = line[x];
            line[x] = qRgba(qRed(c), qGreen(c), qBlue(c), alpha);
        }
    }
    return out;
}

}  // namespace

// Reads at most the size limit plus one byte, parses it, and builds a DescriptionSet. A font set
// returns before any bitmap is read; a bitmap set cuts all twelve pieces and returns null if any
// cut fails.
std::unique_ptr<PieceSet> loadDescriptionSet(const QString& file, QString* error) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("%1: %2").arg(file, f.errorString());
        return nullptr;
    }
    QByteArray text = f.read(static_cast<qint64>(kMaxDescriptionBytes) + 1);
    DescriptionResult parsed = parseDescription(std::string_view(text.constData(), text.size()));
    if (!parsed.ok) {
        if (error)
            *error = QStringLiteral("%1:%2: %3")
                         .arg(file)
                         .arg(parsed.line)
                         .arg(QString::fromStdString(parsed.error));
        return nullptr;
    }
    const PieceSetDescription& d = parsed.description;
    QString folder = QFileInfo(file).absolutePath();
    auto set = std::make_unique<DescriptionSet>();
    set->name_ = QFileInfo(file).completeBaseName();
    set->bestFit_ = QSize(d.bestFitWidth, d.bestFitHeight);
    // The view is kept only when Mode is non-zero, so View= alone draws the board flat.
    if (d.mode != 0 && d.hasView)
        set->perspective_ = Perspective{d.view[0], d.view[1], d.view[2], d.view[3]};
    // A square texture that fails to load stays null and writes error, but loading goes on.
    if (!d.whiteFieldBmp.empty()) set->light_ = readImage(folder, d.whiteFieldBmp, error);
    if (!d.blackFieldBmp.empty()) set->dark_ = readImage(folder, d.blackFieldBmp, error);
    if (d.usesFont()) {
        QFont font(QString::fromStdString(d.fontFace));
        // Clamps the weight into 100..900, e.g. 950 becomes 900 and 0 becomes 100.
        font.setWeight(static_cast<QFont::Weight>(std::clamp(d.fontWeight, 100, 900)));
        set->font_ = font;
        set->map_ = QString::fromStdString(d.figurineMap);
        set->maskMap_ = QString::fromStdString(d.figurineMaskMap);
        set->white_ = d.fontWhiteColor;
        set->black_ = d.fontBlackColor;
        set->whiteBk_ = d.fontWhiteBkColor;
        set->blackBk_ = d.fontBlackBkColor;
        // A set that names FontFace returns here, so a PieceBMP beside it is never read.
        return set;
    }
    // The piece bitmap is required. The mask bitmap is optional, but once named it must load.
    QImage pieces = readImage(folder, d.pieceBmp, error);
    if (pieces.isNull()) return nullptr;
    QImage masks;
    if (!d.maskBmp.empty()) {
        masks = readImage(folder, d.maskBmp, error);
        if (masks.isNull()) return nullptr;
    }
    for (std::size_t i = 0; i < 12; ++i) {
        // Without a mask rectangle of its own a piece uses its place in the mask bitmap.
        const auto& m = d.masks[i] ? d.masks[i] : d.pieces[i];
        set->images_[i] = cutPiece(pieces, masks, *d.pieces[i], m);
        if (set->images_[i].isNull()) {
            if (error)
                *error = QStringLiteral("%1: a piece rectangle lies outside its bitmap").arg(file);
            return nullptr;
        }
    }
    return set;
}

}  // namespace zw::pieces
