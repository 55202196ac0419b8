/*
 * Paints a pair of clocks, white on the left half and black on the right, as digital text or as
 * analog faces. The shared base keeps the times as whole seconds along with the counting
 * direction, and repaints only the half whose shown second changed, or both halves when the
 * direction flips. The digital view scales its bold font to the height and shrinks it when the
 * wider text would overflow a half. The analog view draws either a supplied face picture or a
 * plain dial, then hands whose angles come from the clock logic.
 */
#include "zw/levelsui/clock_views.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QtMath>

#include "zw/levels/clock_logic.h"

namespace zw::levels {

namespace {

// Integer division truncates towards zero: 1999 ms gives 1 and -1500 ms gives -1.
std::int64_t wholeSeconds(std::int64_t ms) {
    return ms / 1000;
}

}  // namespace

void ClockViewBase::setTimes(std::int64_t whiteMs, std::int64_t blackMs, bool down) {
    const std::int64_t w = wholeSeconds(whiteMs), b = wholeSeconds(blackMs);
    // A change of direction repaints both halves even when neither second changed.
    const bool all = down != countsDown_;
    countsDown_ = down;
    if (all || w != white_) update(half(0));
    if (all || b != black_) update(half(1));
    // The new values are stored only after the comparisons above, which need the old ones.
    white_ = w;
    black_ = b;
}

QRect ClockViewBase::half(int side) const {
    // For an odd width the right half gets the extra pixel: width 101 gives a left half 50 wide
    // and a right half 51 wide starting at 50.
    const int mid = width() / 2;
    return side == 0 ? QRect(0, 0, mid, height()) : QRect(mid, 0, width() - mid, height());
}

DigitalClockView::DigitalClockView(QWidget* parent) : ClockViewBase(parent) {
    setObjectName("digitalClock");
    // The paint event fills its whole exposed rect itself, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void DigitalClockView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(event->rect(), palette().window());
    QFont font = this->font();
    font.setBold(true);
    // The font starts at three fifths of the height, at least 8 px; a height of 50 gives 30 px.
    font.setPixelSize(qMax(8, height() * 3 / 5));
    p.setFont(font);
    // Shrink until the longer text fits its half.
    const QString texts[2] = {QString::fromStdString(digitalClockText(white_)),
                              QString::fromStdString(digitalClockText(black_))};
    const int widest = qMax(QFontMetrics(font).horizontalAdvance(texts[0]),
                            QFontMetrics(font).horizontalAdvance(texts[1]));
    if (widest > width() / 2 && widest > 0) {
        // The font shrinks in proportion: 30 px, a half width of 100 and a widest text of 150 give
        // 20 px, never below 6. The widest > 0 test keeps the division from being by zero.
        font.setPixelSize(qMax(6, font.pixelSize() * (width() / 2) / widest));
        p.setFont(font);
    }
    p.setPen(palette().windowText().color());
    for (int side = 0; side < 2; ++side) p.drawText(half(side), Qt::AlignCenter, texts[side]);
    QStyleOptionFrame edge;
    edge.initFrom(this);
    edge.rect = QRect(width() / 2 - 1, 2, 2, height() - 4);
    edge.state |= QStyle::State_Sunken;
    edge.frameShape = QFrame::VLine;
    edge.lineWidth = 1;
    style()->drawControl(QStyle::CE_ShapedFrame, &edge, &p, this);
}

AnalogClockView::AnalogClockView(QWidget* parent) : ClockViewBase(parent) {
    setObjectName("analogClock");
}

void AnalogClockView::setFacePicture(const QImage& picture) {
    picture_ = picture;
    update();
}

void AnalogClockView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().window());
    for (int side = 0; side < 2; ++side) {
        const QRect h = half(side);
        // Each face is a square that fits the smaller side of its half less 8 px, centred in that
        // half.
        const int size = qMin(h.width(), h.height()) - 8;
        const QRectF face(h.center().x() - size / 2.0, h.center().y() - size / 2.0, size, size);
        paintFace(p, face, side == 0 ? white_ : black_);
    }
}

void AnalogClockView::paintFace(QPainter& p, const QRectF& r, std::int64_t seconds) {
    const QColor ink = palette().windowText().color();
    // A picture is stretched into the face square and replaces the dial and ticks; the hands are
    // drawn over either.
    if (!picture_.isNull()) {
        p.drawImage(r, picture_);
    } else {
        p.setPen(QPen(ink, qMax(1.0, r.width() / 60)));
        p.setBrush(palette().base());
        p.drawEllipse(r);
        p.save();
        p.translate(r.center());
        for (int i = 0; i < 12; ++i) {
            // Every third tick, at 12, 3, 6 and 9, is twice as long.
            const double len = i % 3 == 0 ? 0.16 : 0.08;
            // Each tick is drawn at the top and the painter then turns 30 degrees, so twelve ticks
            // go round the dial.
            p.drawLine(QPointF(0, -r.height() / 2 * (1 - len)), QPointF(0, -r.height() / 2 * 0.96));
            p.rotate(30);
        }
        p.restore();
    }
    const HandAngles a = handAngles(analogFaceSeconds(seconds, countsDown_));
    const auto hand = [&](double degrees, double length, double width, const QColor& color) {
        p.save();
        p.translate(r.center());
        p.rotate(degrees);
        p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
        // Each hand starts 6% of the face height past the centre, on the opposite side, as a short
        // tail.
        p.drawLine(QPointF(0, r.height() * 0.06), QPointF(0, -r.height() / 2 * length));
        p.restore();
    };
    hand(a.hour, 0.5, qMax(2.0, r.width() / 22), ink);
    hand(a.minute, 0.78, qMax(1.5, r.width() / 34), ink);
    // The second hand is thin and red, drawn last so it lies on top.
    hand(a.second, 0.86, 1.0, QColor(200, 30, 30));
}

}  // namespace zw::levels
