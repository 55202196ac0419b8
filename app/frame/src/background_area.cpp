/*
 * Paints the multiple-document area's background from a stored colour and an optional picture
 * file. setBackgroundSpec stores all three settings and loads the picture, then rebuild turns them
 * into a brush. A tiled picture becomes the brush directly. Centred and stretched pictures are
 * drawn onto a canvas the size of the viewport, so resizeEvent redraws them whenever that size
 * changes.
 */
#include "background_area.h"

#include <QPainter>
#include <QPalette>
#include <QResizeEvent>

namespace zw::frame {

void BackgroundArea::setBackgroundSpec(std::int32_t colour, const QString& wallpaper,
                                       shell::WallpaperMode mode) {
    // The settings are kept as given, even when the picture fails to load, so the getters return
    // what the caller asked for.
    colour_ = colour;
    wallpaper_ = wallpaper;
    mode_ = mode;
    picture_ = wallpaper.isEmpty() ? QPixmap() : QPixmap(wallpaper);
    rebuild();
}

void BackgroundArea::resizeEvent(QResizeEvent* event) {
    QMdiArea::resizeEvent(event);
    // A tiled brush does not depend on the viewport's size, so only the centred and stretched
    // modes need a new canvas here.
    if (!picture_.isNull() && mode_ != shell::WallpaperMode::Tile) rebuild();
}

void BackgroundArea::rebuild() {
    // Any negative colour takes the palette's Dark colour. Otherwise the low byte is red, the next
    // byte green and the third byte blue: 0x0000FF gives pure red and 0xFF0000 gives pure blue.
    const QColor base = colour_ < 0
                            ? palette().color(QPalette::Dark)
                            : QColor(colour_ & 0xFF, (colour_ >> 8) & 0xFF, (colour_ >> 16) & 0xFF);
    if (picture_.isNull()) {
        setBackground(base);
        return;
    }
    if (mode_ == shell::WallpaperMode::Tile) {
        setBackground(QBrush(picture_));
        return;
    }
    // Growing the size to at least 1×1 keeps the canvas from being a null pixmap while the
    // viewport has no area yet.
    const QSize size = viewport()->size().expandedTo(QSize(1, 1));
    QPixmap canvas(size);
    canvas.fill(base);
    QPainter painter(&canvas);
    if (mode_ == shell::WallpaperMode::Stretch) {
        painter.drawPixmap(canvas.rect(), picture_);
    } else {
        // With an 800×600 viewport and a 200×100 picture the picture goes at (300, 250). A picture
        // larger than the viewport gets negative offsets and is cut off equally on both sides.
        painter.drawPixmap((size.width() - picture_.width()) / 2,
                           (size.height() - picture_.height()) / 2, picture_);
    }
    setBackground(QBrush(canvas));
}

}  // namespace zw::frame
