/*
 * Draws a board scene in three cached layers. The background holds the frame, coordinates and
 * squares, and is redrawn only when its key changes; the key is a string of all it depends on. The
 * still layer copies the background and adds marks, pieces, arrows, the evaluation bar and the
 * title. It is rebuilt only when that key or a scene field other than the floating pieces changes.
 * Floating pieces are drawn over it on each paint. Piece pictures are cached per code at one size
 * and pixel ratio. In perspective, squares, marks and arrows go through the layout's toScreen,
 * while pieces stand upright at pieceRect positions, sorted back to front. renderBoard runs the
 * same path into an image.
 */
#include "zw/board/board_painter.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace zw::board {
namespace {

// 'R', 'Y' and 'B' have their own colours, and anything else, 'G' included, is green. All are
// drawn with alpha 0xb0.
QColor userColour(char c) {
    switch (c) {
        case 'R':
            return {0xd0, 0x20, 0x20, 0xb0};
        case 'Y':
            return {0xe0, 0xb0, 0x00, 0xb0};
        case 'B':
            return {0x20, 0x60, 0xd0, 0xb0};
        default:
            return {0x15, 0x80, 0x30, 0xb0};
    }
}

// A shaft of the given width from a up to the head's base, with a head 2.8 widths across. The
// head's length is the smaller of 60% of the arrow and 2.6 widths, so short arrows keep a head:
// length 100 and width 10 give a head 26 long. Arrows under 1 px are not drawn.
void drawArrow(QPainter& p, QPointF a, QPointF b, qreal width, const QColor& colour) {
    QLineF line(a, b);
    qreal len = line.length();
    if (len < 1) return;
    qreal head = std::min(len * 0.6, width * 2.6);
    QPointF u = (b - a) / len;
    QPointF n(-u.y(), u.x());
    QPointF base = b - u * head;
    QPainterPath path;
    path.moveTo(a + n * width / 2);
    path.lineTo(base + n * width / 2);
    path.lineTo(base + n * width * 1.4);
    path.lineTo(b);
    path.lineTo(base - n * width * 1.4);
    path.lineTo(base - n * width / 2);
    path.lineTo(a - n * width / 2);
    path.closeSubpath();
    p.fillPath(path, colour);
}

}  // namespace

// A window lightness below 128 counts as dark. On a light desktop, the square colours keep
// BoardLook's own defaults.
BoardLook BoardLook::fromPalette(const QPalette& palette) {
    BoardLook look;
    look.background = palette.color(QPalette::Window);
    look.text = palette.color(QPalette::WindowText);
    bool dark = look.background.lightness() < 128;
    look.frame = dark ? QColor(0x30, 0x2a, 0x26) : QColor(0x6b, 0x4a, 0x32);
    if (dark) {
        // Softer squares in a dark desktop, so the board does not glare.
        look.light = QColor(0xc8, 0xb8, 0x9a);
        look.dark = QColor(0x86, 0x6a, 0x50);
    }
    return look;
}

void BoardPainter::setPieceSet(std::shared_ptr<const pieces::PieceSet> set) {
    set_ = std::move(set);
    // A zero size differs from any requested one, so the next piecePixmap call empties the cache.
    cachedSize_ = 0;
}

// The whole cache is emptied when size or dpr changes. Entries are keyed by code & 0x1f. The
// picture is lround(size * dpr) pixels, at least 1: size 45 at dpr 1.5 gives 68. Without a set,
// the entry stays null.
const QPixmap& BoardPainter::piecePixmap(std::uint8_t code, int size, qreal dpr) {
    if (size != cachedSize_ || dpr != cachedDpr_) {
        cache_ = {};
        cachedSize_ = size;
        cachedDpr_ = dpr;
    }
    QPixmap& pm = cache_[code & 0x1f];
    if (pm.isNull() && set_) {
        int px = std::max(1, static_cast<int>(std::lround(size * dpr)));
        pm = QPixmap(px, px);
        pm.fill(Qt::transparent);
        pm.setDevicePixelRatio(dpr);
        QPainter pp(&pm);
        pp.setRenderHint(QPainter::Antialiasing);
        pp.setRenderHint(QPainter::SmoothPixmapTransform);
        set_->paint(pp, QRectF(0, 0, size, size), code);
    }
    return pm;
}

namespace {
// Every scene field but floating, which the still layer never holds.
bool sameStill(const BoardScene& a, const BoardScene& b) {
    return a.squares == b.squares && a.marks == b.marks && a.sideToMove == b.sideToMove &&
           a.user == b.user && a.engine == b.engine && a.evaluation == b.evaluation &&
           a.white == b.white && a.black == b.black && a.title == b.title;
}
}  // namespace

void BoardPainter::paint(QPainter& p, const BoardLayout& l, const BoardScene& s,
                         const BoardLook& k) {
    // A painter without a device paints at ratio 1.
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // A dragged or flying piece repaints often over a board that stays: one
    // copy of the still layer at device resolution, then the floating pieces.
    p.drawPixmap(QPointF(0, 0), stillLayer(l, s, k, dpr));
    if (set_) paintFloating(p, l, s, dpr);
}

const QPixmap& BoardPainter::stillLayer(const BoardLayout& l, const BoardScene& s,
                                        const BoardLook& k, qreal dpr) {
    const QString key = backgroundKey(l, k, dpr);
    // Reused while the background key and the still part of the scene are unchanged, so a drag
    // only copies this layer and draws the floating piece.
    if (!layer_.isNull() && key == layerKey_ && sameStill(s, layerScene_)) return layer_;
    const QPixmap& back = background(l, k, dpr);
    // The layer's memory is reused: a fresh 10 MB pixmap per change costs more
    // in page faults than the drawing.
    if (layer_.size() != back.size() || layer_.hasAlphaChannel() != back.hasAlphaChannel()) {
        layer_ = QPixmap(back.size());
        if (back.hasAlphaChannel()) layer_.fill(Qt::transparent);
    }
    layer_.setDevicePixelRatio(dpr);
    {
        QPainter lp(&layer_);
        // Source mode replaces every pixel, transparent ones too, so nothing of the previous layer
        // stays. Later drawing blends as usual.
        lp.setCompositionMode(QPainter::CompositionMode_Source);
        lp.drawPixmap(QPointF(0, 0), back);
        lp.setCompositionMode(QPainter::CompositionMode_SourceOver);
        paintStill(lp, l, s, k, dpr);
    }
    layerKey_ = key;
    // Stored without floating pieces, to match what sameStill compares.
    layerScene_ = s;
    layerScene_.floating.clear();
    return layer_;
}

// Marks and arrows are drawn in flat coordinates through toScreen, so in perspective they lie on
// the tilted squares. Arrows come after the pieces, so they cross over them. Without a piece set,
// neither pieces nor arrows are drawn. The bar and title are drawn in screen coordinates.
void BoardPainter::paintStill(QPainter& p, const BoardLayout& l, const BoardScene& s,
                              const BoardLook& k, qreal dpr) {
    p.save();
    p.setWorldTransform(l.toScreen, true);
    paintMarks(p, l, s, k);
    p.restore();
    if (set_) {
        if (l.perspective) {
            paintStandingPieces(p, l, s, dpr);
        } else {
            const int size = static_cast<int>(l.square);
            for (int sq = 0; sq < 64; ++sq)
                if (std::uint8_t code = s.squares[static_cast<std::size_t>(sq)])
                    p.drawPixmap(l.squareRect(sq).topLeft(), piecePixmap(code, size, dpr));
        }
        p.save();
        p.setWorldTransform(l.toScreen, true);
        paintArrows(p, l, s);
        p.restore();
    }
    paintEvalBar(p, l, s, k);
    paintTitle(p, l, s, k);
}

void BoardPainter::paintFloating(QPainter& p, const BoardLayout& l, const BoardScene& s,
                                 qreal dpr) {
    // A flat floating piece is the square-sized picture centred on its point.
    if (!l.perspective) {
        const int size = static_cast<int>(l.square);
        for (const FloatingPiece& f : s.floating)
            p.drawPixmap(f.centre - QPointF(size / 2.0, size / 2.0),
                         piecePixmap(f.piece, size, dpr));
        return;
    }
    // In perspective, each floating piece uses the front-row picture scaled to the width at its
    // point, so it shrinks towards the far edge. It is centred on the point on both axes.
    const int size = standingSize(l);
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const FloatingPiece& f : s.floating) {
        const qreal w = l.pieceSizeAt(f.centre), h = w * l.pieceHeight;
        const QPixmap& pm = piecePixmap(f.piece, size, dpr);
        p.drawPixmap(QRectF(f.centre.x() - w / 2, f.centre.y() - h / 2, w, h), pm,
                     QRectF(pm.rect()));
    }
    p.restore();
}

// The front row's piece width: every standing piece is drawn from pictures of
// that size, scaled down for the rows behind.
int BoardPainter::standingSize(const BoardLayout& l) const {
    // The widest pieceRect over all 64 squares, rounded up, at least 1 px. Pictures are then only
    // ever scaled down.
    qreal widest = 1;
    for (int sq = 0; sq < 64; ++sq) widest = std::max(widest, l.pieceRect(sq).width());
    return static_cast<int>(std::ceil(widest));
}

// Pieces stand upright on a board seen in perspective: drawn back to front,
// each as wide as its row, so nearer pieces cover the feet of farther ones.
void BoardPainter::paintStandingPieces(QPainter& p, const BoardLayout& l, const BoardScene& s,
                                       qreal dpr) {
    std::array<std::pair<QRectF, std::uint8_t>, 64> standing;
    std::size_t count = 0;
    for (int sq = 0; sq < 64; ++sq)
        if (std::uint8_t code = s.squares[static_cast<std::size_t>(sq)])
            standing[count++] = {l.pieceRect(sq), code};
    // Sorting by the rectangle's bottom draws the farther pieces, which sit higher on the screen,
    // first.
    std::sort(standing.begin(), standing.begin() + static_cast<std::ptrdiff_t>(count),
              [](const auto& a, const auto& b) { return a.first.bottom() < b.first.bottom(); });
    const int size = standingSize(l);
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (std::size_t i = 0; i < count; ++i) {
        const QPixmap& pm = piecePixmap(standing[i].second, size, dpr);
        p.drawPixmap(standing[i].first, pm, QRectF(pm.rect()));
    }
    p.restore();
}

void BoardPainter::paintFrame(QPainter& p, const BoardLayout& l, const BoardLook& k) {
    // No border means the frame equals the board, so nothing is drawn. An invalid frame colour
    // falls back to a fixed brown.
    if (l.frame == l.board) return;
    p.fillRect(l.frame, k.frame.isValid() ? k.frame : QColor(0x6b, 0x4a, 0x32));
    if (!k.coordinates) return;
    QFont font = p.font();
    // Labels are 22% of a square, at least 6 px. They go in the border below the board (files) and
    // to its left (ranks). Turned, column 0 reads 'h' and row 0 reads '1'.
    font.setPixelSize(std::max(6, static_cast<int>(l.square * 0.22)));
    p.setFont(font);
    p.setPen(QColor(0xf0, 0xe6, 0xd2));
    qreal border = l.board.left() - l.frame.left();
    for (int i = 0; i < 8; ++i) {
        int file = l.turned ? 7 - i : i, rank = l.turned ? i : 7 - i;
        QRectF below(l.board.left() + i * l.square, l.board.bottom(), l.square, border);
        p.drawText(below, Qt::AlignCenter, QString(QChar('a' + file)));
        QRectF left(l.frame.left(), l.board.top() + i * l.square, border, l.square);
        p.drawText(left, Qt::AlignCenter, QString(QChar('1' + rank)));
    }
}

// Holds everything the background depends on. The piece set enters by its address, so loading
// another set changes the key. In perspective, eight entries of toScreen are added. stillLayer
// also compares this key.
QString BoardPainter::backgroundKey(const BoardLayout& l, const BoardLook& k, qreal dpr) const {
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11")
               .arg(l.area.width())
               .arg(l.area.height())
               .arg(l.frame.x())
               .arg(l.board.width())
               .arg(l.turned)
               .arg(dpr)
               .arg(k.light.rgba())
               .arg(k.dark.rgba())
               .arg(k.background.rgba() ^ k.frame.rgba())
               .arg(int(k.hatching) | int(k.coordinates) << 1)
               .arg(reinterpret_cast<quintptr>(set_.get())) +
           (l.perspective ? QStringLiteral(" %1 %2 %3 %4 %5 %6 %7 %8")
                                .arg(l.toScreen.m11())
                                .arg(l.toScreen.m12())
                                .arg(l.toScreen.m13())
                                .arg(l.toScreen.m21())
                                .arg(l.toScreen.m22())
                                .arg(l.toScreen.m23())
                                .arg(l.toScreen.m31())
                                .arg(l.toScreen.m32())
                          : QString());
}

// Squares, frame and coordinates change only with the size, the look or the
// set; drawn once into a pixmap, each frame then starts with one copy.
const QPixmap& BoardPainter::background(const BoardLayout& l, const BoardLook& k, qreal dpr) {
    QString key = backgroundKey(l, k, dpr);
    if (key == backgroundKey_ && !background_.isNull()) return background_;
    backgroundKey_ = key;
    // Allocated in device pixels. An invalid background colour leaves it transparent.
    background_ = QPixmap((l.area.size() * dpr).toSize());
    background_.setDevicePixelRatio(dpr);
    background_.fill(k.background.isValid() ? k.background : QColor(Qt::transparent));
    QPainter p(&background_);
    // In perspective, frame and squares are all drawn through toScreen, with antialiased edges.
    if (l.perspective) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(l.toScreen);
    }
    paintFrame(p, l, k);
    QImage lightTex = set_ ? set_->squareTexture(true) : QImage();
    QImage darkTex = set_ ? set_->squareTexture(false) : QImage();
    for (int sq = 0; sq < 64; ++sq) {
        QRectF r = l.squareRect(sq);
        // A square is light when rank + file is odd: a1 (0) is dark and b1 (1) is light.
        bool light = (sq / 8 + sq % 8) % 2 == 1;
        const QImage& tex = light ? lightTex : darkTex;
        // The set's texture comes first. Otherwise, with hatching, a dark square gets the light
        // colour crossed by diagonal lines in a darker shade of the dark colour. Otherwise it gets
        // a plain fill.
        if (!tex.isNull()) {
            p.drawImage(r, tex);
        } else if (k.hatching && !light) {
            p.fillRect(r, k.light);
            p.fillRect(r, QBrush(k.dark.darker(130), Qt::BDiagPattern));
        } else {
            p.fillRect(r, light ? k.light : k.dark);
        }
    }
    return background_;
}

// Bits are drawn in this order: last-move fill, selection fill, cursor outline, destination. A
// destination shows as a ring 0.9 of the square wide when the square is occupied, and as a
// 0.3-wide dot when it is empty. User marks follow as circles inset by 6% of the square.
void BoardPainter::paintMarks(QPainter& p, const BoardLayout& l, const BoardScene& s,
                              const BoardLook& k) {
    for (int sq = 0; sq < 64; ++sq) {
        std::uint8_t m = s.marks[static_cast<std::size_t>(sq)];
        if (!m) continue;
        QRectF r = l.squareRect(sq);
        if (m & kMarkLastMove) p.fillRect(r, k.lastMove);
        if (m & kMarkSelected) p.fillRect(r, k.selection);
        if (m & kMarkCursor) {
            p.setPen(QPen(k.selection, std::max<qreal>(2, l.square * 0.05)));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(1, 1, -1, -1));
        }
        if (m & kMarkDestination) {
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(k.destination);
            qreal d = l.square * (s.squares[static_cast<std::size_t>(sq)] ? 0.9 : 0.3);
            if (s.squares[static_cast<std::size_t>(sq)]) {
                // A ring around a piece that can be taken, a dot on an empty square.
                p.setBrush(Qt::NoBrush);
                p.setPen(QPen(k.destination, l.square * 0.08));
            }
            p.drawEllipse(r.center(), d / 2, d / 2);
            p.restore();
        }
    }
    for (const SquareMark& mark : s.user.marks) {
        QRectF r = l.squareRect(mark.square);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(userColour(mark.colour), l.square * 0.08));
        p.drawEllipse(
            r.adjusted(l.square * 0.06, l.square * 0.06, -l.square * 0.06, -l.square * 0.06));
        p.restore();
    }
}

void BoardPainter::paintArrows(QPainter& p, const BoardLayout& l, const BoardScene& s) {
    if (s.user.arrows.empty() && s.engine.empty()) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Weaker lines first, so the best one ends on top.
    for (auto it = s.engine.rbegin(); it != s.engine.rend(); ++it) {
        qreal width = l.square * std::max(0.06, 0.2 - 0.04 * it->line);
        int alpha = std::max(0x50, 0xc0 - 0x28 * it->line);
        drawArrow(p, l.flatCentre(it->from), l.flatCentre(it->to), width,
                  QColor(0x20, 0x50, 0xc0, alpha));
    }
    // User arrows are drawn last, 0.18 of a square wide, over the engine's.
    for (const Arrow& a : s.user.arrows)
        drawArrow(p, l.flatCentre(a.from), l.flatCentre(a.to), l.square * 0.18,
                  userColour(a.colour));
    p.restore();
}

void BoardPainter::paintEvalBar(QPainter& p, const BoardLayout& l, const BoardScene& s,
                                const BoardLook& k) {
    if (l.evalBar.isEmpty()) return;
    // A logistic curve: a pawn moves the bar visibly, a rook nearly fills it.
    double pawns = s.evaluation.value_or(0.0);
    double whiteShare = 1.0 / (1.0 + std::exp(-0.6 * pawns));
    QRectF bar = l.evalBar;
    p.fillRect(bar, QColor(0x30, 0x30, 0x30));
    qreal h = bar.height() * whiteShare;
    // White's share grows up from the bottom, or down from the top when the board is turned.
    QRectF white = l.turned ? QRectF(bar.left(), bar.top(), bar.width(), h)
                            : QRectF(bar.left(), bar.bottom() - h, bar.width(), h);
    p.fillRect(white, QColor(0xf4, 0xf4, 0xf4));
    // An outline keeps the white share visible on a light desktop.
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(bar.adjusted(0.5, 0.5, -0.5, -0.5));
    if (!s.evaluation) return;
    QFont font = p.font();
    font.setPixelSize(std::max(8, static_cast<int>(bar.width() * 0.5)));
    p.setFont(font);
    bool whiteAhead = pawns >= 0;
    QString text = QString::number(std::fabs(pawns), 'f', 1);
    // The magnitude, to one decimal, sits in a square at the leading side's end of the bar. Its
    // colour contrasts with that share: dark on white when White leads, light on dark otherwise.
    QRectF where = (whiteAhead != l.turned)
                       ? QRectF(bar.left(), bar.bottom() - bar.width(), bar.width(), bar.width())
                       : QRectF(bar.left(), bar.top(), bar.width(), bar.width());
    p.setPen(whiteAhead ? QColor(0x30, 0x30, 0x30) : QColor(0xf4, 0xf4, 0xf4));
    p.drawText(where, Qt::AlignCenter, text);
    (void)k;
}

void BoardPainter::paintTitle(QPainter& p, const BoardLayout& l, const BoardScene& s,
                              const BoardLook& k) {
    if (l.title.isEmpty()) return;
    // An explicit title wins. Otherwise the players are shown with a star before the side to move;
    // sideToMove 0 puts it before white.
    QString text = !s.title.isEmpty()  ? s.title
                   : s.sideToMove == 0 ? QStringLiteral("*%1 - %2").arg(s.white, s.black)
                                       : QStringLiteral("%1 - *%2").arg(s.white, s.black);
    QFont font = p.font();
    font.setPixelSize(std::max(6, static_cast<int>(l.title.height() * 0.6)));
    p.setFont(font);
    p.setPen(k.text.isValid() ? k.text : QColor(Qt::black));
    p.drawText(l.title, Qt::AlignCenter, text);
}

// Lays out at the logical size and paints once into a transparent image of size × dpr pixels. Its
// caches stay in the given painter across calls.
QImage renderBoard(BoardPainter& painter, QSize size, qreal dpr, const LayoutOptions& options,
                   const BoardScene& scene, const BoardLook& look) {
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    painter.paint(p, layoutBoard(QSizeF(size), options), scene, look);
    return image;
}

}  // namespace zw::board
