#pragma once
// The multiple-document area with the background the user chose: a colour and
// optionally a picture, tiled, centred or stretched.
#include <QColor>
#include <QMdiArea>
#include <QPixmap>

#include "zw/shell/frame_record.h"

namespace zw::frame {

class BackgroundArea : public QMdiArea {
    Q_OBJECT
  public:
    using QMdiArea::QMdiArea;
    // colour -1 follows the desktop's palette.
    void setBackgroundSpec(std::int32_t colour, const QString& wallpaper,
                           shell::WallpaperMode mode);
    std::int32_t colour() const { return colour_; }
    const QString& wallpaper() const { return wallpaper_; }
    shell::WallpaperMode mode() const { return mode_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void rebuild();
    std::int32_t colour_ = -1;
    QString wallpaper_;
    QPixmap picture_;
    shell::WallpaperMode mode_ = shell::WallpaperMode::Tile;
};

}  // namespace zw::frame
